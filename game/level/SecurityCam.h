#pragma once
// A camera head a map places. The server sweeps its view between the points
// of a three by three grid around its rest direction (or along a chain of
// Target points), notices characters within 30 degrees of the view, follows
// one, searches where it was lost and sweeps again. Clients turn the head's
// movable solid, play the servo while it moves, draw a corona at the lamp
// and, at high detail on hardware, a spot of light where the camera looks.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarSprite.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"

// mState of the camera.
inline constexpr uint8_t kCamTracking = 0;
inline constexpr uint8_t kCamLost = 1;
inline constexpr uint8_t kCamHunting = 2;
inline constexpr uint8_t kCamSweeping = 3;
inline constexpr uint8_t kCamOff = 4;
inline constexpr uint8_t kCamDead = 5;

// mFlags of the camera ("spawnflags").
inline constexpr uint16_t kCamNoLight = 1;
inline constexpr uint16_t kCamBlind = 2;
inline constexpr uint16_t kCamFixedSweep = 4;
inline constexpr uint16_t kCamSilent = 8;
inline constexpr uint16_t kCamStartsOff = 16;

// Bits TestPoint answers.
inline constexpr int kCamInView = 1;
inline constexpr int kCamOnTarget = 2;
inline constexpr int kCamBlocked = 4;

class securitycam : public actor {
public:
    securitycam();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void Triggered() override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override;
    void PlaceSolid() override;

    // The view check, twice a second.
    void CheckView();
    // The view bits of the point; the line is traced only when asked.
    int TestPoint(const GVector& point, bool trace);
    void TurnToward(const GVector& point, float dt);
    // Keeps a look point within the sweep.
    void ClampLookPoint(GVector& point) const;
    // The look-around near the last known place.
    void Hunt(float dt);
    void UpdateLightSpot(float yaw, float pitch);

    NetVarFloat16 mYaw;
    NetVarFloat16 mPitch;
    NetVarFloat16 mYawRange;
    NetVarFloat16 mPitchRange;
    NetVarFloat mYawSpeed;
    NetVarFloat mPitchSpeed;
    NetVarFloat mBaseYaw;
    NetVarFloat mBasePitch;
    NetVarVector mLightColor;
    NetVarU16 mFlags;
    NetVarVector mLightOffset;
    NetVarSprite mCorona;
    NetVarU16 mCoronaIndex;
    NetVarString mTarget;
    NetVarString mCurTarget;
    EntityHandle mTrackEnt;
    NetVarU8 mState;
    NetVarFloat mCheckTime;
    NetVarFloat mSeekTime;
    NetVarFloat mHuntPauseTime;
    NetVarVector mWanderPoint;
    NetVarSound mSound;
    NetVarFloat mMoved;
    NetVarFloat mScanTime;
    NetVarFloat mLightCone;
    // The spot's dynamic light, registered before the table's fields.
    NetVarLight mLight;

    static inline EntityClass<25> sClass{"securitycam", 1022, "actor"};

private:
    void SetState(uint8_t state);
    // The tracked character, when the handle still names one.
    GameEntity* TrackedChar() const;
    // The first character noticed in the view; with a health floor, only those above 15.
    GameEntity* FirstNoticed(bool ableOnly, const GameEntity* nearerThan = nullptr);
    void StartTracking(GameEntity& character);
    void DropTrack();
    // A new look point of the sweep: the grid or the next Target of the chain.
    void NextLookPoint();
    // A chain that names a missing Target falls back to the random sweep for good.
    void RevertToWander(const char* missing, bool primary);
    bool CoronaShown() const;
};
