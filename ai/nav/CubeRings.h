#pragma once
// The order of the cube ring walk: ring r around a base cube from (r, 0)
// anticlockwise, and its offsets for the rings the walks use, worked out at
// compile time.
#include <cstdint>

namespace cuberings {

// Ring r from (r, 0) anticlockwise: (r, 0) .. (r, r) .. (-r, r) .. (-r, -r) .. (r, -r) .. (r, -1).
constexpr void RingOffsetOf(int r, int entry, int& dx, int& dz) {
    if (r == 0) {
        dx = dz = 0;
        return;
    }
    int e = entry;
    if (e <= r) {
        dx = r;
        dz = e;
        return;
    }
    e -= r;
    if (e <= 2 * r) {
        dx = r - e;
        dz = r;
        return;
    }
    e -= 2 * r;
    if (e <= 2 * r) {
        dx = -r;
        dz = r - e;
        return;
    }
    e -= 2 * r;
    if (e <= 2 * r) {
        dx = -r + e;
        dz = -r;
        return;
    }
    e -= 2 * r;
    dx = r;
    dz = -r + e;
}

constexpr int RingSize(int r) {
    return r == 0 ? 1 : 8 * r;
}

// Rings 0..7 in a table.
constexpr int kTableRings = 8;
constexpr int RingStart(int r) {
    return r == 0 ? 0 : 1 + 4 * r * (r - 1);
}
struct RingTable {
    int8_t dx[RingStart(kTableRings)] = {}, dz[RingStart(kTableRings)] = {};
    constexpr RingTable() {
        for (int r = 0; r < kTableRings; ++r)
            for (int e = 0; e < RingSize(r); ++e) {
                int x = 0, z = 0;
                RingOffsetOf(r, e, x, z);
                dx[RingStart(r) + e] = static_cast<int8_t>(x);
                dz[RingStart(r) + e] = static_cast<int8_t>(z);
            }
    }
};
inline constexpr RingTable kRings;

} // namespace cuberings
