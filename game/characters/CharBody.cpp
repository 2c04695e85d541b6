// The body, its components and the two animation region machines.
#include "game/characters/CharBody.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/AnimDataTable.h"
#include "game/data/TransDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"

// Clearing the record after posting means an order is answered once at most; a record without a
// target is just cleared.
void AnswerNotify(EntityMessage& record, uint32_t code) {
    if (record.targetMagic != 0) PostEntityMessage(record, code, 0.0f);
    record.Assign(nullptr);
}

void AnswerRecord(const EntityMessage* record, uint32_t code) {
    if (record && record->targetMagic != 0) PostEntityMessage(*record, code, 0.0f);
}

// The owner is read from the body during construction, so the body must have its owner before it
// builds a component.
CharComponent::CharComponent(CharBody& body) : body_(body), owner_(body.Owner()) {}

// ---- machines ----

CharAnimMachine::CharAnimMachine(CharBody& body)
    : CharComponent(body), mCurrent(kModeServerToClient, 1), mPending(kModeServerToClient, 0),
      mLastPlayed(kModeListed, 0), mRegion(kModeServerToClient, 1), mPlayer(Owner().mSkins[0], kModeListed, 0) {
    mTimers.Register(kModeListed, 0);
    // 0xFF reads back as -1 through the signed accessors and means no row. The region is read
    // unsigned, so its unset value stays 255.
    mCurrent.value = 0xFF;
    mPending.value = 0xFF;
    mLastPlayed.value = 0xFF;
    mRegion.value = 255;
    mCurrent.Commit();
    mPending.Commit();
    mRegion.Commit();
}

void CharAnimMachine::SetCurrent(int32_t v) {
    mCurrent.value = static_cast<uint8_t>(v);
    mCurrent.NoticeChange();
}

void CharAnimMachine::SetPending(int32_t v) {
    mPending.value = static_cast<uint8_t>(v);
    mPending.NoticeChange();
}

void CharAnimMachine::SetRegionValue(int32_t v) {
    mRegion.value = static_cast<uint8_t>(v);
    mRegion.NoticeChange();
}

// Null for -1, for an index past the end and before the tables are set, so callers may pass
// Current() or Pending() unchecked.
const AnimData* CharAnimMachine::Row(int32_t index) const {
    return anims_ && index >= 0 && index < anims_->Count() ? anims_->GetEntry(index) : nullptr;
}

// The table is keyed by row names, not indexes. If either row or the table is missing, the default
// of 0.2 is returned.
float CharAnimMachine::BlendTime(int32_t from, int32_t to) const {
    const AnimData* a = Row(from);
    const AnimData* b = Row(to);
    if (!a || !b || !trans_) return kDefaultBlend;
    return trans_->GetTime(a->name.Text(), b->name.Text(), kDefaultBlend);
}

void CharAnimMachine::SetTables(const AnimDataTable* anims, const TransDataTable* trans) {
    anims_ = anims;
    trans_ = trans;
}

void CharAnimMachine::ClientSetTables(const AnimDataTable* anims, const TransDataTable* trans) {
    anims_ = anims;
    trans_ = trans;
}

// The whole length of the run, not the time remaining; 0 once the timer has stopped.
float CharAnimMachine::CompletionTime() const {
    const NetVarTimer& t = mTimers[kAnimTimers - 1];
    return t.IsRunning() ? t.expiry - t.start : 0.0f;
}

