// Loading a string table of 10,000 entries (keys in random and in sorted
// order) and looking keys up in it, beside a reference that reads the same
// lines with std::getline, trims them by the same rules and keeps the texts
// in a std::unordered_map under case-folded keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/GMemStream.h"
#include "game/data/StringDataTable.h"

namespace {

// Measures how fast a table is filled from text and how fast keys are found in it, for
// StringDataTable and for a hash map reference. The first call to Shared generates two files with
// the same entries in different orders, and a million probe keys. The load benchmarks parse a
// whole file into a new table per iteration and check the entry count; the lookup benchmarks fill
// one table before timing and run every probe through it in each iteration.
constexpr int kEntries = 10000;
constexpr int kLookups = 1000000;

// Padding to five digits makes alphabetical order the same as numeric order, which the sorted file
// relies on.
std::string KeyOf(int i) {
    char key[32];
    std::snprintf(key, sizeof key, "ui_text_%05d", i);
    return key;
}

// A "Strings" file with a placeholder first, then the keys in the given order.
std::string MakeFile(const std::vector<int>& order) {
    std::string text = "// generated\nStrings\n{\n    placeholder unused\n";
    for (int i : order)
        text += "    " + KeyOf(i) + "        The text of entry number " + std::to_string(i) + " // note\n";
    text += "}\n";
    return text;
}

// The sorted file must be made before the shuffle, which reorders the same vector. The fixed seed
// makes the order and the probes repeat from run to run, and both draw on one generator, so a
// change to the shuffle changes the probes too.
struct Fixture {
    std::string randomFile;
    std::string sortedFile;
    std::vector<std::string> probes; // mixed case, one in twenty missing

    Fixture() {
        std::vector<int> order(kEntries);
        for (int i = 0; i < kEntries; ++i)
            order[i] = i;
        sortedFile = MakeFile(order);
        std::mt19937 random(1202);
        std::shuffle(order.begin(), order.end(), random);
        randomFile = MakeFile(order);
        for (int i = 0; i < kLookups; ++i) {
            // Numbers run from 0 to 10499, and the 500 from 10000 up name no entry in the files.
            const int n = static_cast<int>(random() % (kEntries + kEntries / 20));
            std::string key = KeyOf(n);
            // Every second probe is in capitals, such as UI_TEXT_00042, so a lookup succeeds only
            // if case is ignored.
            if (i % 2) std::transform(key.begin(), key.end(), key.begin(), [](char c) { return std::toupper(c); });
            probes.push_back(key);
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void LoadOurs(StringDataTable& table, std::string& text) {
    GMemStream stream;
    stream.OpenOnBuffer(text.data(), static_cast<uint32_t>(text.size()), false, GStream::kRead);
    table.Parse(stream, 1);
}

// Folds the ASCII letters only and leaves other bytes as they are, whatever the locale.
std::string Fold(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The end is found first and bounds the search for the start, so a line of nothing but blanks
// becomes empty.
void Trim(std::string& line) {
    size_t end = line.size();
    while (end > 0 && IsSpace(line[end - 1]))
        --end;
    size_t start = 0;
    while (start < end && IsSpace(line[start]))
        ++start;
    line = line.substr(start, end - start);
}

using ReferenceTable = std::unordered_map<std::string, std::string>;

// The data-line rules (trim, "//" comment, blank lines skipped), the section
// rules and the one-line entry split, without the multi-line entries.
void LoadReference(ReferenceTable& table, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        Trim(line);
        const size_t comment = line.find("//");
        if (comment != std::string::npos) {
            line.resize(comment);
            // Cutting the comment off can leave blanks that stood before it, so the line is
            // trimmed again. A line that was all comment ends up empty and is skipped.
            Trim(line);
        }
        if (line.empty()) continue;
        if (!inSection) {
            // Lines before the header are dropped, and so is the header itself. Only its first
            // seven characters are compared, so a longer word beginning with them would also open
            // the section.
            inSection = line.compare(0, 7, "Strings") == 0;
            continue;
        }
        if (line[0] == '{') continue;
        if (line[0] == '}') break;
        // The key ends at the first space, comma or tab. For "placeholder unused", end is 11 and
        // rest 12, giving the text "unused"; with no separator the whole line is the key and the
        // text is empty.
        const size_t end = line.find_first_of(" ,\t");
        size_t rest = end == std::string::npos ? line.size() : end + 1;
        while (rest < line.size() && IsSpace(line[rest]))
            ++rest;
        // A repeated key replaces the earlier text.
        table[Fold(line.substr(0, end))] = line.substr(rest);
    }
}

void LoadRandomOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        StringDataTable table;
        LoadOurs(table, f.randomFile);
        // The extra one is the placeholder. The table is created and destroyed inside the loop, so
        // both count towards the time.
        if (table.Count() != kEntries + 1) state.SkipWithError("entries missing");
    }
}

void LoadRandomReference(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ReferenceTable table;
        LoadReference(table, f.randomFile);
        if (table.size() != kEntries + 1) state.SkipWithError("entries missing");
    }
}

void LoadSortedOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        StringDataTable table;
        LoadOurs(table, f.sortedFile);
        if (table.Count() != kEntries + 1) state.SkipWithError("entries missing");
    }
}

void LoadSortedReference(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ReferenceTable table;
        LoadReference(table, f.sortedFile);
        if (table.size() != kEntries + 1) state.SkipWithError("entries missing");
    }
}

// Lookups in the table loaded in sorted order, where an unaided tree would be a list.
void LookupOurs(benchmark::State& state) {
    Fixture& f = Shared();
    StringDataTable table;
    LoadOurs(table, f.sortedFile);
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& key : f.probes) {
            // Zero stands for a miss here, so an entry with index 0 would not be counted as found;
            // the files open with a placeholder that no probe asks for.
            int32_t index = 0;
            benchmark::DoNotOptimize(table.Lookup(key.c_str(), &index));
            found += index != 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

void LookupReference(benchmark::State& state) {
    Fixture& f = Shared();
    ReferenceTable table;
    LoadReference(table, f.sortedFile);
    // Kept across the probes so that its buffer is reused; calling Fold would build a new string
    // for each key and add that to the lookup time.
    std::string folded;
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& key : f.probes) {
            folded = key;
            for (char& c : folded)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            auto it = table.find(folded);
            benchmark::DoNotOptimize(it);
            found += it != table.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

} // namespace

BENCHMARK(LoadRandomOurs)->Name("strings_load_random/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadRandomReference)->Name("strings_load_random/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSortedOurs)->Name("strings_load_sorted/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSortedReference)->Name("strings_load_sorted/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(LookupOurs)->Name("strings_lookup/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LookupReference)->Name("strings_lookup/reference")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
