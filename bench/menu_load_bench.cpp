// Loading a menu file of 3,000 and of 6,000 lines (button, text box and sprite
// lines in sections of many definitions), beside a reference that reads the
// same lines with ReadDataLine and splits each into its words.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/DataLine.h"
#include "engine/GMemStream.h"
#include "ui/menus/ControlDataTable.h"

namespace {

// Definitions of three sections with 16 lines each, plus their braces: about 60 lines apiece.
std::string MakeFile(int lines) {
    // The two header lines are counted in written from the start, and the closing brace is the
    // line kept back by lines - 1. A definition has 2 opening lines, three sections of 19 and a
    // closing brace, 60 in all. For 3000 the loop stops after 50 definitions at 3002, so the text
    // has 3003 lines.
    std::string text = "generated\n{\n";
    int written = 2, n = 0;
    while (written < lines - 1) {
        const std::string d = "Screen" + std::to_string(n++);
        text += d + "\n{\nButtons\n{\n";
        for (int i = 0; i < 16; ++i)
            text += "Button" + std::to_string(i) + " btn_strip 3 " + std::to_string(100 + i) + " 200 Click " +
                    "hover_page click_target Command" + std::to_string(i) + "\n";
        text += "}\nTextBoxes\n{\n";
        for (int i = 0; i < 16; ++i)
            text += "Text" + std::to_string(i) + " Baz_15pt_WHITE 10 20 110 220 0 0 Center some_text_key_" +
                    std::to_string(i) + "\n";
        text += "}\nSprites\n{\n";
        for (int i = 0; i < 16; ++i)
            text += "Sprite" + std::to_string(i) + " picture 1 " + std::to_string(i) + " 40\n";
        text += "}\n}\n";
        written += 60;
    }
    return text + "}\n";
}

// The stream is opened on the string's own buffer. Both callers declare the text outside the loop,
// so it outlives each stream and is not generated again in timed code.
void Open(GMemStream& stream, std::string& text) {
    stream.OpenOnBuffer(text.data(), static_cast<uint32_t>(text.size()), false, GStream::kRead);
}

void Ours(benchmark::State& state) {
    std::string text = MakeFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GMemStream stream;
        Open(stream, text);
        // A new table in each pass makes every load start from empty, and its destruction is timed
        // as well.
        ControlDataTable table;
        table.Read(stream, 1);
        benchmark::DoNotOptimize(table.DefinitionCount());
    }
}

void LinesAndWords(benchmark::State& state) {
    std::string text = MakeFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GMemStream stream;
        Open(stream, text);
        char line[3000];
        int counter = 0;
        std::vector<std::string> words;
        size_t total = 0;
        while (ReadDataLine(stream, line, sizeof line, &counter)) {
            // Clearing keeps the vector's storage, so later lines reuse it.
            words.clear();
            for (const char* p = line; *p;) {
                while (*p == ' ' || *p == '\t')
                    ++p;
                const char* start = p;
                while (*p && *p != ' ' && *p != '\t')
                    ++p;
                // Trailing blanks leave p at the terminator with nothing after start. For "a b "
                // the third turn adds no word, and the count stays at 2.
                if (p > start) words.emplace_back(start, p);
            }
            total += words.size();
        }
        // Using the total keeps the compiler from removing the splitting as dead work.
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(Ours)->Name("menu_load/ours")->Arg(3000)->Arg(6000);
BENCHMARK(LinesAndWords)->Name("menu_load/read_data_line_words")->Arg(3000)->Arg(6000);
BENCHMARK_MAIN();
