/*
 * Turns custom chat text into table entries and back, and maps send-to codes to list positions.
 * The FILE overloads only move bytes and go through the memory overloads to CustomChatTable. There
 * Read takes lines from NextLine, cuts them with SplitAtTabs and fills the caller's table, while
 * Write walks the same layout to build the text. The helpers at the end touch no table: a control
 * name gives a set, and the set picks the codes a list offers.
 */
#include "game/app/CustomChat.h"

#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/CustomChatFile.h"
#include "game/app/CustomChatTable.h"
#include "game/data/StringLookup.h"

namespace {

constexpr int32_t kPageNumberBase = 20;
constexpr int32_t kMaxSendTo = 8;

// The next line of at most kCustomChatLineChars characters, without its line
// end; CR, LF and CR LF each end a line. False at the end of the data.
bool NextLine(std::string_view& rest, std::string& line) {
    if (rest.empty()) return false;
    // When the length limit stops the scan in mid-line, no line end is skipped and the next call
    // returns the remainder.
    size_t n = 0;
    while (n < rest.size() && n < kCustomChatLineChars && rest[n] != '\n' && rest[n] != '\r')
        ++n;
    line.assign(rest.substr(0, n));
    size_t used = n;
    if (used < rest.size() && rest[used] == '\r') ++used;
    if (used < rest.size() && rest[used] == '\n') ++used;
    rest.remove_prefix(used);
    return true;
}

// Empty fields are kept so that positions stay fixed: two tabs in a row give an empty field
// between them.
std::vector<std::string> SplitAtTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// "NONE" in any letter case leaves the field as it was: empty after Read's clearing, or still
// holding an earlier line's text for the same slot.
void StoreText(Str& field, const std::string& text) {
    if (!StrEqualNoCase(text.c_str(), "NONE")) field.Assign(text.c_str());
}

// A field as the file can hold it: no tab or line end inside.
std::string FieldText(const char* text) {
    std::string field(text ? text : "");
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return field;
}

} // namespace

const char* CustomChatTable::Read(CustomChatLine* table, const char* data, size_t size) {
    for (int32_t page = 0; page < kCustomChatPages; ++page)
        for (int32_t slot = 1; slot < kCustomChatSlots; ++slot) {
            // sendTo is not reset here; only a stored line replaces it.
            CustomChatLine& line = table[page * kCustomChatSlots + slot];
            line.name.Assign(nullptr);
            line.text.Assign(nullptr);
            line.sound.Assign(nullptr);
        }
    const char* fault = nullptr;
    std::string_view rest(data ? data : "", data ? size : 0);
    std::string line;
    while (NextLine(rest, line)) {
        if (line[0] == '}') break;
        if (line[0] == '{' || line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::vector<std::string> fields = SplitAtTabs(line);
        // A bad line ends the block; what came before it stays.
        if (fields.size() < 2) {
            fault = "Invalid button";
            break;
        }
        // A missing sixth field means code 0. The check comes before page and slot, so a bad code
        // ends reading even on a line that would be ignored.
        const int32_t sendTo = fields.size() > 5 ? std::atoi(fields[5].c_str()) : 0;
        if (sendTo < 0 || sendTo > kMaxSendTo) {
            fault = "Invalid Send Destination";
            break;
        }
        // Page field 21 with slot 3 lands in page 1, slot 3. atoi gives 0 for text without a
        // number, so such a page becomes -20 and the line is skipped.
        const int32_t page = std::atoi(fields[0].c_str()) - kPageNumberBase;
        const int32_t slot = std::atoi(fields[1].c_str());
        if (page < 0 || page >= kCustomChatPages || slot < 1 || slot >= kCustomChatSlots) continue;
        CustomChatLine& entry = table[page * kCustomChatSlots + slot];
        if (fields.size() > 2) StoreText(entry.name, fields[2]);
        if (fields.size() > 3) StoreText(entry.text, fields[3]);
        if (fields.size() > 4) StoreText(entry.sound, fields[4]);
        entry.sendTo = sendTo;
    }
    return fault;
}

std::string CustomChatTable::Write(const CustomChatLine* table) {
    std::string out = "{\n";
    // Read turns this back into an empty sound only when the looked-up text is "NONE" in some
    // letter case.
    const std::string none = FieldText(LookupString("cc_none_text"));
    for (int32_t page = 0; page < kCustomChatPages; ++page) {
        int32_t written = 0;
        for (int32_t slot = 1; slot < kCustomChatSlots; ++slot) {
            const CustomChatLine& line = table[page * kCustomChatSlots + slot];
            if (line.name.IsEmpty() || line.text.IsEmpty()) continue;
            // Numbers run without gaps: if only slots 2 and 5 are filled, they are written as 1
            // and 2 and read back there.
            ++written;
            out += std::to_string(page + kPageNumberBase) + "\t" + std::to_string(written) + "\t" +
                   FieldText(line.name.Text()) + "\t" + FieldText(line.text.Text()) + "\t" +
                   (line.sound.IsEmpty() ? none : FieldText(line.sound.Text())) + "\t" + std::to_string(line.sendTo) +
                   "\n";
        }
    }
    out += "}\n";
    return out;
}

const char* ReadCustomChat(CustomChatLine* table, FILE* file) {
    std::string text;
    char chunk[4096];
    // A null file leaves the text empty, so the table is still cleared.
    for (size_t n; file && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, n);
        // Far beyond 45 lines of 3000 characters: the rest cannot be chat lines.
        if (text.size() > kCustomChatMaxFileSize) break;
    }
    return ReadCustomChat(table, text.data(), text.size());
}

void WriteCustomChat(const CustomChatLine* table, FILE* file) {
    const std::string text = WriteCustomChat(table);
    if (file) std::fwrite(text.data(), 1, text.size(), file);
}

const char* ReadCustomChat(CustomChatLine* table, const char* data, size_t size) {
    return CustomChatTable::Read(table, data, size);
}
std::string WriteCustomChat(const CustomChatLine* table) {
    return CustomChatTable::Write(table);
}

int32_t SetFromControlName(const char* name) {
    static constexpr struct {
        const char* token;
        int32_t set;
    } kTokens[] = {{"_sl_", 0}, {"_so_", 1}, {"_tl_", 3}, {"_to_", 4}, {"_dm_", 2}};
    // The first token in table order found anywhere in the name decides; a null name gives -1.
    for (const auto& t : kTokens)
        if (name && std::strstr(name, t.token)) return t.set;
    return -1;
}

namespace {
// The destinations of each set's list, by item.
const int32_t* SendToItems(int32_t set, int32_t& count) {
    static constexpr int32_t kSides[] = {4, 5, 6}, kElements[] = {1, 7, 3}, kMatch[] = {1, 2};
    count = set == 2 ? 2 : 3;
    if (set == 0 || set == 3) return kSides;
    if (set == 1 || set == 4) return kElements;
    if (set == 2) return kMatch;
    count = 0;
    return nullptr;
}
} // namespace

// Set 1 with index 1 gives code 7; an index outside the list or an unknown set gives 0.
int32_t SendToFromListIndex(int32_t set, int32_t index) {
    int32_t count = 0;
    const int32_t* items = SendToItems(set, count);
    return index >= 0 && index < count ? items[index] : 0;
}

// Set 1 with code 7 gives index 1. A code not in the list gives 0 as well, so callers cannot tell
// it from the first item.
int32_t ListIndexFromSendTo(int32_t set, int32_t sendTo) {
    int32_t count = 0;
    const int32_t* items = SendToItems(set, count);
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == sendTo) return i;
    return 0;
}