void CharAnimMachine::Start(const AnimData& row, int32_t index, const char* completionEvent,
                            const EntityMessage* notify, float minimumTime, int32_t region) {
    // The old row is ended before anything is written. Done later, this would stop the new timers
    // and answer the new order as cancelled.
    Finish(0, 1);
    float blend = 0.0f;
    // Must be worked out before mLastPlayed is overwritten below. The first row ever played and a
    // row marked sameAsSecond get no blend.
    if (!row.sameAsSecond && LastPlayed() != -1) blend = BlendTime(LastPlayed(), index);
    mLastPlayed.value = static_cast<uint8_t>(index);
    SetCurrent(index);
    // A pending row that has not been cleared is kept, not replaced by this one.
    if (Pending() == -1) SetPending(index);
    SetRegionValue(region);
    // The last timer is reserved for completion, which leaves three for the row's own events.
    if (row.events.size() > static_cast<size_t>(kAnimTimedEvents)) {
        Owner().Error("Max of %d timers exceeded", kAnimTimers);
        return;
    }
    // Completion waits for the longest of the clip with its blend, the minimum time and the last
    // event. A clip of 1.0 with blend 0.2 gives 1.2, but an event at 1.5 moves it to 1.5.
    float completion = std::max(AnimDurationSeconds(row.handle, 1.0f) + blend, minimumTime);
    for (size_t i = 0; i < row.events.size(); ++i) {
        const AnimEvent& e = row.events[i];
        const int32_t event = Owner().StateMachine() ? Owner().StateMachine()->FindEvent(e.name.Text(), true) : -1;
        mTimers[static_cast<int32_t>(i)].Start(e.time, &Owner(), static_cast<uint32_t>(event), "");
        completion = std::max(completion, e.time);
    }
    const int32_t done = Owner().StateMachine() ? Owner().StateMachine()->FindEvent(completionEvent, true) : -1;
    mTimers[kAnimTimers - 1].Start(completion, &Owner(), static_cast<uint32_t>(done), "");
    mNotify.Assign(notify);
}

// Ends the current row, if there is one, and answers its order. The notify argument governs only
// the row's event; the answer is posted either way.
void CharAnimMachine::Finish(int success, int notify) {
    for (int32_t i = 0; i < kAnimTimers; ++i)
        mTimers[i].Stop();
    const int32_t playing = Current();
    // Cleared before the answer and the event go out, so a handler that starts another animation
    // finds this machine idle and is not outranked by the row just ended.
    SetCurrent(-1);
    const AnimData* row = Row(playing);
    // With no row playing, the answer is cancelled even when success is set.
    if (playing == -1 || !row) {
        AnswerNotify(mNotify, kAnswerCancelled);
        return;
    }
    AnswerNotify(mNotify, success ? kAnswerDone : kAnswerCancelled);
    if (!notify) return;
    // name9 is the event for a finished row, name10 the one for a row cut short.
    const Str& event = success ? row->name9 : row->name10;
    if (!event.IsEmpty()) Owner().DispatchCharEvent(event.Text());
}

// Sends the current row's name8 event on every update for as long as that row stays current.
void CharAnimMachine::Update(float) {
    const AnimData* row = Row(Current());
    if (row && !row->name8.IsEmpty()) Owner().DispatchCharEvent(row->name8.Text());
}

void CharAnimMachine::ClientUpdate(float) {
    const uint32_t events = mPlayer.GetEventCount();
    for (uint32_t i = 0; i < events; ++i)
        Body().OnAnimEvent(mPlayer.GetEvent(i));
    // A pending row is taken only when no current one is set, and it is cleared so that it cannot
    // be taken twice.
    if (Current() == -1 && Pending() != -1) {
        mCurrent.value = mPending.value;
        mPending.value = 0xFF;
    }
    const AnimData* row = Row(Current());
    if (!row) return;
    // The right clip is already running, so it is not started again. A row marked sameAsSecond is
    // kept going by holding at least two clips in the queue.
    if (row->priority != 0 && StrEqualNoCase(mPlayer.GetCurrentAnimName(), row->name.Text())) {
        if (row->sameAsSecond) {
            while (mPlayer.GetPlayerCount() < 2) {
                const int32_t before = mPlayer.GetPlayerCount();
                EntityDebugPrint("Queuing %s", row->secondName.Text());
                mPlayer.Play(row->secondName.Text(), 0, -1, static_cast<uint32_t>(Region()));
                // If Play added nothing the count would never reach two, and the loop would not
                // end.
                if (mPlayer.GetPlayerCount() == before) break;
            }
        }
        return;
    }
    // A row above priority 3 that was the last one played is not started a second time.
    if (Current() == LastPlayed() && row->priority > 3) return;
    const float blend = LastPlayed() == -1 ? 0.0f : BlendTime(LastPlayed(), Current());
    PlayEntry(*row, blend, Region());
}

