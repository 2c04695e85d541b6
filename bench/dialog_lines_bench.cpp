// The message log's five lines and the chat entry's typed line drawn for a
// frame with the build's fonts on a 800x600 screen, each line kept in a sprite
// of its own while it stays the same, beside the same six texts laid out and
// drawn glyph by glyph with DrawTextBox every frame.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "ContentFiles.h"
#include "engine/EngineGlobals.h"
#include "engine/display/NullDisplayGame.h"
#include "game/data/GameFont.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudFonts.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIChatEntry.h"
#include "ui/hud/UIDialogText.h"

namespace {

// Times one frame of the message log and chat entry two ways: through the elements' own Draw
// methods, and through direct text box calls with the same strings, fonts and screen sprite. Both
// benchmarks share a single Log, built on first use and kept until the program ends. It installs
// the engine globals, builds the HUD root, fills the log and types the chat text one character at
// a time, so none of that setup falls inside a timed loop.
constexpr int kWidth = 800, kHeight = 600;
// The element's own line count sizes this array: a smaller count stops the build, while a larger
// one leaves null entries that Log would pass on to AddLine.
const char* const kLines[UIDialogText::kLineCount] = {
    "Red two: covering the office door", "Blue one: stacked up on the door", "Dispatch: two workers may be inside",
    "Thorne: suspect down in the office", "Ibarra: the hall is clear, moving up"};
constexpr int32_t kLineFonts[UIDialogText::kLineCount] = {4, 5, 16, 6, 16};
const char* const kTyped = "Hold at the door until I say";

class BenchGame : public NullHudGame {
public:
    explicit BenchGame(GEngine& engine) : engine_(engine) {}
    GEngine* Engine() override { return &engine_; }
    bool IsSoftwareRenderer() override { return true; }
    int32_t ScreenWidth() override { return kWidth; }
    int32_t ScreenHeight() override { return kHeight; }
    const char* StringText(const char* key) override { return key; }
    // Builds a font on the first request for its name and hands back the same object afterwards.
    // The map owns the fonts, and adding more leaves earlier pointers valid, so they last as long
    // as this object.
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
    int32_t GetViewState() const override { return 3; }
};

struct Log {
    // The order matters: file manager, screen size and HUD game are in place before the root is
    // built, the elements are then looked up in it, and the text goes in last. If either lookup or
    // cast gives null, the constructor stops early and both benchmarks skip with an error.
    Log() : hud(game) {
        auto* files = new FileManagerList;
        files->Add(new bench::ContentFiles);
        gEngineGlobals->fileManager = files;
        gEngineGlobals->gameWidth = kWidth;
        gEngineGlobals->gameHeight = kHeight;
        game.rendererKind = 3;
        game.screenSprite = game.CreateSprite("(ScreenSprite)", kWidth, kHeight);
        SetHudGame(&hud);
        root = std::make_unique<HudRoot>(player);
        root->Show();
        lines = dynamic_cast<UIDialogText*>(root->FindHudElement(15));
        chat = dynamic_cast<UIChatEntry*>(root->FindHudElement(16));
        if (!lines || !chat) return;
        for (int i = 0; i < UIDialogText::kLineCount; ++i)
            lines->AddLine(kLines[i], kLineFonts[i]);
        lines->Show();
        chat->Show();
        for (const char* c = kTyped; *c; ++c)
            chat->OnChar(static_cast<uint8_t>(*c), 0);
    }

    NullDisplayGame game;
    BenchGame hud;
    Player player;
    std::unique_ptr<HudRoot> root;
    UIDialogText* lines = nullptr;
    UIChatEntry* chat = nullptr;
};

Log& TheLog() {
    static Log log;
    return log;
}

void Kept(benchmark::State& state) {
    Log& log = TheLog();
    if (!log.lines || !log.chat) return state.SkipWithError("the layout has no message log or chat entry");
    for (auto _ : state) {
        log.lines->Draw();
        log.chat->Draw();
        benchmark::ClobberMemory();
    }
    // Reads 28, the length of kTyped, when the entry took every character; a lower figure means
    // this side drew less text than Direct does.
    state.counters["typed"] = static_cast<double>(std::string(log.chat->Typed()).size());
}

void Direct(benchmark::State& state) {
    Log& log = TheLog();
    if (!log.lines || !log.chat) return state.SkipWithError("the layout has no message log or chat entry");
    GEngine& g = log.game;
    const plat::Point origin{0, 0};
    const plat::Point at = log.lines->GetPosition();
    const plat::Point chatAt = log.chat->CaptionPoint(log.chat->GetPosition());
    const int32_t spacing = log.lines->LineSpacing();
    for (auto _ : state) {
        for (int i = 0; i < UIDialogText::kLineCount; ++i) {
            const plat::Rect box{at.x, at.y + i * spacing, at.x + 600, at.y + (i + 1) * spacing};
            if (Font* font = HudFont(kLineFonts[i]))
                font->DrawTextBox(kLines[i], g.screenSprite, &origin, &box, 0, 0, 1, nullptr);
        }
        if (Font* font = log.chat->TextFont()) {
            const plat::Rect box{chatAt.x, chatAt.y, chatAt.x + 600, chatAt.y + 15};
            font->DrawTextBox(kTyped, g.screenSprite, &origin, &box, 0, 0, 1, nullptr);
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Kept)->Name("dialog_lines/ours");
BENCHMARK(Direct)->Name("dialog_lines/draw_text_box");
BENCHMARK_MAIN();
