/*
 * Runs a map trigger as a state machine: ready, set off, fired and ready again, or disabled.
 * Touches, shots, uses and commands pass the flag checks and reach Triggered, which arms a delay;
 * Fire then does the visible work and arms the way back. Both delays return as command texts
 * through the same timer, so each step checks the state first and late or repeated requests fall
 * flat. Ray tests consult the same state and flags, so a trigger is hit only by what could set it
 * off.
 */
#include "game/level/Trigger.h"

#include <cmath>
#include <string>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"

namespace {

PluginRegistration<GameEntity, trigger> gTriggerPlugin(kPluginEntity, "trigger", 1008);

const char* TextOf(const NetVarString& s) {
    // Turns a null text into an empty one, so callers can test the first character directly.
    return s.value.Text() ? s.value.Text() : "";
}

// The dialog player runs "dialog <name>" from a target list.
void DialogList(NetVarString& out, const char* dialog) {
    if (!dialog[0]) return;
    // The name "intro" becomes "DialogPlayer=(dialog intro)", which Fire sends like any target
    // list. An empty name leaves the list unset.
    const std::string list = std::string("DialogPlayer=(dialog ") + dialog + ")";
    out.value.Assign(list.c_str());
}

// Dynamic mode: the red team goes dynamic, or a game where every player is on his own.
bool DynamicMode() {
    return AITeamFlag(0);
}

} // namespace

trigger* AsTrigger(GameEntity* entity) {
    return dynamic_cast<trigger*>(entity);
}

trigger::trigger() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&trigger::mTimer>(*this, "mTimer", kModeListed, 0);
        f.Add<&trigger::mFlags>(*this, "mFlags", kModeServerToClient, 1);
        f.Add<&trigger::mEffect>(*this, "mEffect", kModeListed, 0);
        f.Add<&trigger::mEffect2>(*this, "mEffect2", kModeListed, 0);
        f.Add<&trigger::mTriggerDelay>(*this, "mTriggerDelay", kModeListed, 0);
        f.Add<&trigger::mResetDelay>(*this, "mResetDelay", kModeListed, 0);
        f.Add<&trigger::mTarget>(*this, "mTarget", kModeListed, 0);
        f.Add<&trigger::mState>(*this, "mState", kModeServerToClient, 1);
        f.Add<&trigger::mSound>(*this, "mSound", kModeServerToClient, 1);
        f.Add<&trigger::mSTutMsg>(*this, "mSTutMsg", kModeListed, 0);
        f.Add<&trigger::mDTutMsg>(*this, "mDTutMsg", kModeListed, 0);
        f.Add<&trigger::mSDialog>(*this, "mSDialog", kModeListed, 0);
        f.Add<&trigger::mDDialog>(*this, "mDDialog", kModeListed, 0);
        f.Add<&trigger::mPlayer>(*this, "mPlayer", kModeListed, 0);
    });
}

void trigger::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mMass.value = 0;
    mBoundRadius.value = 0;
    mFlags.value = static_cast<uint16_t>(params.GetInt("spawnflags"));
    mEffect.value = static_cast<uint8_t>(params.GetInt("Effect"));
    mEffect2.value.Assign(params.GetString("Effect2"));
    mTriggerDelay.value = params.GetFloat("TriggerDelay");
    mResetDelay.value = params.GetFloat("ResetDelay");
    mTarget.value.Assign(params.GetString("Target"));
    const bool tutorial = IsTutorialMsgsOn();
    // With tutorial messages off both texts stay empty, and Fire then skips its message step.
    mSTutMsg.value.Assign(tutorial ? params.GetString("TutorialMsg") : "");
    mDTutMsg.value.Assign(tutorial ? params.GetString("TutorialMsgDynamic") : "");

    mState.value = static_cast<uint8_t>(params.GetInt("State"));
    mVisible.value = 0;
    mCollideActors.value = 1;
    mCollideWorld.value = 0;
    switch (mState.value) {
    case kTriggerSetOff:
        // Without a delay nothing is armed here; PostSpawn fires the trigger instead, after it has
        // looked up mPlayer.
        if (mTriggerDelay.value > 0.0f) mTimer.Start(mTriggerDelay.value, this, kMsgCommandText, "Fire");
        break;
    case kTriggerFired:
        // A trigger placed as already fired still needs its way back to ready, since no Fire will
        // arm it.
        mTimer.Start(mResetDelay.value, this, kMsgCommandText, "Reset");
        break;
    case kTriggerDisabled:
        break;
    default:
        // Ready itself and any unknown number from the map end up here.
        mState.value = kTriggerReady;
        break;
    }
    mSound.value.Assign(params.GetString("Sound"));
    DialogList(mSDialog, params.GetString("Dialog"));
    DialogList(mDDialog, params.GetString("DynamicDialog"));
    mPlayer.Clear();
}

