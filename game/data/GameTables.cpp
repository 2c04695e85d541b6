/*
 * Loads the game's data tables on first request and hands out plain pointers, while ownership
 * stays with GameTables or its registry. A fixed table is described by a row that says where it is
 * kept and which override step follows its load; Get picks the path from that row. Tables in own
 * fields live until they are reset or released, and registry tables are remembered together with
 * the registry's generation, so a change there forces a new lookup. Overrides run once per load,
 * on the call that created the table. The free functions at the end work on the one installed
 * instance and do nothing, or return null, without it.
 */
#include "game/data/GameTables.h"

#include <iterator>
#include <string>

#include "engine/DebugPrint.h"
#include "game/data/PluginRegistry.h"

namespace {

// Decides who owns a table: OwnField rows live in own_, Registry rows in registry_ with a shortcut
// in looked_.
enum class Kept { OwnField, Registry };
enum class Override { None, File, Strings, MenuStrings };

// Rows are picked by the numeric value of GameTable, so a new enumerator needs its row at the same
// position and a higher kGameTableCount. The override file name is read for Override::File rows
// alone. Two rows may share a file, as the two for "Maps.dat" do, because they differ in class.
struct Row {
    const char* className;
    const char* fileName;
    Kept kept;
    Override override;
    const char* overrideFile;
};

// In the order of GameTable.
const Row kRows[kGameTableCount] = {
    {"StringDataTable", "strings.dat", Kept::OwnField, Override::Strings, nullptr},
    {"StringDataTable", "menustrings.dat", Kept::OwnField, Override::MenuStrings, nullptr},
    {"StringDataTable", "config.dat", Kept::OwnField, Override::File, "modconfig.dat"},
    {"DialogDataTable", "Dialog.dat", Kept::OwnField, Override::None, nullptr},
    {"MapDataTable", "Maps.dat", Kept::OwnField, Override::None, nullptr},
    {"MapLoadDataTable", "Maps.dat", Kept::OwnField, Override::None, nullptr},
    {"OfficerDataTable", "Officers.dat", Kept::OwnField, Override::None, nullptr},
    {"CharDataTable", "characters.dat", Kept::OwnField, Override::None, nullptr},
    {"AmmoDataTable", "ammodefs.dat", Kept::Registry, Override::File, "modammodefs.dat"},
    {"GunDataTable", "guns.dat", Kept::Registry, Override::File, "modguns.dat"},
    {"ArmorDataTable", "default", Kept::Registry, Override::None, nullptr},
    {"SkinDataTable", "skins.dat", Kept::Registry, Override::File, "modskins.dat"},
    {"EffectDataTable", "effects.dat", Kept::Registry, Override::File, "modeffects.dat"},
    {"SpriteDataTable", "sprites.dat", Kept::Registry, Override::File, "modsprites.dat"},
    {"CamoDataTable", "camo.dat", Kept::Registry, Override::File, "modcamo.dat"},
    {"MPModelDataTable", "mpmodels.dat", Kept::Registry, Override::File, "modmpmodels.dat"},
};

// Indexed by FileTable, so the order must match that enum.
const char* const kFileTableClasses[] = {"AnimDataTable", "TransDataTable", "ScriptDataTable", "ItemDataTable"};

// Not owned: SetGameTables neither deletes the previous instance nor takes over the new one.
GameTables* gTables = nullptr;

} // namespace

GameTables::GameTables(TableOverrides* overrides) : overrides_(overrides) {}

GameTables::~GameTables() {
    // An instance that has already been replaced must not clear the pointer to its successor.
    if (gTables == this) gTables = nullptr;
}

void GameTables::ApplyOverrides(GameTable which, DataTable& table) {
    if (!overrides_) return;
    const Row& row = kRows[static_cast<int32_t>(which)];
    switch (row.override) {
    case Override::None:
        break;
    case Override::File:
        overrides_->ApplyOverrides(row.overrideFile, table);
        break;
    case Override::Strings:
        // The string overrides need the derived type; if the registered class is another one, the
        // step is skipped.
        if (auto* strings = dynamic_cast<StringDataTable*>(&table)) overrides_->ApplyStringOverrides(*strings);
        break;
    case Override::MenuStrings:
        if (auto* strings = dynamic_cast<StringDataTable*>(&table)) overrides_->ApplyMenuStringOverrides(*strings);
        break;
    }
}

