/*
 * Holds the installed navigation map and its maker, and fills the fixed-size list of used spawn
 * places.
 */
#include "game/entity/CubeCellMapService.h"

namespace {

CubeCellMapService* gMap = nullptr;
CubeCellMapMaker gMaker = nullptr;

} // namespace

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
    // Cleared before the delete, so code run by the destructor finds no map rather than a
    // half-destroyed one.
    gMap = nullptr;
    delete map;
}
