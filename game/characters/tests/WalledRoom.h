#pragma once
// A square room for crowds of actors: a floor at 0 (raised beyond a step
// line) and four walls from 0 to the room's size on x and z.
#include "game/entity/Trace.h"

class WalledRoom : public WorldCollision {
public:
    explicit WalledRoom(float size, float stepX = 1e8f, float stepHeight = 0.0f)
        : size_(size), stepX_(stepX), stepHeight_(stepHeight) {}

    GSolidHit RayCast(const GVector& start, const GVector& end, float, uint32_t) override {
        GSolidHit hit;
        const float floor = start.x > stepX_ ? stepHeight_ : 0.0f;
        if (start.y >= floor && end.y <= floor) {
            hit.point = {start.x, floor, start.z};
            hit.distanceSquared = (start.y - floor) * (start.y - floor);
        }
        return hit;
    }
    // The nearest wall within the radius.
    int BoxTest(const GVector& c, float radius, float, float, uint32_t, float& d2, GVector& point) override {
        d2 = kTraceNoHit;
        const float gaps[4] = {c.x, size_ - c.x, c.z, size_ - c.z};
        int nearest = -1;
        for (int i = 0; i < 4; ++i)
            if (gaps[i] < radius && (nearest < 0 || gaps[i] < gaps[nearest])) nearest = i;
        if (nearest < 0) return 0;
        d2 = gaps[nearest] * gaps[nearest];
        point = c;
        if (nearest == 0) point.x = 0;
        if (nearest == 1) point.x = size_;
        if (nearest == 2) point.z = 0;
        if (nearest == 3) point.z = size_;
        return 1;
    }

private:
    float size_, stepX_, stepHeight_;
};
