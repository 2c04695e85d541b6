#pragma once
// The playable maps ("Maps" of "Maps.dat"): time of day, the officers'
// default loadouts, medal flags, whether the map is offered, its description
// and preview picture.
#include <cstdint>
#include <memory>
#include <utility>

#include "game/data/DataTable.h"
#include "game/data/Str.h"

inline constexpr int32_t kMapLoadouts = 5; // the player, Red1, Red2, Blue1, Blue2
inline constexpr int32_t kMapMedals = 4;

struct OfficerItem {
    Str rifle; // "M4", "MP5", "MP5S" or a name beginning with "BEN"
    int32_t flashbangs = 0;
    int32_t gasGrenades = 0;
    int32_t c2Charges = 0;
};

struct MapData : TrackedObject {
    Str name;
    OfficerItem loadouts[kMapLoadouts];
    int32_t medals[kMapMedals] = {};
    int32_t playable = 0;
    Str description;
    Str previewPicture;    // a name without "." gets ".bmp"
    int32_t timeframe = 0; // 1 day, else night

    bool Parse(const char* line, const char*& reason);
    // "(" rifle, flashbangs, gas, C2 ")"; null on success, else the reason.
    static const char* ParseOfficerItem(const char* word, OfficerItem& item);
    // "(" four numbers ")"; a flag is 1 when its number is above 0.
    const char* ParseMedals(const char* word);
};

IndexKey MapDataKey(const MapData& entry);

class MapDataTable : public KeyedDataTable<MapData, &MapDataKey> {
public:
    static constexpr const char* kClassName = "MapDataTable";
    static constexpr uint32_t kClassId = 1030;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // Takes a row read elsewhere (a drop-in mission's); a known key replaces
    // the row stored under it. Returns the index, -1 when the table is full.
    int32_t AddRow(std::unique_ptr<MapData> row) { return Store(std::move(row)); }

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's "Maps.dat"; null without game tables.
MapDataTable* GetMapTable();
MapData* GetMapData(const char* name, int32_t* outIndex = nullptr);
MapData* GetMapDataByIndex(int32_t index);
