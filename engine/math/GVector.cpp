/*
 * Normalizes vectors and turns directions into yaw and pitch by taking arc cosines against +z and
 * against the flattened direction.
 */
#include "engine/math/GVector.h"

#include <algorithm>
#include <cmath>

float GVector::Normalize() {
    float length = Length();
    if (length == 0.0f) return 0.0f;
    float inv = 1.0f / length;
    Set(x * inv, y * inv, z * inv);
    return length;
}

namespace {

GVector Flattened(const GVector& v) {
    GVector h{v.x, 0.0f, v.z};
    h.Normalize();
    return h;
}

float FlatYaw(const GVector& v) {
    float angle = std::acos(std::clamp(v.z, -1.0f, 1.0f));
    // acos covers only half a turn, so a negative x selects the other half: (-1, 0, 0) gives three
    // quarters of a turn.
    return v.x < 0.0f ? kTwoPi - angle : angle;
}

} // namespace

float GVector::YawAngle() const {
    if (std::fabs(y) >= 0.001f) return FlatYaw(Flattened(*this));
    return FlatYaw(*this);
}

void DirectionToAngles(const GVector& dir, float& outYaw, float& outPitch) {
    outYaw = dir.YawAngle();
    // The dot product is the cosine of the pitch only when dir has unit length.
    float pitch = std::acos(std::clamp(Flattened(dir).Dot(dir), -1.0f, 1.0f));
    outPitch = dir.y > 0.0f ? -pitch : pitch;
}
