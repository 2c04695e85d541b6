// Data files from outside: the common reader in both section forms, the
// string table with its escapes and multi-line texts, its lookups, and the
// checked formatter that texts from the table go through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/GMemStream.h"
#include "game/data/CheckedFormat.h"
#include "game/data/ConfigLookup.h"
#include "game/data/DataTable.h"
#include "game/data/StringDataTable.h"
#include "game/data/TextHelpers.h"

namespace {

struct WordEntry : TrackedObject {
    Str key;
    Str rest;
};

IndexKey WordKey(const WordEntry& entry) {
    return IndexKey{entry.key.Text(), nullptr, 0};
}

// Keyed by the first word, as most tables are.
class WordTable : public KeyedDataTable<WordEntry, &WordKey> {
public:
    explicit WordTable(bool searching) : searching_(searching) {}
    void Parse(GMemStream& stream, int required) override {
        static const ScanningFormat scanning{"Guns", "Section 'Guns' not found", "Error reading gun data, line %d  %s",
                                             kDataLineSize};
        static const char* const sections[] = {"AmmoDefs", "AmmoVsBody", "AmmoDefs"};
        static const SearchingFormat search{sections, 3, "Error reading ammo data, line %d  %s", kDataLineSize};
        if (searching_) {
            ParseSearching(stream, required, search);
        } else {
            ParseScanning(stream, required, scanning);
        }
    }
    const char* GetClassName() const override { return "FuzzTable"; }

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override {
        char word[kWordBufferSize];
        const char* rest = nullptr;
        if (NextWord(reader.Line(), rest, word) != WordResult::Found) {
            reason = "no key";
            return nullptr;
        }
        auto* entry = new WordEntry;
        entry->key.Assign(word);
        entry->rest.Assign(rest);
        return entry;
    }

private:
    bool searching_;
};

std::unique_ptr<GMemStream> StreamOver(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<GMemStream>();
    void* block = TrackedNew(size ? size : 1);
    if (size) std::memcpy(block, data, size);
    stream->OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
    return stream;
}

// The hash must find exactly what the tree finds.
void CheckKeys(const DataTable& table, const char* key) {
    if (table.FindKey(key) != table.Index().Find(key)) __builtin_trap();
}

template <class Table> void CheckEveryKey(const Table& table) {
    // The tree of a file in key order is a list; keep the cross-check quadratic only on small tables.
    if (table.Count() > 2000) return;
    for (int32_t i = 0; i < table.Count(); ++i) {
        const auto* entry = table.GetEntry(i);
        CheckKeys(table, entry->key.Text());
        if (table.FindKey(entry->key.Text()) != i) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // Without a game object a required parse reports nothing and returns, so
    // both the required and the override paths run to their end.
    const int required = size > 0 && (data[0] & 1);

    StringDataTable strings;
    strings.Parse(*StreamOver(data, size), required);
    // A second parse into the same table replaces and adds, as an override does.
    strings.Parse(*StreamOver(data, size), 0);
    CheckEveryKey(strings);
    for (int32_t i = 0; i < strings.Count(); ++i) {
        const StringEntry* entry = strings.GetEntry(i);
        strings.Lookup(entry->key.Text());
        GetConfigInt(strings, entry->key.Text(), 0);
        GetConfigFloat(strings, entry->key.Text(), 0.0f);
        char out[512];
        CheckedFormat(out, sizeof out, entry->text.Text(), {1, "text", 2.5});
    }
    strings.Replace("fuzz", "value");
    CheckKeys(strings, "fuzz");

    WordTable scanning(false);
    scanning.Parse(*StreamOver(data, size), required);
    CheckEveryKey(scanning);
    WordTable searching(true);
    searching.Parse(*StreamOver(data, size), required);
    CheckEveryKey(searching);

    // The raw input as one text: escapes and formats.
    std::string text(reinterpret_cast<const char*>(data), size);
    UnescapeText(text.data());
    char out[256];
    CheckedFormat(out, sizeof out, text.c_str(), {7, "seven", 7.0});
    return 0;
}
