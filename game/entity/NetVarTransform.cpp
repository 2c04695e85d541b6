/*
 * Keeps a transform as a variable: saves and loads its elements in row order, applies it to points
 * and turns it in place.
 */
#include "game/entity/NetVarTransform.h"

#include "game/entity/StreamIO.h"

bool NetVarTransform::Load(GStream& stream) {
    bool ok = true;
    for (auto& row : value.m)
        for (float& v : row)
            ok = ReadF32(stream, v);
    return ok;
}

bool NetVarTransform::Save(GStream& stream) {
    bool ok = true;
    for (const auto& row : value.m)
        for (float v : row)
            ok = WriteF32(stream, v);
    return ok;
}

void NetVarTransform::TransformPoints(const GVector* in, GVector* out, int count) const {
    value.TransformPoints(out, in, count, static_cast<int>(sizeof(GVector)));
}

void NetVarTransform::Rotate(const GVector& angles) {
    // Turns add to the current value, in Z, Y, X order; since rotations do not commute, reordering
    // them would change the result.
    if (angles.z != 0.0f) value.RotateZ(angles.z);
    if (angles.y != 0.0f) value.RotateY(angles.y);
    if (angles.x != 0.0f) value.RotateX(angles.x);
}
