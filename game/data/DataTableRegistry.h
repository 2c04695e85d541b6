#pragma once
// The loaded data tables, one per (class name, file name), both compared
// without regard to case. A table is made through the plugin registry on its
// first request and read from its file as required.
#include <cstdint>

#include "engine/SortedIndex.h"
#include "game/data/DataTable.h"
#include "game/data/PluginRegistry.h"

IndexKey DataTableKey(const DataTable& table);

class DataTableRegistry {
public:
    DataTableRegistry() = default;
    DataTableRegistry(const DataTableRegistry&) = delete;
    DataTableRegistry& operator=(const DataTableRegistry&) = delete;

    // The loaded table of the pair; absent: a new table of the class gets the
    // file name, loads the file (required) and is kept. *created tells which.
    // Null only when the class is not registered as a data table.
    DataTable* Get(const char* className, const char* fileName, bool* created = nullptr);
    DataTable* Find(const char* className, const char* fileName) const;
    bool Contains(const char* className, const char* fileName) const;
    // Destroys the table and empties its slot, which is not reused; absent: nothing.
    void Release(const char* className, const char* fileName);
    // Destroys every table (a game has stopped).
    void Clear();
    // "Loaded game data tables:" and a line per table, when any are loaded.
    void List(PluginTextSink print) const;

    // Changes whenever a table is destroyed, so that a table kept by a caller
    // can be checked without another lookup.
    uint32_t Generation() const { return generation_; }

    // Slots, released ones included.
    int32_t SlotCount() const { return tables_.Count(); }
    const SortedIndex& Index() const { return tables_; }

private:
    EntryIndex<DataTable, &DataTableKey> tables_;
    uint32_t generation_ = 0;
};
