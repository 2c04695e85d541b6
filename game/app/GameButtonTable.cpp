/*
 * Keeps the names and player texts of the game buttons and translates between names and indices.
 * The table is built once from the built-in names and the string table, then installed with
 * SetGameButtonTable. The free functions at the end go through the installed table and fall back
 * to the built-in names while there is none, so names can be used before start-up has built it.
 */
#include "game/app/GameButtonTable.h"

#include <cstdio>
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/StringLookup.h"

namespace {

// The position is the game button's index, so the order is fixed: "crouch" and "stand" have to
// stay at kButtonCrouch and kButtonStand. A list shorter than kGameButtonCount would compile and
// leave null names at its end.
constexpr const char* kButtonNames[kGameButtonCount] = {
    "fire",
    "movefast",
    "usegeneric",
    "crouch",
    "stand",
    "crsttoggle",
    "mstatusprompt",
    "llean",
    "rlean",
    "nolean",
    "templeanleft",
    "templeanright",
    "up",
    "down",
    "right",
    "left",
    "dynamic",
    "stealth",
    "reload",
    "comply",
    "flashlight",
    "gun1",
    "gun2",
    "ammo1",
    "ammo2",
    "flashbang",
    "csgas",
    "chemlite",
    "semtex",
    "toolkit",
    "handcuffs",
    "optiwand",
    "weaponstatus",
    "cmdmenu",
    "remoteview",
    "remote1",
    "remote2",
    "remote3",
    "remote4",
    "remote5",
    "incviewsize",
    "decviewsize",
    "chat",
    "path",
    "switchreticle",
    "toggledialog",
    "tempcrouch",
    "remotecommand",
    "halfthrow",
    "fullthrow",
    "quitprompt",
    "zoom",
    "dmrespawn",
    "collapsecmdmenu",
    "console",
    "uicommand0",
    "uicommand1",
    "uicommand2",
    "uicommand3",
    "uicommand4",
    "uicommand5",
    "uicommand6",
    "uicommand7",
    "uicommand8",
    "uicommand9",
};

// Not owned: whoever installs a table keeps it alive.
const GameButtonTable* gButtons = nullptr;

} // namespace

IndexKey GameButtonEntryKey(const GameButtonEntry& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

GameButtonTable::GameButtonTable() {
    // Entries are added in index order, which GetEntry relies on when it takes a button index as a
    // position.
    for (int32_t index = 0; index < kGameButtonCount; ++index) {
        auto* entry = new GameButtonEntry;
        entry->index = static_cast<uint32_t>(index);
        // Button 0 is looked up as "btn_fire".
        const std::string key = std::string("btn_") + kButtonNames[index];
        int32_t found = 0;
        const char* text = LookupString(key.c_str(), &found);
        if (found != 0) {
            entry->name.Assign(kButtonNames[index]);
            entry->text.Assign(text);
        } else {
            char name[16];
            std::snprintf(name, sizeof name, "??%d", index);
            entry->name.Assign(name);
        }
        entries_.Add(entry);
    }
}

const GameButtonEntry* GameButtonTable::GetEntry(int32_t index) const {
    if (index < 0 || index >= kGameButtonCount) return nullptr;
    return entries_.EntryAt(index);
}

const GameButtonEntry* GameButtonTable::FindEntry(const char* name) const {
    if (!name || !*name) return nullptr;
    // The search result goes on unchecked, so the null for an unknown name comes from EntryAt.
    return entries_.EntryAt(entries_.Find(name));
}

int32_t GameButtonTable::FindButton(const char* name) const {
    const GameButtonEntry* entry = FindEntry(name);
    return entry ? static_cast<int32_t>(entry->index) : -1;
}

const char* GameButtonTable::BuiltInName(int32_t index) {
    return index >= 0 && index < kGameButtonCount ? kButtonNames[index] : "";
}

void SetGameButtonTable(const GameButtonTable* table) {
    gButtons = table;
}

const GameButtonTable* TheGameButtonTable() {
    return gButtons;
}

const char* GameButtonName(int32_t index) {
    if (!gButtons) return GameButtonTable::BuiltInName(index);
    const GameButtonEntry* entry = gButtons->GetEntry(index);
    return entry ? entry->name.Text() : "";
}

int32_t FindGameButton(const char* name) {
    if (gButtons) return gButtons->FindButton(name);
    if (!name || !*name) return -1;
    // The same search without a table: the built-in names in index order, without regard to case.
    for (int32_t index = 0; index < kGameButtonCount; ++index)
        if (StrEqualNoCase(kButtonNames[index], name)) return index;
    return -1;
}
