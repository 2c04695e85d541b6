/*
 * Answers traces and push-outs for the navigation tests by plain geometry over the list of boxes.
 * A trace keeps the nearest entry along its line, while a push-out moves a box-shaped body along
 * the shallowest overlap until nothing touches it. Both read the same boxes but treat doors
 * differently: a trace sees them when its flags ask for it, a push-out passes through them.
 */
#include "FakeNavWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Slab test of a segment against a box: the entry fraction, or -1.
float SegmentEntry(const GVector& s, const GVector& e, const FakeBox& b) {
    const float so[3] = {s.x, s.y, s.z}, eo[3] = {e.x, e.y, e.z};
    const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    // The range starts as the whole segment and each axis narrows it. Along x from 0 to 10, a box
    // from 4 to 6 leaves 0.4 to 0.6, so 0.4 is returned; a start inside the box gives 0.
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i) {
        float d = eo[i] - so[i];
        // A segment parallel to this slab would divide by zero; it either lies within the slab or
        // misses the box.
        if (std::fabs(d) < 1e-9f) {
            if (so[i] < lo[i] || so[i] > hi[i]) return -1.0f;
            continue;
        }
        float a = (lo[i] - so[i]) / d, c = (hi[i] - so[i]) / d;
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return -1.0f;
    }
    return t0;
}

// Overlap of a box (centre, half sizes) with a fake box: the smallest push out, per axis.
bool Overlap(const GVector& c, const GVector& half, const FakeBox& b, GVector& push) {
    const float cc[3] = {c.x, c.y, c.z}, hh[3] = {half.x, half.y, half.z};
    const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
    float best = 1e30f;
    int axis = -1;
    float amount = 0;
    for (int i = 0; i < 3; ++i) {
        // A body from 0 to 2 against a box from 0 to 10 needs 10 toward + or 2 toward -, so -2 is
        // chosen. Faces that merely touch do not overlap, which lets a pushed body come to rest.
        float a = hi[i] - (cc[i] - hh[i]); // push toward +
        float d = (cc[i] + hh[i]) - lo[i]; // push toward -
        if (a <= 0 || d <= 0) return false;
        if (a < best) best = a, axis = i, amount = a;
        if (d < best) best = d, axis = i, amount = -d;
    }
    push = {0, 0, 0};
    (axis == 0 ? push.x : axis == 1 ? push.y : push.z) = amount;
    return true;
}

// Returns 0 if nothing touched, 1 if the body was moved and then found clear, and 2 if the fourth
// round still moved it. Each push takes effect at once, so it may drive the body into another box,
// hence the rounds.
int PushOut(const std::vector<FakeBox>& boxes, GVector position, const GVector& half, GVector& out) {
    bool touched = false;
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (const FakeBox& b : boxes) {
            if (b.door) continue;
            GVector push;
            if (Overlap(position, half, b, push)) {
                position = {position.x + push.x, position.y + push.y, position.z + push.z};
                moved = touched = true;
            }
        }
        if (!moved) {
            out = position;
            return touched ? 1 : 0;
        }
    }
    out = position;
    return 2;
}

} // namespace

NavTraceResult FakeNavWorld::Trace(const GVector& start, const GVector& end, GameEntity*, uint32_t flags) {
    ++traces;
    if (recordFlags) {
        traceFlags.push_back(flags);
        traceLines.push_back({start, end});
    }
    NavTraceResult r;
    // Entry fractions never exceed 1, so the first hit always replaces this.
    float best = 2.0f;
    for (const FakeBox& b : boxes) {
        if (b.door && !(flags & 0x1300000)) continue; // doors are actors
        float t = SegmentEntry(start, end, b);
        if (t < 0 || t >= best) continue;
        best = t;
        GVector d{(end.x - start.x) * t, (end.y - start.y) * t, (end.z - start.z) * t};
        // The distance is squared: a hit halfway along a line of 10 gives 25.
        r.distance = d.x * d.x + d.y * d.y + d.z * d.z;
        r.surface = b.surface;
        r.door = b.door;
    }
    return r;
}

int FakeNavWorld::PushSphereOutOfWorld(const GVector& position, float radius, GVector& out) {
    ++pushes;
    return PushOut(boxes, position, {radius, radius, radius}, out);
}

int FakeNavWorld::PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t,
                                    GVector& out) {
    ++pushes;
    // The body reaches `below` under the position and `above` over it. With 10 and 30 the centre
    // sits 10 higher and the half height is 20; the shift is taken off again afterwards.
    GVector centre{position.x, position.y + (above - below) / 2, position.z};
    GVector moved;
    int r = PushOut(boxes, centre, {radius, (above + below) / 2, radius}, moved);
    out = {moved.x, moved.y - (above - below) / 2, moved.z};
    return r;
}

// Where rooms overlap or share a face, the one added first wins.
NavRoom* FakeNavWorld::FindCellEntityAt(const GVector& p) {
    for (auto& room : rooms)
        if (room->Contains(p)) return room.get();
    return nullptr;
}
