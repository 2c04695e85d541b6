#pragma once
// Three-float vector of the engine; y is up, the ground plane is x-z.
#include <cmath>

// Marks an unset coordinate, bound or transform throughout the engine.
inline constexpr float kUnset = 1e8f;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// Plain value: no constructor work, copied by value. Members that take an `out`
// write the caller's vector and return it; `out` may be this or an argument.
struct GVector {
    float x, y, z;

    GVector& Set(float nx, float ny, float nz);
    GVector& Assign(const GVector& other);
    GVector& Add(const GVector& other, GVector& out) const;
    GVector& Subtract(const GVector& other, GVector& out) const;
    GVector& AddInPlace(const GVector& other);
    GVector& AddScalar(float s, GVector& out) const;
    GVector& Scale(float s, GVector& out) const;
    // (x * other.x, y * other.y, z * other.z).
    GVector& MultiplyComponents(const GVector& other, GVector& out) const;
    float Dot(const GVector& other) const;
    static GVector& Cross(GVector& out, const GVector& a, const GVector& b);
    float LengthSquared() const;
    float Length() const;
    float Distance(const GVector& other) const;
    // Returns the length measured before; a zero vector is left as it is.
    float Normalize();
    // Heading in [0, 2 pi), from +z towards +x.
    float YawAngle() const;
};
static_assert(sizeof(GVector) == 12);

// The small operations are defined here: traces, shots and the AI call them in
// their inner loops.
inline GVector& GVector::Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

inline GVector& GVector::Assign(const GVector& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

inline GVector& GVector::Add(const GVector& other, GVector& out) const {
    return out.Set(x + other.x, y + other.y, z + other.z);
}

inline GVector& GVector::Subtract(const GVector& other, GVector& out) const {
    return out.Set(x - other.x, y - other.y, z - other.z);
}

inline GVector& GVector::AddInPlace(const GVector& other) {
    return Set(x + other.x, y + other.y, z + other.z);
}

inline GVector& GVector::AddScalar(float s, GVector& out) const {
    return out.Set(x + s, y + s, z + s);
}

inline GVector& GVector::Scale(float s, GVector& out) const {
    return out.Set(x * s, y * s, z * s);
}

inline GVector& GVector::MultiplyComponents(const GVector& other, GVector& out) const {
    return out.Set(x * other.x, y * other.y, z * other.z);
}

inline float GVector::Dot(const GVector& other) const {
    return x * other.x + y * other.y + z * other.z;
}

inline GVector& GVector::Cross(GVector& out, const GVector& a, const GVector& b) {
    // Set takes its arguments by value, so out may alias a or b.
    return out.Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float GVector::LengthSquared() const {
    return x * x + y * y + z * z;
}

inline float GVector::Length() const {
    return std::sqrt(LengthSquared());
}

inline float GVector::Distance(const GVector& other) const {
    GVector d;
    return Subtract(other, d).Length();
}

// Heading as GVector::YawAngle; pitch is positive below the horizontal.
void DirectionToAngles(const GVector& dir, float& outYaw, float& outPitch);
