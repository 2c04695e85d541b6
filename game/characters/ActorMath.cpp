/*
 * Wraps angles and turns vectors in place: WrapAngle takes a single remainder for angles beyond
 * one full turn, and both rotations copy the two components first, since each new value needs both
 * old ones.
 */
#include "game/characters/ActorMath.h"

#include <cmath>

float WrapAngle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    if (angle >= -kFullTurn && angle <= kFullTurn) return angle;
    // One remainder instead of stepping: a huge angle would take forever.
    return std::fmod(angle, kFullTurn);
}

void RotateVectorX(GVector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float y = v.y, z = v.z;
    v.y = c * y - s * z;
    v.z = c * z + s * y;
}

void RotateVectorY(GVector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v.x, z = v.z;
    v.x = c * x + s * z;
    v.z = c * z - s * x;
}
