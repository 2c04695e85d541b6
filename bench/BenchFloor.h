#pragma once
// The world of the benchmarks that need only ground under their actors.
#include "game/entity/Trace.h"

// A floor at 0 everywhere, and nothing else.
class BenchFloor : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float, uint32_t) override {
        GSolidHit hit;
        if (start.y >= 0 && end.y <= 0) {
            hit.point = {start.x, 0, start.z};
            hit.distanceSquared = start.y * start.y;
        }
        return hit;
    }
};
