#include "game/entity/CubeCellMapService.h"

#include <cmath>

namespace {

CubeCellMapService* gMap = nullptr;
CubeCellMapMaker gMaker = nullptr;

constexpr float kGridStep = 1.5f;
constexpr float kGridOffset = 0.2f;
constexpr float kUnsetWorld = 1e8f;

int32_t ToGrid(float world) {
    return static_cast<int32_t>(std::round(world / kGridStep));
}

float ToWorld(int32_t grid) {
    return static_cast<float>(grid) * kGridStep + kGridOffset;
}

} // namespace

void GridToWorld(const GridPoint& grid, GVector& out) {
    if (!grid.IsSet()) {
        out = {kUnsetWorld, kUnsetWorld, kUnsetWorld};
        return;
    }
    out = {ToWorld(grid.x), ToWorld(grid.y), ToWorld(grid.z)};
}

void WorldToGrid(const GVector& world, GridPoint& out) {
    // Beyond the grid's range (and not a number) counts as unset rather than overflowing.
    constexpr float kLimit = 1e7f;
    if (world.x == kUnsetWorld ||
        !(std::fabs(world.x) < kLimit && std::fabs(world.y) < kLimit && std::fabs(world.z) < kLimit)) {
        out.Clear();
        return;
    }
    out.x = ToGrid(world.x);
    out.y = ToGrid(world.y);
    out.z = ToGrid(world.z);
}

void SpawnUsage::Add(uint8_t side, uint8_t kind, uint16_t cell, uint32_t cube) {
    if (count_ >= kCapacity) return;
    entries_[count_++] = {side, kind, cell, cube};
}

void SetCubeCellMap(CubeCellMapService* map) {
    gMap = map;
}

CubeCellMapService* TheCubeCellMap() {
    return gMap;
}

void SetCubeCellMapMaker(CubeCellMapMaker maker) {
    gMaker = maker;
}

CubeCellMapService* MakeCubeCellMap() {
    if (!gMap && gMaker) gMap = gMaker();
    return gMap;
}

void FreeCubeCellMap() {
    CubeCellMapService* map = gMap;
    gMap = nullptr;
    delete map;
}
