#pragma once
// The decals a character leaves on this machine (wet footprints, the blood of
// a character placed hurt): effects that the level's effects start. Until a
// spawner is installed only the last one is kept.
#include <cstdint>

#include "engine/math/GVector.h"

using CharDecalSpawner = void (*)(const char* effect, const GVector& position, const GVector& direction,
                                  const char* parameters);

// Null uninstalls.
void SetCharDecalSpawner(CharDecalSpawner spawner);
void LeaveCharDecal(const char* effect, const GVector& position, const GVector& direction, const char* parameters);

struct CharDecalRecord {
    char effect[64] = {};
    GVector position{0, 0, 0};
    int32_t count = 0;
};
// The decals left in this process, for the tests and the debug dump.
const CharDecalRecord& LastCharDecal();
void ResetCharDecals();