void trigger::PostSpawn() {
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextActorOfClass("char")) {
        // The character with number 0 is the one who later gets the tutorial text; if there is
        // none, mPlayer stays cleared.
        if (e->GetCharID() == 0) {
            mPlayer.SetFromEntity(e);
            break;
        }
    }
    if (mState.value == kTriggerSetOff && std::fabs(mTriggerDelay.value) <= 0.001f) Fire();
}

void trigger::SetTriggerState(uint8_t state) {
    mState.value = state;
    // mState is sent to clients, so changes after the spawn go through here to be noticed.
    mState.NoticeChange();
}

void trigger::Triggered() {
    // A second request during the delay or before the reset is dropped, so it can't restart the
    // running delay.
    if (mState.value != kTriggerReady) return;
    Log("Triggered");
    mTimer.Start(mTriggerDelay.value, this, kMsgCommandText, "Fire");
    SetTriggerState(kTriggerSetOff);
}

void trigger::Touched(GameEntity& other) {
    if (!other.IsServerSide() || mState.value != kTriggerReady) return;
    Log("Touched by %s", other.GetName());
    if (!other.IsKindOf("char")) return;
    uint16_t flag = 0;
    // Order matters: an officer under a client's control counts as a player, and only the others
    // as officers. The character type is asked last.
    if (other.IsClientControlled()) {
        flag = kTriggerByPlayer;
    } else if (other.IsKindOf("VSK")) {
        flag = kTriggerByOfficer;
    } else {
        switch (other.GetCharType()) {
        case 2:
            flag = kTriggerByCivilian;
            break;
        case 3:
            flag = kTriggerBySuspect;
            break;
        case 4:
            flag = kTriggerByHostage;
            break;
        default:
            break;
        }
    }
    // A character type without a flag leaves 0 and sets nothing off.
    if (flag && (mFlags.value & flag)) Triggered();
}

void trigger::Shot(const TraceResult&, ShotPath&) {
    if (mState.value != kTriggerReady || !(mFlags.value & kTriggerByShot)) return;
    Log("Shot");
    Triggered();
}

void trigger::UseGeneric() {
    if (mState.value != kTriggerReady) return;
    Log("UseGeneric");
    if (mFlags.value & kTriggerByUse) Triggered();
}

void trigger::UseToolkit() {
    if (mState.value != kTriggerReady || !(mFlags.value & kTriggerByToolkit)) return;
    Log("UseToolkit");
    // Fires at once without TriggerDelay, which CanUseToolkit has reported as the working time.
    // The state must be set off first, or Fire would return without doing anything.
    SetTriggerState(kTriggerSetOff);
    Fire();
}

bool trigger::CanUseGeneric() const {
    return (mFlags.value & kTriggerByUse) && mState.value == kTriggerReady;
}

bool trigger::CanUseToolkit(float* seconds) const {
    if (!(mFlags.value & kTriggerByToolkit) || mState.value != kTriggerReady) return false;
    // The work takes at least 5 seconds: a delay of 2 reports 5, a delay of 8 reports 8. The
    // pointer may be null when only the answer is wanted.
    if (seconds) *seconds = mTriggerDelay.value < 5.0f ? 5.0f : mTriggerDelay.value;
    return true;
}

