#pragma once
// The navigation database as the games, the placement and the application
// reach it. The navigation layer installs its map while one is made; without
// it there is no map (TheCubeCellMap() is null) and callers skip what needs one.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/GridPoint.h"

inline constexpr uint16_t kNoCubeCell = 65535;

struct SpawnUsageEntry {
    uint8_t side = 0;
    uint8_t kind = 0;
    uint16_t cell = kNoCubeCell;
    uint32_t cube = 0xFFFFFFFFu;
};

// The places already used by the placement, at most 99.
class SpawnUsage {
public:
    static constexpr int kCapacity = 99;
    // Nothing once full.
    void Add(uint8_t side, uint8_t kind, uint16_t cell, uint32_t cube);
    // An entry holds both.
    bool Contains(uint16_t cell, uint32_t cube) const;
    int Count() const { return count_; }
    const SpawnUsageEntry& At(int i) const { return entries_[i]; }

private:
    SpawnUsageEntry entries_[kCapacity];
    int count_ = 0;
};

class CubeCellMapService {
public:
    virtual ~CubeCellMapService() = default;
    // Loads or refreshes the current scene's navigation data from the map's ".ccm" file.
    virtual bool Load(int32_t flags) = 0;
    // The first cell one of whose cell entities has the name; 65535 when none.
    virtual uint16_t FindCellByName(const char* name) = 0;
    virtual int32_t CellCount() = 0;
    // The size value of the cell record; 65535 gives cell 0.
    virtual int32_t CellSize(uint16_t cell) = 0;
    // The cell and cube of a grid point; 65535 and -1 when unset or outside.
    virtual void LocatePoint(const GridPoint& point, uint16_t& outCell, uint32_t& outCube) = 0;
    // Picks the two teams' respawn bases and keeps them.
    virtual void PickBaseCells(uint16_t& outCellA, uint16_t& outCellB) = 0;
    // The kept bases (65535: none), which the placement may overwrite.
    virtual uint16_t GetBaseCell(int32_t team) = 0;
    virtual void SetBaseCell(int32_t team, uint16_t cell) = 0;
    // A cell for the side weighted by size and by the places used (same side 1, other side 100),
    // then a point in it; at most 3 more tries when the point lies in no cell.
    virtual void PickSpawnCell(int32_t side, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint, float& outYaw,
                               uint16_t& inOutCell, uint32_t& outCube, int32_t* retries) = 0;
    // A usable start point inside that cell on a cube the usage list does not hold.
    virtual void PickSpawnPoint(uint16_t cell, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint,
                                float& outYaw, uint32_t& outCube) = 0;
};

// Null uninstalls.
void SetCubeCellMap(CubeCellMapService* map);
// Null while no navigation database is made.
CubeCellMapService* TheCubeCellMap();

// The navigation layer installs its maker at start: a new database with its
// flags cleared and both kept base cells 65535. Without one none can be made.
using CubeCellMapMaker = CubeCellMapService* (*)();
void SetCubeCellMapMaker(CubeCellMapMaker maker);
// The installed database, made and installed first when there is none; null without a maker.
CubeCellMapService* MakeCubeCellMap();
// Uninstalls the database and deletes it; nothing without one.
void FreeCubeCellMap();
