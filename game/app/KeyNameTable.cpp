/*
 * Builds one entry for each key code and answers lookups by code or by short name. Entries are
 * added in code order, so a code is also its entry's position, while names are found through the
 * index's key. The table in use is shared through a plain pointer that this code does not own.
 */
#include "game/app/KeyNameTable.h"

#include <string>

#include "game/data/StringLookup.h"

namespace {

const KeyNameTable* gKeyNames = nullptr;

// The string-table text of the key, or the short name when the table lacks it.
Str TextOr(const char* prefix, const char* name) {
    const std::string key = std::string(prefix) + name;
    int32_t index = 0;
    const char* text = LookupString(key.c_str(), &index);
    // Index 0 counts as not found: if "key_F1" is not in the string table, the text is "F1".
    return Str(index != 0 ? text : name);
}

} // namespace

IndexKey KeyNameEntryKey(const KeyNameEntry& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

KeyNameTable::KeyNameTable() {
    for (uint32_t code = 0; code < static_cast<uint32_t>(kKeyCodeCount); ++code) {
        auto* entry = new KeyNameEntry;
        entry->code = code;
        const char* name = StandardKeyShortName(code);
        entry->name.Assign(name);
        // The fixed names give "??%d" to a code without a short name.
        const bool named = !(name[0] == '?' && name[1] == '?');
        if (named) {
            entry->text = TextOr("key_", name);
            entry->shiftedText = TextOr("skey_", name);
        }
        // Codes without a short name are added too; leaving one out would shift all later entries
        // away from their codes, and GetEntry would return the wrong key.
        entries_.Add(entry);
    }
}

const KeyNameEntry* KeyNameTable::GetEntry(uint32_t code) const {
    if (code >= static_cast<uint32_t>(kKeyCodeCount)) return nullptr;
    return entries_.EntryAt(static_cast<int32_t>(code));
}

const KeyNameEntry* KeyNameTable::FindEntry(const char* name) const {
    if (!name || !*name) return nullptr;
    return entries_.EntryAt(entries_.Find(name));
}

int32_t KeyNameTable::FindKeyCode(const char* name) const {
    const KeyNameEntry* entry = FindEntry(name);
    return entry ? static_cast<int32_t>(entry->code) : -1;
}

const char* KeyNameTable::KeyShortName(uint32_t code) const {
    const KeyNameEntry* entry = GetEntry(code);
    return entry ? entry->name.Text() : "";
}

const char* KeyNameTable::KeyText(uint32_t code) const {
    const KeyNameEntry* entry = GetEntry(code);
    return entry ? entry->text.Text() : "";
}

// Keeps only the pointer, so the table must outlive its use or be replaced by null first.
void SetKeyNameTable(const KeyNameTable* table) {
    gKeyNames = table;
}

const KeyNameTable* TheKeyNameTable() {
    return gKeyNames;
}
