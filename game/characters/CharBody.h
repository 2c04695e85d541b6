#pragma once
// A character's body: two animation machines (lower body with the full-body
// rows, upper body), the turner, spine, wounds and face, the two tables of
// the character data file and the voice that plays animation sounds. On the
// server a machine decides which row plays and sends its timed events to
// the character's state machine; three sent bytes carry the choice to the
// clients, whose machines drive the skeleton's animation player.
#include <cstdint>
#include <memory>

#include "game/characters/CharAnimMachine.h"
#include "game/characters/CharFace.h"
#include "game/characters/CharLegs.h"
#include "game/characters/CharMoveTo.h"
#include "game/characters/CharSpine.h"
#include "game/characters/CharTurner.h"
#include "game/characters/CharWounds.h"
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

class CharUpperBody : public CharAnimMachine {
public:
    explicit CharUpperBody(CharBody& body);
    const char* GetTimerEvent() const override { return "timer2"; }
    void PlayEntry(const AnimData& row, float blend, int32_t region) override;

    NetVarFloat mAimBlend;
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
    bool IsAimSettled() const { return spine_->IsOnTarget(0.1f) != 0; }
    void SetLean(int32_t mode) { spine_->SetLeanMode(static_cast<uint8_t>(mode)); }
    void SetAimKick(float angle) { spine_->SetKick(angle); }

    // The row index of a name, -1 when the table lacks it.
    int32_t FindAnim(const char* name) const;
    const AnimData* GetAnim(int32_t index) const;
    const AnimDataTable* Anims() const { return anims_; }
    const TransDataTable* Transitions() const { return trans_; }

    Char& Owner() const { return owner_; }
    CharLegs& Legs() const { return *legs_; }
    CharUpperBody& Upper() const { return *upper_; }
    CharSpine& Spine() const { return *spine_; }
    CharTurner& Turner() const { return *turner_; }
    CharWounds& Wounds() const { return *wounds_; }
    CharFace& Face() const { return *face_; }
    // The face's voice queue; null without a face.
    SpeechQueue* GetSpeechQueue() const { return face_ ? &face_->GetSpeechQueue() : nullptr; }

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
    // The last rows found by name in anims_: an idle character asks for its
    // base pose by name every update. Emptied when the tables are fetched.
    struct FoundAnim {
        char name[32];
        int32_t index;
    };
    mutable FoundAnim foundAnims_[2] = {};
    mutable uint8_t nextFoundAnim_ = 0;
};
