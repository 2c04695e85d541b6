// One menu frame on a 1920x1080 screen: the background, 12 buttons and 6 text
// boxes (one a 2 KB report) drawn by the menu controls, beside the same
// background and button blits and the text's glyph cells, worked out once
// beforehand, blitted directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "bench/ContentFiles.h"
#include "engine/display/NullDisplayGame.h"
#include "game/data/GameFont.h"
#include "ui/menus/MenuButton.h"
#include "ui/menus/MenuTextBoxes.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const char* const kFontName = "Baz_12pt_WHITE";

using bench::ContentFiles;

struct Cell {
    plat::Point at;
    plat::Rect source;
};

// Everything both benchmarks draw is prepared here: the sprites, the buttons, the texts with their
// boxes, and the glyph cells. The cells come last because they are worked out from the finished
// font, texts and boxes.
struct Frame {
    Frame() {
        auto* files = new FileManagerList;
        files->Add(new ContentFiles);
        // The file manager is installed before the first sprite or font is asked for by name.
        gEngineGlobals->fileManager = files;
        game.screenSprite = game.CreateSprite("(ScreenSprite)", kWidth, kHeight);
        background = game.FindOrCreateSprite("menu_bg_main", true);
        font = std::make_unique<Font>(kFontName);
        for (int i = 0; i < 12; ++i) {
            // Buttons fill rows of four. Button 5 has i % 4 = 1 and i / 4 = 1, which puts it at
            // (500, 300).
            auto b = std::make_unique<MenuButton>("btn_single", plat::Point{60 + (i % 4) * 440, 200 + (i / 4) * 100}, 3,
                                                  "None", 0);
            b->Show();
            buttons.push_back(std::move(b));
        }
        std::string report;
        while (report.size() < 2048)
            report += "     Suspects arrested\t" + std::to_string(report.size()) + "\n";
        // The loop above stops at or just past 2048 characters, so the cut makes the report
        // exactly 2 KB and may end it in the middle of a line.
        report.resize(2048);
        texts = {"Choose a mission", "Demo Building", "The old cannery on the east dock, held by an armed man.", "Next",
                 "Main Menu",        report};
        for (size_t i = 0; i < texts.size(); ++i) {
            // Boxes stand three to a row, 560 wide and 30 high, except the last, which runs down
            // to 1060 to give the report room. Box 4 is (700, 540, 1260, 570) and box 5 is (1300,
            // 540, 1860, 1060).
            boxes.push_back({100 + static_cast<int32_t>(i % 3) * 600, 500 + static_cast<int32_t>(i / 3) * 40,
                             660 + static_cast<int32_t>(i % 3) * 600,
                             i + 1 == texts.size() ? 1060 : 530 + static_cast<int32_t>(i / 3) * 40});
            caches.push_back(std::make_unique<CachedTextBox>());
        }
        for (size_t i = 0; i < texts.size(); ++i)
            RecordCells(texts[i], boxes[i]);
    }

    // The cells the font's layout draws for a left-aligned text from the box's corner.
    void RecordCells(const std::string& text, const plat::Rect& box) {
        const int32_t spacing = font->GetSpacing();
        int32_t x = box.left + spacing, y = box.top + font->GetHeight();
        const char* s = text.c_str();
        // A line is laid out only if the last pixel row of its glyphs, counted from y less the
        // font height, is still inside the box. With a sprite height of 20, say, a line whose
        // glyphs start at 500 ends at 519 and fits a box ending at 530.
        while (*s && y + font->GetSpriteHeight() - 1 - font->GetHeight() <= box.bottom) {
            // The break is the index of the last character of this line, counted from s and
            // included in it, hence the <= in the loop and the brk + 1 below.
            const int32_t brk = font->GetLineBreak(s, box.right - x, Font::kWordWrap);
            // A negative index gives no character to draw, and with -1 the step s += brk + 1 would
            // stay on the same character.
            if (brk < 0) break;
            for (int32_t k = 0; k <= brk; ++k) {
                const auto c = static_cast<uint8_t>(s[k]);
                const int32_t w = font->GetCharWidth(c);
                // Tabs and newlines get no cell, but they still move x on by their width below.
                if (w > 0 && c != '\n' && c != '\t') {
                    const int32_t sx = font->GetCharSourceX(c);
                    cells.push_back({{x, y - font->GetHeight()}, {sx, 1, sx + w, font->GetSpriteHeight()}});
                }
                // The pair advance depends on the following character. The last one of a line is
                // given 0, so it is not paired with the first character of the next line.
                x += w + font->GetPairAdvance(c, k < brk ? static_cast<uint8_t>(s[k + 1]) : 0);
            }
            s += brk + 1;
            x = box.left + spacing;
            y += font->GetLineHeight();
        }
    }

    // The game is declared first, so it exists before the constructor body creates sprites through
    // it, and it is destroyed last, after the font, buttons and text caches.
    NullDisplayGame game;
    ResourceHandle background = 0;
    std::unique_ptr<Font> font;
    std::vector<std::unique_ptr<MenuButton>> buttons;
    std::vector<std::string> texts;
    std::vector<plat::Rect> boxes;
    std::vector<std::unique_ptr<CachedTextBox>> caches;
    std::vector<Cell> cells;
};

// Both benchmarks share this one frame, built on the first call and so before the timed loop
// begins. The text caches keep their state from one pass to the next.
Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void Ours(benchmark::State& state) {
    Frame& f = TheFrame();
    const plat::Point origin{0, 0};
    for (auto _ : state) {
        f.game.BlitSprite(f.game.screenSprite, f.background, &origin, nullptr);
        for (auto& b : f.buttons)
            b->Draw();
        for (size_t i = 0; i < f.texts.size(); ++i)
            f.caches[i]->Draw(*f.font, f.texts[i].c_str(), origin, f.boxes[i], 0, 0);
        // This makes the compiler treat memory as read and written here, so it cannot drop the
        // drawing as unused.
        benchmark::ClobberMemory();
    }
}

void DirectBlits(benchmark::State& state) {
    Frame& f = TheFrame();
    const plat::Point origin{0, 0};
    const ResourceHandle glyphs = f.font->GetSpriteHandle();
    // The strip is looked up once, outside the loop, so the timed part holds blits and no search
    // by name.
    const ResourceHandle strip = f.game.FindOrCreateSprite("btn_single", false);
    for (auto _ : state) {
        f.game.BlitSprite(f.game.screenSprite, f.background, &origin, nullptr);
        for (auto& b : f.buttons) {
            const plat::Point at = b->GetPosition();
            const plat::Rect source{0, 0, b->FrameWidth(), b->FrameHeight()};
            f.game.BlitSprite(f.game.screenSprite, strip, &at, &source);
        }
        for (const Cell& c : f.cells)
            f.game.BlitSprite(f.game.screenSprite, glyphs, &c.at, &c.source);
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = static_cast<double>(f.cells.size());
}

} // namespace

BENCHMARK(Ours)->Name("menu_frame/ours");
BENCHMARK(DirectBlits)->Name("menu_frame/direct_blits");
BENCHMARK_MAIN();
