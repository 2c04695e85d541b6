#pragma once
// The least character a mission needs until the character classes exist: a
// place, a heading, health, visibility and the controlling client, replicated
// to the clients, and the client-written request and respawn fields. It stands
// on an officer start of the map, one per roster position, and is registered
// under a name of its own so that the real character classes never meet it.
#include <cstdint>

#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

class StandInOfficer : public GameEntity {
public:
    static constexpr const char* kClassName = "StandInOfficer";
    static constexpr int32_t kClassId = 5900;
    // A control record's position farther out than this is refused.
    static constexpr float kWorldLimit = 1.0e6f;

    StandInOfficer();
    ENTITY_CLASS_OPERATIONS(sClass)

    // "Origin", "Angle", "Position" (the roster slot).
    void ParseSpawnKeys(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    // Queues every replicated value, so that the clients get the officer.
    void Init(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;

    GVector GetPos() const override { return mPos.value; }
    void SetPos(const GVector& p) override;
    float GetMass() const override { return mass_; }
    float GetCharHeading() const override { return mCharHeading.value; }

    bool IsCharacter() const override { return true; }
    // The slot travels as mCharID, so the clients' copies know it too.
    int32_t GetRosterSlot() const override { return mCharID.value == 255 ? -1 : mCharID.value; }
    int32_t GetControllingID() const override { return mControllingID.value; }
    void SetControllingID(int32_t id) override;
    bool IsClientControlled() const override { return mIsClientControlled.value != 0; }
    void SetClientControlled(bool on) override;
    void SetMass(float mass) override { mass_ = mass; }
    void SetAIMarksmanship(int32_t value) override { marksmanship_ = value; }
    int16_t GetHealth() const override { return mHealth.Signed(); }
    void SetHealth(int16_t health) override;
    bool IsCharVisible() const override { return mVisible.value != 0; }
    void SetCharVisible(bool visible) override;
    void Evacuate() override;
    uint16_t GetRespawnedCount() const override { return mRespawned.value; }
    GVector GetRespawnPos() const override { return mRespawnPos.value; }
    void SetRespawnPos(const GVector& p) override { mRespawnPos.value = p; }
    void ClientRespawn() override { SetPos(mRespawnPos.value); }
    void SetCharHeading(float heading) override;
    void SetAimHeading(float heading) override { aimHeading_ = heading; }
    bool IsLocalPlayerChar() const override { return localPlayer_; }
    void SetLocalPlayerChar(bool on) override { localPlayer_ = on; }
    void SetClientRequestID(int32_t id) override;
    void SetKillMeNow(uint8_t value) override;
    // Takes the record's position when it is a finite point inside the world limit.
    void ApplyClientUpdate(const uint8_t* record) override;
    // "downed": the character falls (health 0).
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;

    bool IsEvacuated() const { return evacuated_; }
    int32_t Marksmanship() const { return marksmanship_; }
    float AimHeading() const { return aimHeading_; }

    NetVarVector mPos;
    NetVarFloat mCharHeading;
    NetVarU16 mHealth;
    NetVarU8 mVisible;
    NetVarU8 mControllingID;
    NetVarU8 mIsClientControlled;
    NetVarU16 mRespawned;
    NetVarU8 mCharID;
    NetVarVector mRespawnPos;
    // Written by the controlling client.
    NetVarU8 mClientRequestID;
    NetVarU8 mKillMeNow;

    static inline EntityClass<11> sClass{kClassName, kClassId, "GameEntity"};

private:
    float mass_ = 50.0f;
    int32_t marksmanship_ = 0;
    float aimHeading_ = 0.0f;
    bool evacuated_ = false;
    bool localPlayer_ = false;
};
