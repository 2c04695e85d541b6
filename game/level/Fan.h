#pragma once
// A turning model, such as a ceiling fan: the server switches it between
// stopped, spinning up, running and spinning down and sends only its angular
// speed and acceleration; each client turns its copy every frame, so the
// motion is smooth without the angle being sent. The disco ball is a fan
// that mirrors the spot lights aimed at it as moving patches of light on the
// walls around it and twinkles with sparkle sprites.
#include "game/characters/Actor.h"
#include "game/characters/NetVarArray.h"
#include "game/entity/EntityClass.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

class fan : public actor {
public:
    enum FanState : uint8_t { kStop = 0, kSpinUp = 1, kRun = 2, kSpinDown = 3 };

    fan();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void UpdateRenderObject(float dt) override;

    // The state operations: each sets the state and the three sent angular fields.
    void Stop();
    void SpinUp();
    void Run();
    void SpinDown();

    NetVarU8 mState;
    NetVarFloat mRunAngleVel;
    NetVarFloat mSpinUpTime;
    NetVarFloat mSpinDownTime;

    static inline EntityClass<8> sClass{"fan", 1015, "actor"};

private:
    void Enter(uint8_t state);
};

class discoball : public fan {
public:
    static constexpr int32_t kRefLights = 8;
    static constexpr int32_t kPatches = 10;
    static constexpr int32_t kFacets = 50;
    static constexpr int32_t kSparkles = 4;
    static constexpr uint16_t kNoLight = 0xFFFF;

    discoball();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Chooses the spot lights to mirror, on the server, once every entity exists.
    void PostSpawn() override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;
    // Shots and traces pass through the ball.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                               float& entry, float& exit) override;

    // The patches the detail level allows: 0, 4 or 10.
    static int32_t PatchesForDetail(int32_t detail);
    // The reflected lights the client uses: the sent count, at most 8.
    int32_t RefLightCount() const;

    NetVarU16 mCoronaIndex;
    NetVarU8 mNumRefLights;
    NetVarString mUseLights;
    NetVarFloat mCoronaUpdateTime;
    NetVarU8 mCoronaUpdateIndex;

    NetVarArray<NetVarVector, kRefLights> mRefLightPos;
    NetVarArray<NetVarVector, kRefLights> mRefLightColor;
    NetVarArray<NetVarLight, kPatches> mPatchLights;
    NetVarArray<NetVarVector, kFacets> mFacetDir;
    NetVarArray<NetVarU16, kFacets> mFacetLight;
    NetVarArray<NetVarSprite, kSparkles> mSparkles;

    static inline EntityClass<5> sClass{"discoball", 1023, "fan"};

private:
    bool HasSparkles() const;
    void DarkenPatches();
    void Sparkle();
    void LightPatches();
};
