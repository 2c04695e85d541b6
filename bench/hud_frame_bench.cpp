// The officer's HUD on a 800x600 screen with the build's layout, fonts and
// pictures: every indicator shown and 8 buttons, the world stubbed out (the
// root's update, draw and quads), beside the same blits, fills and caption
// draws issued directly. And the buttons' key labels, redrawn only when they
// change, beside drawing each label again every frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/display/NullDisplayGame.h"
#include "engine/render/GPolySprite.h"
#include "game/data/GameFont.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudButton.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIIndicator.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kButtons = 8;
// One picture name per button, by index, so the list must stay kButtons long.
const char* const kStrips[kButtons] = {"ui_btn_m4",        "ui_btn_1911",    "ui_ammo_rifle",  "ui_ammo_pistol",
                                      "ui_btn_flashbang", "ui_btn_optiwand", "ui_btn_toolkit", "ui_btn_csgas"};

// The build's content folder, served by name.
class ContentFiles : public FileManager {
public:
    // Reads the whole file and hands back a memory stream holding a copy, or null if the file
    // can't be opened. Binary mode keeps the bytes unchanged. Nothing here keeps the stream, so
    // releasing it is left to the caller.
    GMemStream* Open(const char* name) override {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + name, std::ios::binary);
        if (!in) return nullptr;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(bytes.size());
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(bytes.data(), size);
        // Writing leaves the position at the end, so the stream is rewound for the reader to start
        // at the first byte.
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    // Reports every name as not found. The buffer is first made an empty string, so a caller that
    // reads it anyway finds a terminator; with size 0 it is not touched.
    bool Find(const char*, char* buffer, uint32_t size) override {
        if (size) buffer[0] = '\0';
        return false;
    }
};

class BenchGame : public NullHudGame {
public:
    explicit BenchGame(GEngine& engine) : engine_(engine) {}
    GEngine* Engine() override { return &engine_; }
    bool IsSoftwareRenderer() override { return true; }
    int32_t ScreenWidth() override { return kWidth; }
    int32_t ScreenHeight() override { return kHeight; }
    // Odd numbers give "F" and even ones "SPACE", so short and long captions alternate. A button's
    // answer never changes, so its label has no reason to be redrawn after the first frame.
    const char* KeyLabel(int32_t button) override { return button % 2 ? "F" : "SPACE"; }
    // The key itself serves as the text, so the result lives only as long as the caller's string.
    const char* StringText(const char* key) override { return key; }
    // The first request for a name inserts an empty entry and fills it; later requests return the
    // same Font. The map keeps ownership, and the pointer stays valid while other fonts are added.
    // The name must not be null, since it becomes a std::string key.
    Font* GetFont(const char* name) override {
        auto& font = fonts_[name];
        if (!font) font = std::make_unique<Font>(name);
        return font.get();
    }

private:
    GEngine& engine_;
    std::map<std::string, std::unique_ptr<Font>> fonts_;
};

class Player : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 0; }
    int32_t GetViewState() const override { return 3; } // the world stays out of the frame
};

// Builds the whole HUD once and keeps lists of its indicators and buttons, so that DirectDraws can
// repeat the drawing with the same pictures and positions.
struct Hud {
    Hud() : hud(game) {
        auto* files = new FileManagerList;
        files->Add(new ContentFiles);
        gEngineGlobals->fileManager = files;
        gEngineGlobals->gameWidth = kWidth;
        gEngineGlobals->gameHeight = kHeight;
        game.rendererKind = 3;
        game.screenSprite = game.CreateSprite("(ScreenSprite)", kWidth, kHeight);
        // Installed before the root and the buttons are constructed, so the HUD game is in place
        // when they are.
        SetHudGame(&hud);
        root = std::make_unique<HudRoot>(player);
        root->Show();
        for (int i = 0; i < kButtons; ++i) {
            // Lays the buttons out in two rows of four, 85 apart across and 45 apart between rows.
            // Button 5 is column 1 of row 1: x = 10 + 85 = 95 and y = -10 - 45 = -55. SetImage
            // below repeats the same position for the picture.
            auto* button = new HudButton(*root, 101 + i, 10 + (i % 4) * 85, -10 - (i / 4) * 45, 21 + i, 0, 0);
            button->SetAnchor(5);
            button->SetImage(game.FindOrCreateSprite(kStrips[i], true), 10 + (i % 4) * 85, -10 - (i / 4) * 45);
            button->Show();
            root->AddElement(button);
        }
        // Walks everything the root holds, not just the buttons added above. Indicators are shown
        // here because nothing above has shown them; the added buttons already are.
        for (int32_t i = 0; i < root->ElementCount(); ++i) {
            HudElement* e = root->ElementAt(i);
            if (auto* indicator = dynamic_cast<UIIndicator*>(e)) {
                indicator->Show();
                indicators.push_back(indicator);
            }
            if (auto* button = dynamic_cast<HudButton*>(e)) buttons.push_back(button);
        }
    }

