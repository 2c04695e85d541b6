#include "game/entity/CubeCellMapService.h"

namespace {

CubeCellMapService* gMap = nullptr;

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
