#pragma once
// A local transform kept with the entity's variables: never sent, no text form.
#include <cstdint>

#include "engine/math/GTransform.h"
#include "game/entity/NetVar.h"

class NetVarTransform : public NetVar {
public:
    explicit NetVarTransform(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { value.SetIdentity(); }

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t*, uint32_t) override { return 0; }
    uint32_t Unpack(const uint8_t*, uint32_t) override { return 0; }
    uint32_t GetTypeCode() const override { return kVarTransform; }

    void SetIdentity() { value.SetIdentity(); }
    void TransformPoints(const GVector* in, GVector* out, int count) const;
    void Scale(float x, float y, float z) { value.Scale(x, y, z); }
    void RotateAxis(const GVector& axis, float angle) { value.RotateAxis(axis, angle); }
    void RotateX(float angle) { value.RotateX(angle); }
    void RotateY(float angle) { value.RotateY(angle); }
    void RotateZ(float angle) { value.RotateZ(angle); }
    void Translate(float dx, float dy, float dz) { value.Translate(dx, dy, dz); }
    // About Z, then Y, then X; a step whose angle is exactly 0 is skipped.
    void Rotate(const GVector& angles);

    GTransform value;
};
