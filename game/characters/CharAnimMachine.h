#pragma once
// The base of the body's components and of its two animation region
// machines: a machine decides on the server which row of the animation table
// plays and sends its timed events to the character's state machine; the
// clients' machines drive the skeleton's animation player.
#include <cstdint>

#include "game/characters/NetVarArray.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/NetVarTimer.h"

class AnimDataTable;
class Char;
class CharBody;
class TransDataTable;
struct AnimData;

inline constexpr int32_t kAnimTimers = 4;
inline constexpr int32_t kAnimTimedEvents = 3;
inline constexpr float kDefaultBlend = 0.2f;

// Answers posted to whoever ordered an animation.
inline constexpr uint32_t kAnswerDone = 0;
inline constexpr uint32_t kAnswerFailed = static_cast<uint32_t>(-1);
inline constexpr uint32_t kAnswerCancelled = static_cast<uint32_t>(-2);
inline constexpr uint32_t kAnswerIgnored = static_cast<uint32_t>(-3);

// Posts the record's answer when it has a target, then clears it.
void AnswerNotify(EntityMessage& record, uint32_t code);
// Posts an answer to a record that stays as it is; nothing for null or an empty one.
void AnswerRecord(const EntityMessage* record, uint32_t code);

class CharComponent {
public:
    explicit CharComponent(CharBody& body);
    virtual ~CharComponent() = default;
    CharComponent(const CharComponent&) = delete;
    CharComponent& operator=(const CharComponent&) = delete;

    virtual void Init() {}
    virtual void Update(float) {}
    virtual void ClientInit() {}
    virtual void ClientUpdate(float) {}

    CharBody& Body() const { return body_; }
    Char& Owner() const { return owner_; }

    EntityMessage mNotify;

private:
    CharBody& body_;
    Char& owner_;
};

class CharAnimMachine : public CharComponent {
public:
    explicit CharAnimMachine(CharBody& body);

    void Update(float dt) override;
    void ClientUpdate(float dt) override;
    virtual void Finish(int success, int notify);
    virtual void SetTables(const AnimDataTable* anims, const TransDataTable* trans);
    virtual void Start(const AnimData& row, int32_t index, const char* completionEvent, const EntityMessage* notify,
                       float minimumTime, int32_t region);
    virtual const char* GetTimerEvent() const = 0;
    virtual float GetMoveSpeed() const { return 1.0f; }
    virtual void ClientSetTables(const AnimDataTable* anims, const TransDataTable* trans);
    virtual void PlayEntry(const AnimData& row, float blend, int32_t region);

    int32_t Current() const { return mCurrent.Signed(); }
    int32_t Pending() const { return mPending.Signed(); }
    int32_t LastPlayed() const { return mLastPlayed.Signed(); }
    int32_t Region() const { return mRegion.value; }
    const AnimData* Row(int32_t index) const;
    const AnimDataTable* Anims() const { return anims_; }
    // The transition time between two rows, the default when the table has none.
    float BlendTime(int32_t from, int32_t to) const;
    // When the completion timer is due, from the start.
    float CompletionTime() const;

    NetVarS8 mCurrent;
    NetVarS8 mPending;
    NetVarS8 mLastPlayed;
    NetVarU8 mRegion;
    NetVarAnim mPlayer;
    NetVarArray<NetVarTimer, kAnimTimers> mTimers;

protected:
    void SetCurrent(int32_t v);
    void SetPending(int32_t v);
    void SetRegionValue(int32_t v);

    const AnimDataTable* anims_ = nullptr;
    const TransDataTable* trans_ = nullptr;
};
