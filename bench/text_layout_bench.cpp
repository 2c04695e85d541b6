// Game text: 2,000 characters of word-wrapped text laid out and drawn into a
// 640x480 sprite with the 12-point font sprite the build renders, beside the
// plain sprite blit of the same glyph cells at the same places, worked out
// once beforehand. Both report characters per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/display/NullDisplayGame.h"
#include "game/data/GameFont.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kChars = 2000;
const char* const kFontName = "Baz_12pt_WHITE";

// The font sprite's file from the build's font folder, served by name.
class FontFile : public FileManager {
public:
    FontFile() {
        std::ifstream in(std::string(VESK_FONT_DIR) + "/" + kFontName + ".bmp", std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.empty()) {
            std::fprintf(stderr, "text_layout_bench: the build did not render %s\n", kFontName);
            std::exit(1);
        }
    }
    GMemStream* Open(const char* name) override {
        if (std::string(name) != std::string(kFontName) + ".bmp") return nullptr;
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(bytes_.size());
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(bytes_.data(), size);
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char*, char* buffer, uint32_t size) override {
        if (size) buffer[0] = '\0';
        return false;
    }

private:
    std::string bytes_;
};

// One glyph cell and where it goes.
struct Cell {
    plat::Point at;
    plat::Rect source;
};

// The engine on the display with the font file; the font, the target and the text.
struct Scene {
    Scene() {
        auto* files = new FileManagerList;
        files->Add(new FontFile);
        gEngineGlobals->fileManager = files;
        font = std::make_unique<Font>(kFontName);
        target = game.CreateSprite("canvas", kWidth, kHeight);
        static const char* const kWords[] = {"the",   "squad",  "moves", "north",    "along", "river", "at",
                                             "dawn,", "keeps",  "radio", "quiet",    "and",   "waits", "for",
                                             "the",   "signal", "from",  "command.", "Then",  "it",    "crosses"};
        size_t i = 0;
        while (text.size() < kChars) {
            text += kWords[i++ % std::size(kWords)];
            text += ' ';
        }
        text.resize(kChars);
        box = plat::Rect{8, 8, kWidth - 8, kHeight - 8};
        RecordCells();
    }

    // The cells the layout draws, at the places it draws them: every character
    // but the blanks and line feeds, walked with the font's own advances and breaks.
    void RecordCells() {
        const int32_t spacing = font->GetSpacing();
        int32_t x = box.left + spacing, y = box.top + font->GetHeight();
        const char* s = text.c_str();
        while (*s) {
            const int32_t brk = font->GetLineBreak(s, box.right - x, Font::kWordWrap);
            if (brk < 0) break;
            for (int32_t k = 0; k <= brk; ++k) {
                const auto c = static_cast<uint8_t>(s[k]);
                const int32_t w = font->GetCharWidth(c);
                if (w > 0 && c != '\n' && c != '\t') {
                    const int32_t sx = font->GetCharSourceX(c);
                    cells.push_back({{x, y - font->GetHeight()}, {sx, 1, sx + w, font->GetSpriteHeight()}});
                }
                x += w + font->GetPairAdvance(c, k < brk ? static_cast<uint8_t>(s[k + 1]) : 0);
            }
            s += brk + 1;
            x = box.left + spacing;
            y += font->GetLineHeight();
        }
    }

    NullDisplayGame game;
    std::unique_ptr<Font> font;
    ResourceHandle target = 0;
    std::string text;
    plat::Rect box{};
    std::vector<Cell> cells;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void LayoutOurs(benchmark::State& state) {
    Scene& s = TheScene();
    const plat::Point origin{0, 0};
    int32_t drawn = 0;
    for (auto _ : state) {
        plat::Point end;
        drawn += s.font->DrawTextBox(s.text.c_str(), s.target, &origin, &s.box, Font::kLeft, 0, Font::kWordWrap, &end);
        benchmark::ClobberMemory();
    }
    if (drawn != state.iterations()) state.SkipWithError("the text did not fit the box");
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(kChars) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cells"] = static_cast<double>(s.cells.size());
}

void LayoutSpriteBlit(benchmark::State& state) {
    Scene& s = TheScene();
    const ResourceHandle glyphs = s.font->GetSpriteHandle();
    for (auto _ : state) {
        for (const Cell& b : s.cells)
            s.game.BlitSprite(s.target, glyphs, &b.at, &b.source);
        benchmark::ClobberMemory();
    }
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(kChars) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cells"] = static_cast<double>(s.cells.size());
}

} // namespace

BENCHMARK(LayoutOurs)->Name("text_box_2000_chars/ours");
BENCHMARK(LayoutSpriteBlit)->Name("text_box_2000_chars/sprite_blit");

BENCHMARK_MAIN();
