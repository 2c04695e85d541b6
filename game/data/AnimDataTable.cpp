/*
 * Turns the text lines of an animation section into AnimData entries that are looked up by name.
 * ParseEntry makes an entry for the reader's current line, and AnimData::Parse splits that line
 * into eleven columns, checks them and resolves the skeletal animation handle. The small helpers
 * above it each read one kind of column and report failure by their result, so that Parse can
 * choose the reason text. A line that fails gives no entry.
 */
#include "game/data/AnimDataTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, AnimDataTable> gRegistration(kPluginDataTable, AnimDataTable::kClassName,
                                                           AnimDataTable::kClassId);

const ScanningFormat kFormat{"Animation", "Section 'Animation' not found", "Error reading animation data, line %d  %s",
                             kDataLineSize};

// The index of a word is stored as the region or type, so both lists must keep the order of
// AnimRegion and AnimType: "upper" gives 2, "rel" gives 5.
const char* const kRegions[] = {"full", "lower", "upper"};
const char* const kTypes[] = {"0", "run", "walk", "aim", "abs", "rel"};

template <size_t N> int32_t Match(const char* const (&words)[N], const char* word) {
    for (size_t i = 0; i < N; ++i)
        if (StrEqualNoCase(word, words[i])) return static_cast<int32_t>(i);
    return -1;
}

// Words beginning with "0" stand for no name.
void AssignName(Str& out, const char* word) {
    out.Assign(word[0] == '0' ? nullptr : word);
}

void AssignCut(Str& out, const char* word) {
    // A name of 40 characters keeps its first 31.
    const std::string cut(word, std::min(std::strlen(word), kAnimNameMax));
    out.Assign(cut.c_str());
}

// A number that fills the text up to its end, blanks around it allowed.
bool ReadWholeNumber(const std::string& text, float& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    // strtod leaves end at start when it finds no number, which also turns away an empty item.
    if (end == start) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the blanks fails the item: "1.5 " reads as 1.5, "1.5x" is refused.
    if (*end != '\0') return false;
    value = static_cast<float>(number);
    return true;
}

// "(" and nine numbers between commas, then ")".
bool ParsePosition(const char* word, float (&out)[9]) {
    if (word[0] != '(') return false;
    const char* close = std::strchr(word, ')');
    if (!close) return false;
    const std::string inner(word + 1, close);
    size_t start = 0;
    for (int i = 0; i < 9; ++i) {
        const size_t comma = inner.find(',', start);
        // Items 0 to 7 must be followed by a comma and item 8 must not. Eight numbers fail at i =
        // 7, where the comma is missing, and ten fail at i = 8, where one is still found.
        if ((i < 8) != (comma != std::string::npos)) return false;
        const std::string item = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ReadWholeNumber(item, out[i])) return false;
        start = comma + 1;
    }
    return true;
}

// "(" time "=" name, ... ")"; "()" or a word without "(" holds none.
bool ParseEvents(const char* word, std::vector<AnimEvent>& events) {
    if (word[0] != '(' || std::strcmp(word, "()") == 0) return true;
    const char* close = std::strchr(word, ')');
    const std::string inner = close ? std::string(word + 1, close) : std::string(word + 1);
    if (inner.empty()) return false;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        std::string item = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        item.erase(0, std::min(item.find_first_not_of(" \t"), item.size()));
        const size_t equals = item.find('=');
        float time = 0.0f;
        // Both sides of "=" are needed: "0.5=" fails for want of a name, and the empty item after
        // a trailing comma fails for want of "=".
        if (equals == std::string::npos || equals + 1 >= item.size() || !ReadWholeNumber(item.substr(0, equals), time))
            return false;
        AnimEvent event;
        event.time = time;
        event.name.Assign(item.substr(equals + 1).c_str());
        events.push_back(std::move(event));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

} // namespace

// Names are cut before they get here, so two long names with the same first 31 characters have the
// same key.
IndexKey AnimDataKey(const AnimData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

bool AnimData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor cursor(line);
    char w[12][kWordBufferSize]; // w[1] .. w[11]
    for (int i = 1; i <= 11; ++i) {
        // Column 5 is the one number read directly into its member, so w[5] stays unset and must
        // not be used.
        if (i == 5) {
            if (!cursor.NextInt(priority)) return false;
            continue;
        }
        if (!cursor.Next(w[i])) return false;
    }
    if (w[1][0] == '0') return false;
    AssignCut(name, w[1]);
    if (w[2][0] != '0') AssignCut(secondName, w[2]);
    // Compares the names after cutting, so a difference beyond the 31st character does not count.
    sameAsSecond = StrEqualNoCase(name.Text(), secondName.Text()) ? 1 : 0;
    if ((region = Match(kRegions, w[3])) < 0) {
        reason = "invalid animation region";
        return false;
    }
    if ((type = Match(kTypes, w[4])) < 0) {
        reason = "invalid animation type";
        return false;
    }
    if (priority < 0 || priority > 99) {
        reason = "invalid animation priority";
        return false;
    }
    if (!ParsePosition(w[6], position)) {
        reason = "invalid position info";
        return false;
    }
    AssignName(name7, w[7]);
    AssignName(name8, w[8]);
    AssignName(name9, w[9]);
    AssignName(name10, w[10]);
    if (!ParseEvents(w[11], events)) {
        reason = "invalid timer format";
        return false;
    }
    // Comes last, so a refused line costs no lookup, and uses the cut name, not the word in the
    // file.
    handle = TheTableAssets().FindSkelAnim(name.Text());
    return true;
}

void AnimDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* AnimDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<AnimData>();
    // On failure the unique_ptr frees the half-filled entry; on success release() hands ownership
    // to the caller.
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

AnimDataTable* GetAnimDataTable(const char* fileName) {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<AnimDataTable*>(tables->Get(FileTable::Anim, fileName)) : nullptr;
}