// Replaces the player's queue in playing order: a timed blend into the row, the row, a timed blend
// into its second clip, then that clip. Blends of zero length are left out, and so is the one
// between clips when sameAsSecond is set.
void CharAnimMachine::PlayEntry(const AnimData& row, float blend, int32_t region) {
    const uint32_t filter = static_cast<uint32_t>(region);
    mPlayer.Stop();
    if (blend > 0.0f) {
        EntityDebugPrint("Queuing transition %s, time=%.2f", row.name.Text(), static_cast<double>(blend));
        mPlayer.PlayTimed(row.name.Text(), 0, blend, filter);
    }
    EntityDebugPrint("Queuing %s", row.name.Text());
    mPlayer.Play(row.name.Text(), 0, -1, filter);
    if (!row.secondName.IsEmpty()) {
        if (!row.sameAsSecond) {
            const float t = trans_ ? trans_->GetTime(row.name.Text(), row.secondName.Text(), kDefaultBlend)
                                   : kDefaultBlend;
            if (t > 0.0f) mPlayer.PlayTimed(row.secondName.Text(), 0, t, filter);
        }
        mPlayer.Play(row.secondName.Text(), 0, -1, filter);
    }
    // Copied before the next line may clear mCurrent. A row not marked sameAsSecond is cleared so
    // that the next ClientUpdate does not start it over; a marked one stays current so its queue
    // can be refilled.
    mLastPlayed.value = mCurrent.value;
    if (!row.sameAsSecond) mCurrent.value = 0xFF;
    mPending.value = 0xFF;
    mPlayer.speed = 1.0f;
}

CharUpperBody::CharUpperBody(CharBody& body) : CharAnimMachine(body), mAimBlend(kModeListed, 1) {
    // -1 means no aim blend is in force; CharBody::ClientUpdate puts it back whenever aiming is
    // disabled.
    mAimBlend.value = -1.0f;
}

// Aim rows are not queued like others: the pitch chooses a mix of poses from one clip. Every other
// type goes to the base.
void CharUpperBody::PlayEntry(const AnimData& row, float blend, int32_t region) {
    if (row.type != kAnimAim) {
        CharAnimMachine::PlayEntry(row, blend, region);
        return;
    }
    if (!Body().aimEnabled) {
        mPlayer.Stop();
        return;
    }
    // Maps pitch from -0.838 to 0.838 radians, 48 degrees either way, onto 0 to 1; a level aim
    // gives 0.5. NaN is replaced before the clamp, which would let it through.
    float p = (Owner().mAimPitch.value + 0.83775806f) * 0.596831f;
    if (std::isnan(p)) p = 0.0f;
    p = std::clamp(p, 0.0f, 1.0f);
    // The same clip is left alone for its first 0.1 seconds, so it is not restarted every frame.
    if (StrEqualNoCase(mPlayer.GetCurrentAnimName(), row.name.Text()) && mPlayer.GetCurrentTime() < 0.1f) return;
    mAimBlend.value = p;
    mPlayer.Stop();
    static const int32_t kLow[4] = {2, 2, 1, 1};
    static const int32_t kHigh[4] = {1, 1, 0, 0};
    // Each half of the range gets its own pair and a factor from 0 to 1: p 0.25 gives 0.5 with
    // kLow, p 0.75 gives 0.5 with kHigh. Entry 1 ends one pair and begins the other, so the two
    // halves meet at p 0.5.
    if (p < 0.5f)
        mPlayer.PlayBlend(row.name.Text(), 2, kLow, 2.0f * p, 0.0f, blend, 0);
    else
        mPlayer.PlayBlend(row.name.Text(), 2, kHigh, 2.0f * (p - 0.5f), 0.0f, blend, 0);
    // mCurrent is left set, unlike in the base, so an aim row of priority 0 comes back here on
    // later updates and follows the pitch.
    mLastPlayed.value = mCurrent.value;
}

// ---- body ----

