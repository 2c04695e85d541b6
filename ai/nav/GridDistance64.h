#pragma once
// Squared grid distances in 64 bits, so no coordinate difference a map can
// hold wraps them; compared with limits squared in 64 bits as well.
#include <cmath>
#include <cstdint>

#include "ai/nav/GridPoint.h"

// dx² + dy² + dz².
inline int64_t PlainDistanceSq64(const GridPoint& a, const GridPoint& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, dz = int64_t(b.z) - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// The path distance: dx² + dz² within 36 in height, else dx² + 10·dy² + dz².
inline int64_t PathDistanceSq64(const GridPoint& a, const GridPoint& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, dz = int64_t(b.z) - a.z;
    const int64_t flat = dx * dx + dz * dz;
    return (dy <= 36 && dy >= -36) ? flat : flat + 10 * dy * dy;
}

inline int64_t HorizontalDistanceSq64(const GridPoint& a, const GridPoint& b) {
    const int64_t dx = int64_t(b.x) - a.x, dz = int64_t(b.z) - a.z;
    return dx * dx + dz * dz;
}

inline int64_t Squared64(int64_t v) { return v * v; }

// The square root truncated toward zero; 0 for a negative value.
inline int64_t TruncatedRoot64(int64_t squared) {
    if (squared <= 0) return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(double(squared)));
    while (r * r > squared) --r;
    while ((r + 1) * (r + 1) <= squared) ++r;
    return r;
}
