#pragma once
// What the mission loading screen shows and plays for each map and entry
// point ("MapLoadData" of "Maps.dat"), keyed by (map name, entry number).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

struct MapLoadEntry : TrackedObject {
    Str mapName;
    int32_t entryNumber = 0;
    Str careerMusic;
    Str music;
    ResourceHandle establishingPicture = 0; // sprite
    Str establishingTextKey;
    std::vector<ResourceHandle> slides; // sprites, not owned
    int32_t tutorial = 0;

    bool Parse(const char* line, const char*& reason);
};

IndexKey MapLoadEntryKey(const MapLoadEntry& entry);

class MapLoadDataTable : public KeyedDataTable<MapLoadEntry, &MapLoadEntryKey> {
public:
    static constexpr const char* kClassName = "MapLoadDataTable";
    static constexpr uint32_t kClassId = 1031;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // Takes a row read elsewhere (a drop-in mission's); a known key replaces
    // the row stored under it. Returns the index, -1 when the table is full.
    int32_t AddRow(std::unique_ptr<MapLoadEntry> row) { return Store(std::move(row)); }

    // 0 when absent.
    int32_t FindIndex(const char* mapName, int32_t entryNumber) const;
    // The entries (map, 0), (map, 1), ... up to the first missing number.
    int32_t CountEntries(const char* mapName) const;

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's table of "Maps.dat"; null without game tables.
MapLoadDataTable* GetMapLoadTable();
MapLoadEntry* GetMapLoadData(const char* mapName, int32_t entryNumber, int32_t* outIndex = nullptr);
