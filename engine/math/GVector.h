#pragma once
// Three-float vector of the engine; y is up, the ground plane is x-z.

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

// Heading as GVector::YawAngle; pitch is positive below the horizontal.
void DirectionToAngles(const GVector& dir, float& outYaw, float& outPitch);
