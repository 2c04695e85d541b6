/*
 * Keeps loaded data tables for sharing, each identified by its class name and file name together.
 * Get returns a table already held, or creates one through the plugin factory, loads it and adds
 * it. Release and Clear drop tables and raise generation_.
 */
#include "game/data/DataTableRegistry.h"

#include <cstdio>
#include <memory>

IndexKey DataTableKey(const DataTable& table) {
    return IndexKey{table.GetClassName(), table.GetFileName(), 0};
}

DataTable* DataTableRegistry::Find(const char* className, const char* fileName) const {
    const int32_t i = tables_.Find(IndexKey{className ? className : "", fileName ? fileName : "", 0});
    return i < 0 ? nullptr : tables_.EntryAt(i);
}

bool DataTableRegistry::Contains(const char* className, const char* fileName) const {
    return Find(className, fileName) != nullptr;
}

DataTable* DataTableRegistry::Get(const char* className, const char* fileName, bool* created) {
    if (created) *created = false;
    if (DataTable* table = Find(className, fileName)) return table;
    std::unique_ptr<DataTable> table(static_cast<DataTable*>(CreatePlugin(kPluginDataTable, className, 0)));
    if (!table) return nullptr;
    table->SetFileName(fileName);
    // Loaded before it is added, so Find does not see a table that is still loading. The
    // unique_ptr owns it until Add succeeds, so a refused table is destroyed on return.
    table->LoadFile(fileName, 1);
    if (tables_.Add(table.get()) < 0) return nullptr;
    if (created) *created = true;
    return table.release();
}

void DataTableRegistry::Release(const char* className, const char* fileName) {
    const int32_t i = tables_.Find(IndexKey{className ? className : "", fileName ? fileName : "", 0});
    if (i < 0) return;
    tables_.Release(i);
    // A request for a table that is not held returns earlier and leaves the count alone.
    ++generation_;
}

void DataTableRegistry::Clear() {
    tables_.Clear();
    ++generation_;
}

void DataTableRegistry::List(PluginTextSink print) const {
    if (!print || tables_.Count() == 0) return;
    print("Loaded game data tables:");
    char line[600];
    for (int32_t i = 0; i < tables_.Count(); ++i) {
        const DataTable* table = tables_.EntryAt(i);
        if (!table) continue;
        std::snprintf(line, sizeof line, "    %s %s", table->GetClassName(), table->GetFileName());
        print(line);
    }
}