CharBody::CharBody(Char& owner) : mVoice(kModeListed, 1), owner_(owner) {
    // Built in the constructor's body, when owner_ is already set, because each component reads it
    // through the body.
    upper_ = std::make_unique<CharUpperBody>(*this);
    legs_ = std::make_unique<CharLegs>(*this);
    spine_ = std::make_unique<CharSpine>(*this);
    turner_ = std::make_unique<CharTurner>(*this);
    wounds_ = std::make_unique<CharWounds>(*this);
    face_ = std::make_unique<CharFace>(*this);
}

CharBody::~CharBody() {
    // The components hold references to this body, so they are released while its other members
    // still exist.
    upper_.reset();
    legs_.reset();
    spine_.reset();
    turner_.reset();
    wounds_.reset();
    face_.reset();
}

void CharBody::FetchTables() {
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "%s_data.dat", owner_.BodyName());
    trans_ = GetTransDataTable(fileName);
    anims_ = GetAnimDataTable(fileName);
    // The remembered indexes belong to the previous table and would point at the wrong rows in a
    // new one.
    for (FoundAnim& f : foundAnims_)
        f = {};
}

void CharBody::Load() {
    // The tables must be fetched before they are handed on, since the machines keep the pointers
    // they are given.
    FetchTables();
    legs_->SetTables(anims_, trans_);
    upper_->SetTables(anims_, trans_);
    spine_->Init();
    turner_->Init();
    wounds_->Init();
    face_->Init();
}

void CharBody::ClientInit() {
    NetVarSkin& skin = owner_.mSkins[0];
    // All bones begin as upper and the listed ones are then changed to lower. The other order
    // would wipe out the lower half.
    skin.SetAllBonesValue(kAnimUpper);
    static const char* const kLowerBones[] = {"Biped Pelvis", "Biped R Thigh", "Biped R Calf", "Biped R Foot",
                                              "Biped R Toe0", "Biped L Thigh", "Biped L Calf", "Biped L Foot",
                                              "Biped L Toe0"};
    // Matched by index to kLowerBones, so a bone added to one list needs an entry at the same
    // place in the other.
    static const char* const kMissing[] = {"Bone 'Biped Pelvis' not found", "Bone 'Biped R Thigh' not found",
                                           "Bone 'Biped Calf' not found",   "Bone 'Biped Foot' not found",
                                           "Bone 'Biped Toe0' not found",   "Bone 'Biped Thigh' not found",
                                           "Bone 'Biped Calf' not found",   "Bone 'Biped Foot' not found",
                                           "Bone 'Biped Toe0' not found"};
    for (size_t i = 0; i < sizeof kLowerBones / sizeof kLowerBones[0]; ++i)
        if (!skin.SetBoneValue(kLowerBones[i], kAnimLower)) EntityDebugPrint("%s", kMissing[i]);
    FetchTables();
    legs_->ClientSetTables(anims_, trans_);
    upper_->ClientSetTables(anims_, trans_);
    turner_->ClientInit();
    spine_->ClientInit();
    wounds_->ClientInit();
    face_->ClientInit();
}

void CharBody::Update(float dt) {
    turner_->Update(dt);
    upper_->Update(dt);
    legs_->Update(dt);
    spine_->Update(dt);
    wounds_->Update(dt);
}

void CharBody::ClientUpdate(float dt) {
    const float now = TheEntityApp().GameTime();
    // Rendered within the last half second. HPlayBase reads this through the client copy to skip
    // random variants nobody would see.
    visibleRecently = now - owner_.mSkins[0].GetLastRenderTime() <= 0.5f ? 1 : 0;
    turner_->ClientUpdate(dt);
    // The legs go before the aim decision, which reads the row they last played, and the upper
    // body goes after it, because its PlayEntry reads aimEnabled.
    legs_->ClientUpdate(dt);
    const bool protectedNow =
        TheMissionQueries().IsDeathmatchGame() && owner_.mRebornTime.value + owner_.invincibleTime > now;
    if (protectedNow) {
        // While a deathmatch player is still protected after rebirth, aiming stays on whatever
        // rows are playing.
        aimEnabled = 1;
    } else {
        const AnimData* upperRow = upper_->Row(upper_->LastPlayed());
        const bool fullBody = legs_->LastPlayed() != -1 && legs_->Region() == kAnimFull;
        const bool absolute = upperRow && upperRow->type == kAnimAbs;
        // A whole-body row on the legs or an absolute row on the upper body owns the pose, so the
        // aim must not be blended over it.
        aimEnabled = fullBody || absolute ? 0 : 1;
        if (!aimEnabled) upper_->mAimBlend.value = -1.0f;
    }
    upper_->ClientUpdate(dt);
    spine_->ClientUpdate(dt);
    wounds_->ClientUpdate(dt);
    face_->ClientUpdate(dt);
}

