#pragma once
// For one kind of character, the skeletal animations that go with each item
// it can hold ("InventoryItems" of the character's "<name>_data.dat").
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

inline constexpr int32_t kItemAnimCount = 12;

struct ItemData : TrackedObject {
    Str name;
    Str animNames[kItemAnimCount];
    ResourceHandle animHandles[kItemAnimCount] = {};

    bool Parse(const char* line);
};

IndexKey ItemDataKey(const ItemData& entry);

class ItemDataTable : public KeyedDataTable<ItemData, &ItemDataKey> {
public:
    static constexpr const char* kClassName = "ItemDataTable";
    static constexpr uint32_t kClassId = 1006;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // What the inventory requires before it builds its items: entry 0 is "None".
    bool BeginsWithNone() const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's table of that character data file; null without game tables.
ItemDataTable* GetItemDataTable(const char* fileName);
