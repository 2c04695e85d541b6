#pragma once
// The data tables of the running game and the getters that load them on
// first use: three string tables and five more kept in own fields, the rest in
// the registry. After a table's first load its getter hands it to the mod
// manager, which reads the active mods' override files into it.
#include <cstdint>
#include <memory>

#include "game/data/DataTableRegistry.h"
#include "game/data/StringDataTable.h"

// The mod manager's side of the getters.
class TableOverrides {
public:
    virtual ~TableOverrides() = default;
    // Parses each active mod's file of that name into the table, not required.
    virtual void ApplyOverrides(const char* fileName, DataTable& table) = 0;
    // "modstrings.dat", then the drop-in missions' texts.
    virtual void ApplyStringOverrides(StringDataTable& table) = 0;
    // "modmenustrings.dat", then the drop-in missions' texts.
    virtual void ApplyMenuStringOverrides(StringDataTable& table) = 0;
};

// The tables of fixed file name.
enum class GameTable : int32_t {
    Strings,
    MenuStrings,
    Config,
    Dialog,
    Maps,
    MapLoad,
    Officers,
    Characters,
    Ammo,
    Guns,
    Armor,
    Skins,
    Effects,
    Sprites,
    Camo,
    MPModels,
};
inline constexpr int32_t kGameTableCount = 16;

// The tables of which there is one per file; each reads "mod" + its file name.
enum class FileTable : int32_t { Anim, Trans, Script, Item };

class GameTables {
public:
    // Without overrides (no mod manager yet) freshly loaded tables keep their base files only.
    explicit GameTables(TableOverrides* overrides = nullptr);
    ~GameTables();
    GameTables(const GameTables&) = delete;
    GameTables& operator=(const GameTables&) = delete;

    void SetOverrides(TableOverrides* overrides) { overrides_ = overrides; }

    DataTable* Get(GameTable which);
    DataTable* Get(FileTable kind, const char* fileName);
    StringDataTable* GetStringTable();
    StringDataTable* GetMenuStringTable();
    StringDataTable* GetConfigTable();

    // Drops "strings.dat" and "config.dat", so the next use reads them again
    // with the mods then active.
    void ResetStringTables();
    // Destroys one table kept in an own field (the dialog table when a game stops).
    void ReleaseOwnTable(GameTable which);
    // The table is loaded now (an own field holds it, or the registry has it).
    bool IsLoaded(GameTable which) const;

    DataTableRegistry& Registry() { return registry_; }

private:
    DataTable* LoadOwn(GameTable which);
    void ApplyOverrides(GameTable which, DataTable& table);

    DataTableRegistry registry_;
    std::unique_ptr<DataTable> own_[kGameTableCount];
    // The registry's tables as last looked up; the hot paths (a shot reads the
    // ammunition and armour tables) then skip the lookup by name.
    struct Looked {
        DataTable* table = nullptr;
        uint32_t generation = 0;
    };
    Looked looked_[kGameTableCount];
    TableOverrides* overrides_;
};

// The tables of the running game, installed by the application; null before.
GameTables* TheGameTables();
void SetGameTables(GameTables* tables);

// The registry of the running game: the loaded table of the pair, made and
// loaded on first use (no override files). Null without installed tables or
// for a class that is not registered.
DataTable* GetDataTable(const char* className, const char* fileName);
void ReleaseDataTable(const char* className, const char* fileName);
// Writes the list to the debug print.
void ListDataTables();
