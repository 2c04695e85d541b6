#pragma once
// A level's script: the lines of the file named after the entity, run one a
// frame on the server. They send text commands to entities by name, wait for
// the replies of the commanded entities, sleep, jump and stop.
#include <cstdint>

#include "game/characters/NetVarArray.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"

class ScriptDataTable;

class script : public GameEntity {
public:
    enum State : int32_t { kStopped = 0, kWaiting = 1, kRunning = 2, kPaused = 3, kSleeping = 4 };
    static constexpr int32_t kReplySlots = 20;
    static constexpr uint16_t kFreeWaitSlot = 0xFFFF;

    // A commanded entity whose replies are still expected; free while the count is 0.
    struct ReplyEntry {
        EntityHandle entity;
        NetVarFloat deadline;
        NetVarInt count;
    };

    script();
    const char* GetClassName() const override { return "script"; }
    int32_t GetClassId() const override { return 4000; }

    // Loads "<name>.dat"; a missing file or section is fatal.
    void Init(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    void Update(float dt) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // A commanded entity's reply record.
    void OnEntityMessage(const EntityMessage& message) override;

    int32_t GetState() const { return mState.value; }
    int32_t GetLineCounter() const { return mLineCounter.value; }
    float GetWakeTime() const { return mWakeTime.value; }
    const ReplyEntry& Reply(int32_t i) const { return mReplies[i]; }
    uint16_t WaitSlot(int32_t i) const { return mWaitList[i].value; }

private:
    void SetState(int32_t state);
    void RunLine();
    void RunCmd(const char* argument, int32_t lineNumber);
    void ExpectReply(GameEntity& entity, float timeout);
    void Wait(const char* names);
    void CheckWait();
    ReplyEntry* FindOutstanding(const EntityHandle& entity);

    ScriptDataTable* mScript = nullptr;
    NetVarInt mLineCounter;
    ReplyEntry mReplies[kReplySlots];
    NetVarInt mState;
    NetVarInt mStateBeforePause;
    NetVarArray<NetVarU16, kReplySlots> mWaitList;
    NetVarFloat mWakeTime;
};
