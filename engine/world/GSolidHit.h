#pragma once
// The answer of a ray query against a solid; game code copies it into its trace result.
#include <cstdint>

#include "engine/math/GVector.h"

struct GSolidHit {
    GVector point{0, 0, 0};       // where the segment enters the solid leaf
    uint32_t startSolid = 0;      // 1 when the segment starts inside a solid leaf
    float distanceSquared = 1e8f; // from the segment start; 1e8 = no hit
    uint32_t contents = 0;        // the query mask on entry, the leaf's contents word on a hit
    uint32_t surfaceType = 0;     // contents >> 12
    GVector normal{0, 0, 0};      // faces the segment start; zero when start-solid

    bool IsHit() const { return distanceSquared < 1e8f; }
};
static_assert(sizeof(GSolidHit) == 40);
