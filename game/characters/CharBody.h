#pragma once
// A character's body: two animation machines (lower body with the full-body
// rows, upper body), the turner, spine, wounds and face, the two tables of
// the character data file and the voice that plays animation sounds. On the
// server a machine decides which row plays and sends its timed events to
// the character's state machine; three sent bytes carry the choice to the
// clients, whose machines drive the skeleton's animation player.
#include <cstdint>
#include <memory>

#include "game/characters/NetVarArray.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/NetVarSound.h"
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

class CharLegs : public CharAnimMachine {
public:
    using CharAnimMachine::CharAnimMachine;
    const char* GetTimerEvent() const override { return "timer"; }
    float GetMoveSpeed() const override;
    // Walking along the move vector is the movement Part's; the legs only keep it.
    virtual void MoveStep(float) {}
    void Footstep(int32_t foot, int32_t plant);

    // Units per second in the character's own frame.
    int16_t move[3] = {0, 0, 0};
    bool IsMoveZero() const { return move[0] == 0 && move[1] == 0 && move[2] == 0; }
    void SetMove(int16_t x, int16_t y, int16_t z) {
        move[0] = x;
        move[1] = y;
        move[2] = z;
    }
    // Plants and lifts seen, for each foot.
    int32_t plants[2] = {0, 0};
    int32_t lifts[2] = {0, 0};
};

class CharUpperBody : public CharAnimMachine {
public:
    explicit CharUpperBody(CharBody& body);
    const char* GetTimerEvent() const override { return "timer2"; }
    void PlayEntry(const AnimData& row, float blend, int32_t region) override;

    NetVarFloat mAimBlend;
};

// Components whose behaviour comes with later work: they only hold their place.
class CharTurner : public CharComponent {
public:
    using CharComponent::CharComponent;
};
class CharSpine : public CharComponent {
public:
    using CharComponent::CharComponent;
    bool IsOnTarget(float) const { return true; }
    void SetLean(int32_t mode) { lean = mode; }
    void SetAimKick(float angle) { kick = angle; }
    int32_t lean = 0;
    float kick = 0.0f;
};
class CharWounds : public CharComponent {
public:
    using CharComponent::CharComponent;
};
class CharFace : public CharComponent {
public:
    using CharComponent::CharComponent;
};

// Walks the character to a point for a MOVETO order; for now it only keeps
// the order's record and answers it when stopped or refused.
class CharMoveTo {
public:
    explicit CharMoveTo(Char& owner) : owner_(owner) {}
    // Refused (-1 to the record) while the owner is secured, downed, dead or hiding.
    bool Start(const GVector& point, float speed, const EntityMessage* notify);
    void Stop();
    void AnimationDone() {}
    bool IsActive() const { return active_; }

private:
    Char& owner_;
    EntityMessage notify_;
    bool active_ = false;
};

class CharBody {
public:
    explicit CharBody(Char& owner);
    ~CharBody();
    CharBody(const CharBody&) = delete;
    CharBody& operator=(const CharBody&) = delete;

    // Server: the two tables of the owner's data file to both machines.
    void Load();
    void ClientInit();
    void Update(float dt);
    void ClientUpdate(float dt);

    int PlayByName(const char* name, const EntityMessage* notify, float minimumTime);
    int PlayEntry(const AnimData& row, int32_t index, const EntityMessage* notify, float minimumTime);
    void PlayMove(const AnimData& row, int32_t index, const int16_t moveVector[3]);
    int PlayAnimOnRegion(const AnimData& row, int32_t index, CharAnimMachine& target, CharAnimMachine& other,
                         const EntityMessage* notify, float minimumTime);
    void OnAnimEvent(const char* text);

    void FinishLower(int notify) { legs_->Finish(1, notify); }
    void FinishUpper(int notify) { upper_->Finish(1, notify); }
    void CancelLower(int notify) { legs_->Finish(0, notify); }
    void CancelUpper(int notify) { upper_->Finish(0, notify); }
    bool IsLowerIdle() const { return legs_->Current() == -1; }
    int32_t GetLowerAnim() const { return legs_->Current(); }
    bool IsAimSettled() const { return spine_->IsOnTarget(0.1f); }
    void SetLean(int32_t mode) { spine_->SetLean(mode); }
    void SetAimKick(float angle) { spine_->SetAimKick(angle); }

    // The row index of a name, -1 when the table lacks it.
    int32_t FindAnim(const char* name) const;
    const AnimData* GetAnim(int32_t index) const;
    const AnimDataTable* Anims() const { return anims_; }
    const TransDataTable* Transitions() const { return trans_; }

    Char& Owner() const { return owner_; }
    CharLegs& Legs() const { return *legs_; }
    CharUpperBody& Upper() const { return *upper_; }
    CharSpine& Spine() const { return *spine_; }

    NetVarSound mVoice;
    // The last sound an animation event named.
    Str lastSound;
    int32_t aimEnabled = 1;
    int32_t visibleRecently = 1;

private:
    void FetchTables();

    Char& owner_;
    std::unique_ptr<CharUpperBody> upper_;
    std::unique_ptr<CharLegs> legs_;
    std::unique_ptr<CharSpine> spine_;
    std::unique_ptr<CharTurner> turner_;
    std::unique_ptr<CharWounds> wounds_;
    std::unique_ptr<CharFace> face_;
    const TransDataTable* trans_ = nullptr;
    const AnimDataTable* anims_ = nullptr;
};