    // The member order counts: hud binds a reference to game, and root is built on player.
    // Destruction runs the other way, so root goes before player, hud and game.
    NullDisplayGame game;
    BenchGame hud;
    Player player;
    std::unique_ptr<HudRoot> root;
    std::vector<UIIndicator*> indicators;
    std::vector<HudButton*> buttons;
};

// Built on first use and shared by all four benchmarks, so what one of them draws into the button
// images is still there for the next.
Hud& TheHud() {
    static Hud hud;
    return hud;
}

// One iteration is a full HUD frame: update, draw, then the quads. ClobberMemory makes the
// compiler treat the written pixels as observed, so the drawing can't be dropped.
void Frame(benchmark::State& state) {
    Hud& h = TheHud();
    for (auto _ : state) {
        h.root->Update();
        h.root->Draw();
        h.root->RenderQuads();
        benchmark::ClobberMemory();
    }
    state.counters["indicators"] = static_cast<double>(h.indicators.size());
}

// Positions, frames and sprites are asked of the live elements, so the output follows theirs while
// the root's own Update, Draw and RenderQuads are left out.
void DirectDraws(benchmark::State& state) {
    Hud& h = TheHud();
    GEngine& g = h.game;
    for (auto _ : state) {
        for (UIIndicator* i : h.indicators) {
            const plat::Point at = i->GetPosition();
            const int32_t f = i->CurrentFrame();
            // Frames lie side by side in the strip. With a frame width of 32, frame 2 covers x
            // from 64 to 96.
            const plat::Rect frame{f * i->FrameWidth(), 0, (f + 1) * i->FrameWidth(), i->FrameHeight()};
            // A zero handle means there is no strip to blit; the indicator's caption is still
            // drawn below if it has a text sprite.
            if (ResourceHandle strip = i->Sprite(i->CurrentSprite())) g.BlitSprite(g.screenSprite, strip, &at, &frame);
            if (i->TextSprite()) i->DrawText(at);
        }
        for (HudButton* b : h.buttons) {
            const GPolySprite& back = b->BackgroundQuad();
            const plat::Rect area{back.position.x, back.position.y, back.position.x + b->FrameWidth(),
                                  back.position.y + b->FrameHeight()};
            g.FillSprite(g.screenSprite, 0x4a4a4a, &area, 0.5f);
            // Takes the third frame of the button's strip every time: a width of 80 gives x from
            // 160 to 240.
            const plat::Rect frame{2 * b->FrameWidth(), 0, 3 * b->FrameWidth(), b->FrameHeight()};
            g.BlitSprite(g.screenSprite, b->Image(), &b->ImageQuad().position, &frame);
        }
        benchmark::ClobberMemory();
    }
}

void CachedLabels(benchmark::State& state) {
    Hud& h = TheHud();
    // Declared outside the loop because each object remembers what it drew last. Only the first
    // iteration has to draw; later ones pass the same image, text, place and colour, so they
    // measure the check for a change.
    HudSpriteText labels[kButtons];
    for (auto _ : state) {
        for (int i = 0; i < kButtons; ++i)
            labels[i].Draw(h.buttons[static_cast<size_t>(i)]->Image(), i % 2 ? "F" : "SPACE", {2, 18}, 0xfafafa);
        benchmark::ClobberMemory();
    }
}

void RedrawnLabels(benchmark::State& state) {
    Hud& h = TheHud();
    GEngine& g = h.game;
    const plat::Point at{2, 18};
    for (auto _ : state) {
        for (int i = 0; i < kButtons; ++i) {
            const ResourceHandle image = h.buttons[static_cast<size_t>(i)]->Image();
            const char* text = i % 2 ? "F" : "SPACE";
            // Every label costs two draws per iteration: the old letters are painted over in
            // 0xff00ff, the value both calls pass last, and then the text is drawn in 0xfafafa.
            // For eight buttons that makes 16 draws.
            g.DrawSpriteText(image, text, &at, 0xff00ff, 0xff00ff);
            g.DrawSpriteText(image, text, &at, 0xfafafa, 0xff00ff);
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Frame)->Name("hud_frame/ours");
BENCHMARK(DirectDraws)->Name("hud_frame/direct_draws");
BENCHMARK(CachedLabels)->Name("button_labels/ours");
BENCHMARK(RedrawnLabels)->Name("button_labels/redrawn");
BENCHMARK_MAIN();