// Creates the table by class name, loads its base file and then lets the overrides change it. If
// the class cannot be created the field stays empty, so the next request tries again.
DataTable* GameTables::LoadOwn(GameTable which) {
    const Row& row = kRows[static_cast<int32_t>(which)];
    std::unique_ptr<DataTable> table(static_cast<DataTable*>(CreatePlugin(kPluginDataTable, row.className, 0)));
    if (!table) return nullptr;
    table->SetFileName(row.fileName);
    table->LoadFile(row.fileName, 1);
    // Kept before the overrides run, so that a lookup made while they run finds it.
    DataTable* loaded = table.get();
    own_[static_cast<int32_t>(which)] = std::move(table);
    ApplyOverrides(which, *loaded);
    return loaded;
}

DataTable* GameTables::Get(GameTable which) {
    const int32_t n = static_cast<int32_t>(which);
    if (n < 0 || n >= kGameTableCount) return nullptr;
    const Row& row = kRows[n];
    if (row.kept == Kept::OwnField) return own_[n] ? own_[n].get() : LoadOwn(which);
    Looked& looked = looked_[n];
    // The stored pointer counts only while the generation is unchanged, since the table may have
    // been released in between. A failed lookup stores null and is therefore repeated next time.
    if (looked.table && looked.generation == registry_.Generation()) return looked.table;
    bool created = false;
    DataTable* table = registry_.Get(row.className, row.fileName, &created);
    if (table && created) ApplyOverrides(which, *table);
    // The generation is read after the load and the overrides, because these can themselves bring
    // further tables into the registry.
    looked = {table, registry_.Generation()};
    return table;
}

DataTable* GameTables::Get(FileTable kind, const char* fileName) {
    const auto n = static_cast<size_t>(kind);
    // The cast to an unsigned type turns a negative kind into a huge number, so this one
    // comparison rejects both ends.
    if (n >= std::size(kFileTableClasses)) return nullptr;
    bool created = false;
    DataTable* table = registry_.Get(kFileTableClasses[n], fileName, &created);
    if (table && created && overrides_) {
        // For a file named "walk.dat" the override file is "modwalk.dat".
        const std::string overrideFile = std::string("mod") + (fileName ? fileName : "");
        overrides_->ApplyOverrides(overrideFile.c_str(), *table);
    }
    return table;
}

StringDataTable* GameTables::GetStringTable() {
    return dynamic_cast<StringDataTable*>(Get(GameTable::Strings));
}

StringDataTable* GameTables::GetMenuStringTable() {
    return dynamic_cast<StringDataTable*>(Get(GameTable::MenuStrings));
}

StringDataTable* GameTables::GetConfigTable() {
    return dynamic_cast<StringDataTable*>(Get(GameTable::Config));
}

// Pointers got earlier from GetStringTable or GetConfigTable dangle after this and must be fetched
// again. The menu strings stay loaded.
void GameTables::ResetStringTables() {
    own_[static_cast<int32_t>(GameTable::Strings)].reset();
    own_[static_cast<int32_t>(GameTable::Config)].reset();
}

void GameTables::ReleaseOwnTable(GameTable which) {
    const int32_t n = static_cast<int32_t>(which);
    // Rows kept in the registry are ignored here; those go through ReleaseDataTable.
    if (n >= 0 && n < kGameTableCount && kRows[n].kept == Kept::OwnField) own_[n].reset();
}

// Unlike Get, this asks without loading anything.
bool GameTables::IsLoaded(GameTable which) const {
    const int32_t n = static_cast<int32_t>(which);
    if (n < 0 || n >= kGameTableCount) return false;
    const Row& row = kRows[n];
    return row.kept == Kept::OwnField ? own_[n] != nullptr : registry_.Contains(row.className, row.fileName);
}

GameTables* TheGameTables() {
    return gTables;
}

void SetGameTables(GameTables* tables) {
    gTables = tables;
}

// Goes straight to the registry, past the override step. A table first made here stays without
// overrides, as Get applies them only when its own call created the table.
DataTable* GetDataTable(const char* className, const char* fileName) {
    return gTables ? gTables->Registry().Get(className, fileName) : nullptr;
}

void ReleaseDataTable(const char* className, const char* fileName) {
    if (gTables) gTables->Registry().Release(className, fileName);
}

void ListDataTables() {
    if (gTables) gTables->Registry().List(&DebugPrintLine);
}
