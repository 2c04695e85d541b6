#pragma once
// 3x4 affine transform: rows 0-2 the rotation (and scale), row 3 the translation.
// Points are row vectors: p maps to p·R + t, so row i of R is the image of axis i.
// Every modifier acts on all four rows, applying its step after the existing transform.
#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"

struct GTransform {
    float m[4][3];

    void SetIdentity();
    // Bit for bit against the identity table.
    bool IsIdentity() const;
    // Element 0 holding exactly the unset mark makes the whole transform unset.
    bool IsUnset() const { return m[0][0] == kUnset; }
    void SetUnset();

    void Translate(float dx, float dy, float dz);
    void Scale(float sx, float sy, float sz);
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // About a unit axis through the origin.
    void RotateAxis(const GVector& axis, float angle);
    // this = this · other: apply this, then other.
    void Multiply(const GTransform& other);
    // this = other · this: apply other, then the old this.
    void PreMultiply(const GTransform& other);
    GVector& GetTranslation(GVector& out) const;
    // Works in doubles. A singular transform is left unchanged and false returned.
    bool Invert();

    // No test of the unset mark; out may be the point itself.
    GVector& TransformPoint(GVector& out, const GVector& point) const;
    // Input points lie strideBytes apart (positions inside larger records); output is packed.
    // Nothing is written when this is unset.
    void TransformPoints(GVector* out, const void* in, int count, int strideBytes) const;
};
static_assert(sizeof(GTransform) == 48);

inline constexpr GTransform kIdentityTransform = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// The transform that mirrors points across the plane: p - 2(n·p + d)·n.
void BuildReflectionTransform(const GPlane& plane, GTransform& out);