// Remembers the last two different names, found or not. Callers such as HPlayBase look a name up
// and then pass it to PlayByName, which would otherwise search the table again.
int32_t CharBody::FindAnim(const char* name) const {
    if (!anims_ || !name) return -1;
    const size_t length = std::strlen(name);
    // Empty names are kept out because they would match a blank slot, and long ones because they
    // do not fit.
    const bool kept = length > 0 && length < sizeof foundAnims_[0].name;
    if (kept)
        for (const FoundAnim& f : foundAnims_)
            if (std::memcmp(f.name, name, length + 1) == 0) return f.index;
    const int32_t index = anims_->FindKey(name);
    if (kept) {
        FoundAnim& f = foundAnims_[nextFoundAnim_];
        // The closing zero is copied, and compared above, so "walk" does not match a remembered
        // "walk_F".
        std::memcpy(f.name, name, length + 1);
        f.index = index;
        nextFoundAnim_ = static_cast<uint8_t>((nextFoundAnim_ + 1) % 2);
    }
    return index;
}

const AnimData* CharBody::GetAnim(int32_t index) const {
    return anims_ && index >= 0 && index < anims_->Count() ? anims_->GetEntry(index) : nullptr;
}

int CharBody::PlayByName(const char* name, const EntityMessage* notify, float minimumTime) {
    int32_t index = FindAnim(name);
    // An unknown name plays row 0. Only a table without rows makes this fail outright; a lower
    // priority or a repeat can still refuse the row later.
    if (index < 0) index = 0;
    const AnimData* row = GetAnim(index);
    if (!row) {
        AnswerRecord(notify, kAnswerIgnored);
        return 0;
    }
    return PlayEntry(*row, index, notify, minimumTime);
}

int CharBody::PlayEntry(const AnimData& row, int32_t index, const EntityMessage* notify, float minimumTime) {
    if (row.region == kAnimUpper) return PlayAnimOnRegion(row, index, *upper_, *legs_, notify, minimumTime);
    const int started = PlayAnimOnRegion(row, index, *legs_, *upper_, notify, minimumTime);
    // A row started this way carries no movement, so the speed of an earlier move is cleared. A
    // refused row leaves it alone, since the old animation goes on.
    if (started) legs_->SetMove(0, 0, 0);
    return started;
}

// Upper rows are turned away because movement belongs to the legs. The vector is set only after
// the row has started; on a refusal the earlier movement stays.
void CharBody::PlayMove(const AnimData& row, int32_t index, const int16_t moveVector[3]) {
    if (row.region != kAnimFull && row.region != kAnimLower) return;
    if (PlayAnimOnRegion(row, index, *legs_, *upper_, nullptr, 0.0f))
        legs_->SetMove(moveVector[0], moveVector[1], moveVector[2]);
    else
        EntityDebugPrint("PlayMove failed to queue");
}