void trigger::Fire() {
    // A "Fire" command to a ready trigger does nothing, and a delay that runs out after Disable is
    // ignored here too.
    if (mState.value != kTriggerSetOff) return;
    const bool dynamic = DynamicMode();
    const char* tutorial = TextOf(dynamic ? mDTutMsg : mSTutMsg);
    if (tutorial[0]) {
        // The handle may no longer lead to a character; the message is then skipped and the rest
        // still happens.
        if (auto* player = dynamic_cast<Char*>(mPlayer.GetServerEntity())) {
            player->mTutorialMsg.value.Assign(tutorial);
            player->mTutorialMsg.ForceResend();
        }
    }
    const char* target = TextOf(mTarget);
    if (target[0]) {
        const int found = SendTriggerToTargets(target);
        Log("Triggered entity %s (%d found)", target, found);
    }
    const char* dialog = TextOf(dynamic ? mDDialog : mSDialog);
    if (dialog[0]) SendTriggerToTargets(dialog);
    static const char* const kEffects[] = {"trigger_smokepuff", "trigger_small_sparks", "trigger_big_sparks"};
    const GVector none{0, 0, 0};
    // Values 1 to 3 choose from the table, 1 being the smoke puff; 0 or anything above 3 spawns no
    // built-in effect. Effect2 is independent, so both can appear.
    if (mEffect.value >= 1 && mEffect.value <= 3) SpawnServerEffect(kEffects[mEffect.value - 1], mPos.value, none, "");
    if (TextOf(mEffect2)[0]) SpawnServerEffect(TextOf(mEffect2), mPos.value, none, "");
    const char* sound = TextOf(mSound);
    if (sound[0]) {
        int32_t index = 0;
        GetSoundData(sound, &index);
        PlayServerSound(index, &mPos.value);
    }
    // A negative ResetDelay makes a trigger for one use: -1 disables it after firing, and only
    // "Enable" makes it ready again. Zero still passes through the fired state and the timer.
    if (mResetDelay.value >= 0.0f) {
        mTimer.Start(mResetDelay.value, this, kMsgCommandText, "Reset");
        SetTriggerState(kTriggerFired);
    } else {
        Disable();
    }
}

void trigger::Reset() {
    // A reset that arrives after the trigger was disabled must not bring it back, so only the
    // fired state is left this way.
    if (mState.value != kTriggerFired) return;
    Log("Ready");
    SetTriggerState(kTriggerReady);
}

void trigger::Enable() {
    // Only a disabled trigger reacts, so enabling one that is set off or fired does not cut its
    // delay short.
    if (mState.value != kTriggerDisabled) return;
    Log("Ready");
    SetTriggerState(kTriggerReady);
}

void trigger::Disable() {
    if (mState.value == kTriggerDisabled) return;
    Log("Disabled");
    // The timer is left running; whatever it still delivers is refused by the state checks in Fire
    // and Reset.
    SetTriggerState(kTriggerDisabled);
}

int trigger::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    // "Fire" and "Reset" below are also the texts the timer carries, so renaming either word would
    // break the delays.
    if (count < 1 || !words[0]) return actor::HandleCommand(words, count, reply);
    const char* w = words[0];
    if (StrEqualNoCase(w, "Shot")) {
        Log("Shot");
        // The ready state is checked inside Triggered, so only the flag is tested here.
        if (mFlags.value & kTriggerByShot) Triggered();
    } else if (StrEqualNoCase(w, "UseGeneric")) {
        UseGeneric();
    } else if (StrEqualNoCase(w, "UseToolkit")) {
        UseToolkit();
    } else if (StrEqualNoCase(w, "Fire")) {
        Fire();
    } else if (StrEqualNoCase(w, "Reset")) {
        Reset();
    } else if (StrEqualNoCase(w, "Enable")) {
        Enable();
    } else if (StrEqualNoCase(w, "Disable")) {
        Disable();
    } else {
        return actor::HandleCommand(words, count, reply);
    }
    return 1;
}

bool trigger::TakesTrace(uintptr_t purpose) const {
    // Unless it is ready, the trigger lets each ray pass, so it can't block what lies behind it.
    if (mState.value != kTriggerReady) return false;
    switch (purpose) {
    case 1:
        return (mFlags.value & kTriggerByShot) != 0;
    case 2:
        // A use ray also finds triggers meant for the toolkit, while purpose 3 finds those alone.
        return (mFlags.value & (kTriggerByUse | kTriggerByToolkit)) != 0;
    case 3:
        return (mFlags.value & kTriggerByToolkit) != 0;
    default:
        return false;
    }
}

void trigger::RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                      uintptr_t argument) {
    // When the purpose doesn't fit, the result is left untouched and an earlier hit in it
    // survives.
    if (TakesTrace(argument)) actor::RayTest(start, end, flags, result, argument);
}

int trigger::SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                                    float& entry, float& exit) {
    // Refused before the sphere test; 0 then means no hit, and entry and exit are not written.
    if (!TakesTrace(argument)) return 0;
    return actor::SegmentTestBoundSphere(start, end, flags, argument, entry, exit);
}
