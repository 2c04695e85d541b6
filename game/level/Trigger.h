#pragma once
// The level designer's switch: an invisible volume that is set off when a
// chosen kind of character walks into it, when it is shot, used or worked
// with the toolkit. After its delay it fires its target list, a dialog line,
// a tutorial message, an effect and a sound, then gets ready again after its
// reset delay or disables itself.
#include "game/characters/Actor.h"
#include "game/characters/DoorView.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarTimer.h"

class trigger : public actor, public TriggerView {
public:
    trigger();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void PostSpawn() override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // Sets the trigger off, when ready.
    void Triggered() override;
    void Touched(GameEntity& other) override;
    void Shot(const TraceResult& hit, ShotPath& shot) override;
    // The argument is the trace's purpose: 1 shot, 2 use, 3 toolkit; others never hit.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                               float& entry, float& exit) override;

    void UseGeneric() override;
    void UseToolkit() override;
    virtual void Fire();
    virtual void Reset();
    virtual void Enable();
    virtual void Disable();

    bool CanUseGeneric() const override;
    bool CanUseToolkit(float* seconds) const override;
    uint16_t GetTriggerFlags() const override { return mFlags.value; }
    uint8_t GetTriggerState() const override { return mState.value; }

    NetVarTimer mTimer;
    NetVarU8 mState;
    NetVarU16 mFlags;
    NetVarU8 mEffect;
    NetVarString mEffect2;
    NetVarFloat mTriggerDelay;
    NetVarFloat mResetDelay;
    NetVarString mTarget;
    NetVarString mSound;
    NetVarString mSTutMsg;
    NetVarString mDTutMsg;
    NetVarString mSDialog;
    NetVarString mDDialog;
    EntityHandle mPlayer;

    static inline EntityClass<14> sClass{"trigger", 1008, "actor"};

protected:
    void SetTriggerState(uint8_t state);
    // Ready and set up for the purpose of a trace.
    bool TakesTrace(uintptr_t purpose) const;
};

trigger* AsTrigger(GameEntity* entity);
