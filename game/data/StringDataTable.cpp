#include "game/data/StringDataTable.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/DataLine.h"
#include "engine/EngineUtils.h"
#include "engine/GMemStream.h"
#include "game/data/PluginRegistry.h"

namespace {

PluginRegistration<DataTable, StringDataTable> gRegistration(kPluginDataTable, StringDataTable::kClassName,
                                                             StringDataTable::kClassId);

const ScanningFormat kFormat{"Strings", "Section 'Strings' not found", "Error reading string data, line %d  %s",
                             kStringLineSize};

const char kMultilineError[] = "Error reading multiline text";

Str& NotFound() {
    static Str text;
    return text;
}

// An owned block holding the first n characters of text.
char* CopyBlock(const char* text, size_t n) {
    char* block = static_cast<char*>(TrackedNew(n + 1));
    std::memcpy(block, text, n);
    block[n] = '\0';
    return block;
}

bool EndsKey(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

} // namespace

const Str& StringNotFoundText() {
    return NotFound();
}

const Str* NoteMissingString(const char* key) {
    // Built from pieces: the key is outside text and never becomes a format. It
    // is built aside first, since the key may be the previous "not found" text.
    // The text would also go to the game log, which keeps nothing.
    Str text("<string '");
    text.Append(key ? key : "");
    text.Append("' not found>");
    Str& missing = NotFound();
    missing = std::move(text);
    return &missing;
}

IndexKey StringEntryKey(const StringEntry& entry) {
    return IndexKey{entry.key.Text(), nullptr, 0};
}

void UnescapeText(char* text) {
    if (!text) return;
    // The rules are applied one at a time, always the first that fits, until none
    // does. Tabs go first; no replacement makes a new "\n" or "\t", so the escapes
    // can be read in one pass, except that each "/" a "\/" leaves pairs with a
    // backslash before it again: a whole run of backslashes before "/" goes.
    // Tabs are turned into blanks in the same pass: none is part of an escape.
    char* p0 = text;
    for (;;) {
        p0 += std::strcspn(p0, "\\\t");
        if (*p0 != '\t') break;
        *p0++ = ' ';
    }
    // Most texts have no escape at all and end here.
    char* out = p0;
    for (const char* p = p0; *p;) {
        if (*p != '\\') {
            const char c = *p++;
            *out++ = c == '\t' ? ' ' : c;
            continue;
        }
        const char* run = p;
        while (*p == '\\')
            ++p;
        const size_t before = static_cast<size_t>(p - run) - 1;
        switch (*p) {
        case '/':
            *out++ = '/';
            ++p;
            break;
        case 'n':
            std::memmove(out, run, before);
            out += before;
            *out++ = '\n';
            ++p;
            if (*p == ' ' || *p == '\t') ++p; // a tab is a blank by now
            break;
        case 't':
            std::memmove(out, run, before);
            out += before;
            *out++ = ' ';
            ++p;
            break;
        default:
            std::memmove(out, run, before + 1);
            out += before + 1;
            break;
        }
    }
    *out = '\0';
}

bool StringEntry::Parse(GMemStream& stream, const char* line, const char*& reason, int* lineCounter) {
    reason = nullptr;
    if (!line) return false;
    if (line[0] != '[') {
        const char* end = line;
        while (*end && !EndsKey(*end))
            ++end;
        if (end == line) return false;
        key.Attach(CopyBlock(line, static_cast<size_t>(end - line)));
        const char* rest = *end ? SkipSpaces(end + 1) : end;
        // Unescaping only shortens, so it runs in the text's own block.
        char* block = CopyBlock(rest, std::strlen(rest));
        UnescapeText(block);
        if (block[0] != '\0') {
            text.Attach(block);
        } else {
            TrackedDelete(block);
            text.Assign(nullptr);
        }
        return true;
    }
    const char* close = std::strchr(line, ']');
    if (!close) return false;
    key.Attach(CopyBlock(line + 1, static_cast<size_t>(close - line - 1)));
    // Gathered here and assigned once, so a long text is not copied per line.
    std::string gathered;
    std::unique_ptr<char[]> buffer(new char[kStringLineSize]);
    while (ReadDataLine(stream, buffer.get(), kStringLineSize, lineCounter)) {
        UnescapeText(buffer.get());
        if (StrEqualNoCase(buffer.get(), "[end]")) {
            text.Assign(gathered.c_str());
            return true;
        }
        gathered += buffer.get();
    }
    reason = kMultilineError;
    return false;
}

void StringDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* StringDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<StringEntry>();
    if (!entry->Parse(reader.Stream(), reader.Line(), reason, reader.Counter())) return nullptr;
    return entry.release();
}

const Str* StringDataTable::Lookup(const char* key, int32_t* outIndex) const {
    int32_t index = FindKey(key);
    if (index < 0) index = 0;
    if (outIndex) *outIndex = index;
    if (index != 0) {
        if (const StringEntry* entry = GetEntry(index)) return &entry->text;
    }
    return NoteMissingString(key);
}

const char* StringDataTable::GetTextByIndex(int32_t index) const {
    const StringEntry* entry = GetEntry(index);
    return entry ? entry->text.Text() : kEmptyText;
}

void StringDataTable::Replace(const char* key, const char* text) {
    auto entry = std::make_unique<StringEntry>();
    entry->key.Assign(key);
    entry->text.Assign(text);
    // "Dropin replacing string entry %s" would go to the game log, which keeps nothing.
    Store(std::move(entry));
}
