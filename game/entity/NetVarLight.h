#pragma once
// A light variable: a light of the current scene that the entity drives,
// either one it made itself (dynamic, deleted with it) or one of the scene's
// own (left in the scene).
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"

class GLight;

class NetVarLight : public NetVar {
public:
    explicit NetVarLight(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}
    ~NetVarLight() override;

    uint32_t GetTypeCode() const override { return kVarLight; }
    bool Load(GStream&) override { return true; }
    bool Save(GStream&) override { return true; }
    int ToText(char* buffer, size_t size) override;

    // Makes a dynamic light on first use; changes only a dynamic light.
    void Set(const GVector& origin, const GVector& colour, float range, const GVector& direction);
    // The scene's light of that number (from 1), when the variable holds none.
    void AttachSceneLight(int32_t number);
    // Binds a light that the scene owns, when the variable holds none.
    void AttachLight(GLight* light) {
        if (!light_) light_ = light;
    }
    void SetOrigin(const GVector& position);
    // Turns a light so that it points from its position at the point (nothing within 0.001 of its aim).
    void AimAt(const GVector& point);
    void SetEnabled(int on);
    void SetFlagBit2();
    void GetOrigin(GVector& out) const;
    void GetColor(GVector& out) const;
    // A spot light's aim; (0, 0, 0) otherwise.
    void GetSpotVector(GVector& out) const;
    float GetFalloff() const;
    bool IsSpot() const;

    GLight* Light() const { return light_; }

private:
    GLight* light_ = nullptr;
    bool owned_ = false;
};
