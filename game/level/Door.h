#pragma once
// The hinged door of the missions: a movable scene solid that swings about
// its hinge between shut and fully open, starts open or shut, locked or not,
// can be tried, unlocked, opened and closed at normal speed or fast, and
// breached. The two leaves of a double door pass every open, close and unlock
// on to each other. The server runs the swing and fires the door's target
// lists; a client copy turns itself from the sent state, plays the sounds,
// switches the doorway's scene portals and shows a placed charge.
#include "game/characters/Actor.h"
#include "game/characters/DoorView.h"
#include "game/entity/NetVarDecal.h"
#include "game/entity/NetVarSound.h"
#include "game/entity/NetVarString.h"

class EntityMessage;

inline constexpr int kDoorSoundCount = 9;

class door : public actor, public DoorView {
public:
    door();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // Toggles at normal speed.
    void Triggered() override;
    void OnEntityMessage(const EntityMessage& message) override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    // Wrapped, then held within [0, mMaxAngle].
    void SetAngle(float angle) override;
    void Shot(const TraceResult& hit, ShotPath& shot) override;

    // The other leaf of a double door gets the command (one word).
    virtual void ChainCommand(const char* command);
    void Unlock() override;
    void Open(int dynamic) override;
    void Close(int dynamic) override;
    void PlaceSemtex(const GVector& placer) override;
    void BlowSemtex() override;
    void Breach() override;
    virtual void SetState(uint8_t state);
    int GetSwingSide(const GVector& point, GVector* outPoint) const override;
    int GetSideOf(const GVector& point) const override;

    void ApplyStartState() override;
    void ToggleDynamic() override;
    void MarkKnownLocked() override;
    void UseToolkit() override;

    uint8_t GetDoorState() const override { return mState.value; }
    int32_t GetDoorFlags() const override { return mFlags.value; }
    bool IsLocked() const override { return mLocked.value != 0; }
    bool IsKnownLocked() const override { return mKnownLocked.value != 0; }
    bool IsSemtexPlaced() const override { return mSemtexPlaced.value != 0; }
    bool CanPlaceSemtex() const override;
    GVector GetLatchPos() const override { return mLatchPos.value; }

    // The breach distance of every door, from the configuration on the first spawn.
    static float BreachDistance() { return sBreachDistance; }
    static void ResetBreachDistance() { sBreachDistance = 0.0f; }

    NetVarInt mFlags;
    NetVarFloat mMaxAngle;
    NetVarFloat mCloseSpeed;
    NetVarFloat mThickness;
    NetVarFloat mPivotOffset;
    NetVarVector mDir;
    NetVarU8 mState;
    NetVarU8 mLastState;
    NetVarU8 mSemtexPlaced;
    NetVarVectorInt mSemtexPos;
    NetVarVector mLatchPos;
    NetVarU8 mLocked;
    NetVarU8 mKnownLocked;
    NetVarDecal mSemtexDecal;
    NetVarU8 mShowSemtex;
    NetVarU8 mPortalActive;
    NetVarInt mPortalHandleA;
    NetVarInt mPortalHandleB;
    NetVarFloat mLength;
    NetVarString mPairedDoor;
    NetVarU8 mChaining;
    NetVarSound mSound;
    NetVarString mStartOpeningSound;
    NetVarString mOpeningSound;
    NetVarString mStopOpeningSound;
    NetVarString mSlamOpenSound;
    NetVarString mStartClosingSound;
    NetVarString mClosingSound;
    NetVarString mStopClosingSound;
    NetVarString mSlamClosedSound;
    NetVarString mCantOpenSound;
    NetVarString mOpenTarget;
    NetVarString mCloseTarget;
    NetVarString mTryTarget;
    NetVarString mBreachTarget;
    NetVarString mSemtexEffect;

    static inline EntityClass<37> sClass{"door", 1001, "actor"};

protected:
    // Both portals of the doorway, on a client copy that has them and minds them.
    void SetPortals(int open);
    // The list, when not empty, with its log line ("OpenTarget %s fired (%d found)").
    void FireTargets(const NetVarString& list, const char* what);
    // A try's list and can't-open sound, without learning that the door is locked.
    void SignalTry();

private:
    void Try();
    void StartSwing(float speed, uint8_t state, const char* chained);
    // The channel stops and plays the named sound, when there is one.
    void PlayOnChannel(const NetVarString& name);
    void PlayOneShot(const NetVarString& name);

    static inline float sBreachDistance = 0.0f;
};

door* AsDoor(GameEntity* entity);
