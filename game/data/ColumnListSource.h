#pragma once
// The list a column list shows: the online lobby client's current list. The
// lobby client implements it.
#include <cstdint>

struct ColumnListEntry {
    const char* name = "";
    int32_t number = 0;
    const char* description = "";
    uint32_t flag = 0; // set: drawn in the flagged font, with the status icon
};

class ColumnListSource {
public:
    virtual ~ColumnListSource() = default;
    virtual int32_t GetEntryCount() const = 0;
    virtual ColumnListEntry GetEntry(int32_t index) const = 0;
    // Sorts by name and then by the key ("name", "desc", "clients", "status"),
    // keeping the entry at selected selected; returns its new index.
    virtual int32_t SortBy(const char* key, int32_t selected) = 0;
};
