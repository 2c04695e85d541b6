#pragma once
// What the client-side effect classes share: their clock, small vector
// arithmetic, the sprite kinds that are placed by transform, and the one
// trace they all make (the world with content mask 0x88, and actors).
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/Trace.h"

struct SpriteData;

namespace fx {

inline constexpr uint32_t kTraceFlags = 0x210088;

inline GVector Add(const GVector& a, const GVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline GVector Sub(const GVector& a, const GVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline GVector Mul(const GVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline GVector Lerp(const GVector& a, const GVector& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
// v - 2 (v.n) n.
inline GVector Reflect(const GVector& v, const GVector& n) {
    return Sub(v, Mul(n, 2.0f * v.Dot(n)));
}

// The game time in seconds.
float Now();
// Into -2 pi .. 2 pi by whole turns.
float Wrap(float angle);
// xform, volume, volume_c2 and volume_c3 sprites take a transform, the others a position.
bool IsOriented(const SpriteData* row);
// True for a hit on the world with no entity: a wall, floor or ceiling.
bool HitsWorld(const GVector& from, const GVector& to, TraceResult& out);

} // namespace fx