// Decides whether the row may play, which region it takes and whether the other machine must stop.
// Returns 1 if it started; a refusal answers the order as ignored and changes neither machine.
int CharBody::PlayAnimOnRegion(const AnimData& row, int32_t index, CharAnimMachine& target, CharAnimMachine& other,
                               const EntityMessage* notify, float minimumTime) {
    int32_t oldPriority = -1;
    if (const AnimData* current = target.Row(target.Current())) oldPriority = current->priority;
    const AnimData* otherRow = other.Row(other.Current());
    // A whole-body row on the other machine covers this one's bones too, so its priority is the
    // one to beat. Equal priority is enough: 2 replaces 2, while 1 is ignored.
    if (otherRow && other.Region() == kAnimFull) oldPriority = otherRow->priority;
    if (row.priority < oldPriority) {
        EntityDebugPrint("Ignoring %s, oldprior = %d", row.name.Text(), static_cast<int>(oldPriority));
        AnswerRecord(notify, kAnswerIgnored);
        return 0;
    }
    // Asking again for the row being played would restart it. Rows of priority 0 and rows marked
    // sameAsSecond are let through.
    if (index == target.Current() && row.priority != 0 && !row.sameAsSecond) {
        EntityDebugPrint("Ignoring %s, already playing", row.name.Text());
        AnswerRecord(notify, kAnswerIgnored);
        return 0;
    }
    int32_t region = row.region;
    // Widened to the whole body only over an upper row it outranks: a walk would otherwise cut
    // short the put-away of a switch to an item without an aim row, and the switch start over.
    if (region == kAnimLower && !(otherRow && otherRow->priority > row.priority)) {
        const CharItem* held = owner_.GetItem(owner_.GetHeldItemIndex());
        const char* aim = held ? held->GetAimAnimation(1) : "";
        if (!aim || !aim[0]) region = kAnimFull;
    }
    // A whole-body row under an upper row that outranks it takes the legs only: a networked game
    // asks for an idle character's base pose every update, which would otherwise cancel each item
    // switch or use at once, so that a player standing still could never take out another item.
    if (region == kAnimFull && otherRow && other.Region() == kAnimUpper && otherRow->priority > row.priority)
        region = kAnimLower;
    // If either row covers the whole body the two cannot share it. The other machine is ended
    // first, as interrupted, so its order is answered and its event sent before the new row
    // starts.
    if (otherRow && (region == kAnimFull || other.Region() == kAnimFull)) {
        EntityDebugPrint("Stopping anim %s on region %d", otherRow->name.Text(), static_cast<int>(other.Region()));
        other.Finish(0, 1);
    }
    EntityDebugPrint("Playing anim %s on region %d", row.name.Text(), static_cast<int>(region));
    // The region passed is the one settled on above, which may differ from the row's own; later
    // calls judge by it through Region().
    target.Start(row, index, target.GetTimerEvent(), notify, minimumTime, region);
    return 1;
}

namespace {

// Only the text is lowered, so the prefix must be given in lower case. Spaces after it are
// skipped: "Sound= step" leaves "step" in rest. On failure rest is not changed.
bool StartsWithNoCase(const char* text, const char* prefix, const char*& rest) {
    const size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i)
        if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    rest = text + n;
    while (*rest == ' ')
        ++rest;
    return true;
}

} // namespace

void CharBody::OnAnimEvent(const char* text) {
    if (!text) return;
    const char* rest = nullptr;
    char sound[160];
    if (StartsWithNoCase(text, "sound=", rest)) {
        std::snprintf(sound, sizeof sound, "%s", rest);
    } else if (StartsWithNoCase(text, "itemsound=", rest)) {
        const CharItem* held = owner_.GetItem(owner_.GetHeldItemIndex());
        // The held item's name is added to the sound's: "itemsound=draw" with an item named "abc"
        // gives "draw_abc", and empty hands give "draw_".
        std::snprintf(sound, sizeof sound, "%s_%s", rest, held ? held->GetName() : "");
    } else {
        static const struct {
            const char* word;
            int32_t foot, plant;
        } kSteps[] = {{"LPLANT", 0, 1}, {"LLIFT", 0, 0}, {"RPLANT", 1, 1}, {"RLIFT", 1, 0}};
        // Foot 0 is left and 1 is right; plant is 1 when the foot comes down. These go to the legs
        // and return, so they never reach the voice.
        for (const auto& s : kSteps)
            if (StrEqualNoCase(text, s.word)) {
                legs_->Footstep(s.foot, s.plant);
                return;
            }
        EntityDebugPrint("Unknown animation event received: '%s'", text);
        return;
    }
    EntityDebugPrint("Sound event: %s", sound);
    lastSound.Assign(sound);
    // The voice is moved to the character before it plays, and what it was playing is stopped, so
    // a new sound cuts off the one before.
    mVoice.SetPosition(owner_.mPos.value);
    mVoice.StopPlaying();
    mVoice.PlayLocal(NetVarSound::LookupIndex(sound));
}
