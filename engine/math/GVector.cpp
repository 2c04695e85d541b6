#include "engine/math/GVector.h"

#include <algorithm>
#include <cmath>

GVector& GVector::Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

GVector& GVector::Assign(const GVector& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

GVector& GVector::Add(const GVector& other, GVector& out) const {
    return out.Set(x + other.x, y + other.y, z + other.z);
}

GVector& GVector::Subtract(const GVector& other, GVector& out) const {
    return out.Set(x - other.x, y - other.y, z - other.z);
}

GVector& GVector::AddInPlace(const GVector& other) {
    return Set(x + other.x, y + other.y, z + other.z);
}

GVector& GVector::AddScalar(float s, GVector& out) const {
    return out.Set(x + s, y + s, z + s);
}

GVector& GVector::Scale(float s, GVector& out) const {
    return out.Set(x * s, y * s, z * s);
}

GVector& GVector::MultiplyComponents(const GVector& other, GVector& out) const {
    return out.Set(x * other.x, y * other.y, z * other.z);
}

float GVector::Dot(const GVector& other) const {
    return x * other.x + y * other.y + z * other.z;
}

GVector& GVector::Cross(GVector& out, const GVector& a, const GVector& b) {
    // Set takes its arguments by value, so out may alias a or b.
    return out.Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float GVector::LengthSquared() const {
    return x * x + y * y + z * z;
}

float GVector::Length() const {
    return std::sqrt(LengthSquared());
}

float GVector::Distance(const GVector& other) const {
    GVector d;
    return Subtract(other, d).Length();
}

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
    return v.x < 0.0f ? kTwoPi - angle : angle;
}

} // namespace

float GVector::YawAngle() const {
    if (std::fabs(y) >= 0.001f) return FlatYaw(Flattened(*this));
    return FlatYaw(*this);
}

void DirectionToAngles(const GVector& dir, float& outYaw, float& outPitch) {
    outYaw = dir.YawAngle();
    float pitch = std::acos(std::clamp(Flattened(dir).Dot(dir), -1.0f, 1.0f));
    outPitch = dir.y > 0.0f ? -pitch : pitch;
}
