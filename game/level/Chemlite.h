#pragma once
// The light stick: a thrown object with a point light of its own colour and
// range. It lights at its first bounce that makes a sound (or at once when
// its keys say so), glows for a set time or for ever, goes dark for one
// server step so that every client puts its light out, and is removed. The
// server decides; each client draws the light itself.
#include <cstdint>

#include "game/entity/NetVarLight.h"
#include "game/level/Throwable.h"

inline constexpr int32_t kChemliteClassId = 3111;
// The glow time of a stick that glows for ever.
inline constexpr float kEndlessGlow = 1e8f;

class chemlite : public throwable {
public:
    chemlite();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    void PlayBounceSound() override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;

    NetVarLight mLight;
    NetVarU8 mLightOn;
    NetVarVector mColor;
    NetVarFloat mRange;
    // Seconds of glow left; kEndlessGlow for ever, -1 once spent.
    NetVarFloat mDuration;

    static inline EntityClass<5> sClass{"chemlite", kChemliteClassId, "throwable"};
};
