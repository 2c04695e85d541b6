// Doors in a character's way, and how shots, blasts, aimed guns and shouts
// work on its nerves.
#include <algorithm>
#include <cmath>

#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/GridDistance64.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/entity/EntityMessage.h"

namespace {

// The generic use of a door is always a light push.
constexpr uint8_t kDoorUseStrength = 5;

DoorView* DoorOf(const EntityHandle& h) {
    return AsDoorView(h.GetServerEntity());
}

// Stress falls as courage rises: courage 40, scale 8 and factor 10 give 60 * 8 * 10 / 100 = 48,
// and courage 100 gives 0. Dividing last keeps the small products from being lost to truncation.
int16_t Push(int32_t courage, int32_t scale, int32_t factor) {
    return static_cast<int16_t>((100 - courage) * scale * factor / 100);
}

// A flashbang level from the Char: finite and within what a meter holds.
float FlashLevel(const Char& c) {
    // The finite test is needed because clamp lets a NaN through, and converting that to an
    // integer in OnFlashbang would be undefined.
    const float level = c.mFlashbangLevel.value;
    return std::isfinite(level) ? std::clamp(level, 0.0f, 10.0f) : 0.0f;
}

} // namespace

// Sends the use event and starts the wait for its answer. The message must be created first, since
// its serial goes into both the argument and the timer. waitEntity keeps the door for
// CloseDoorBehind.
void AICharacter::UseDoor(const EntityHandle& door, float now) {
    if (door.magic == 0 || !character) return;
    waitEntity.CopyFrom(door);
    EntityMessage message;
    EntityMessage::Create(message, TheAIManager(), character);
    // The argument word names the wait the answer ends, as the manager reads it.
    message.argument = message.serial;
    character->PostGenericUseEvent(kDoorUseStrength, &door, &message);
    waitTimer.mode = AITimer::kWaiting;
    waitTimer.message = message.serial;
    waitTimer.until = 0.0f;
    waitTimer.since = now;
}

// True means the door was used and the mover's wait was set. False covers a door that is neither
// shut nor closing, and also a locked door that an officer has just tried.
bool AICharacter::OpenDoor(const EntityHandle& h, float now) {
    DoorView* door = DoorOf(h);
    if (!door) return false;
    const uint8_t state = door->GetDoorState();
    if (state != kDoorShut && state != kDoorClosing && state != kDoorClosingFast) return false;
    // An officer only tries a locked door: it rattles and stays locked.
    bool opens = true;
    // The exception needs all three: shut, locked and an officer. A closing door is unlocked for
    // everyone.
    if (state != kDoorShut || !door->IsLocked() || kind != kBrainOfficer)
        door->Unlock();
    else
        opens = false;
    UseDoor(h, now);
    if (!opens) return false;

    int16_t noise = gAITuning.NormalOpenDoor;
    if (kind == kBrainOfficer) {
        const AI_Entity* manager = TheAIManager();
        // In a team game a missing manager counts as quiet, the same as side 0 not being dynamic.
        const bool quiet = IsTeamGameType() && !(manager && manager->sideDynamic[0]);
        noise = quiet ? gAITuning.StealthOpenDoor : gAITuning.DynamicOpenDoor;
    }
    PropagateNoise(noise, now);
    if (mover.timer.mode == AITimer::kWaiting) mover.Drive(*this, position, GridPoint{}, now, false, true, false);
    GVector here;
    if (character)
        here = character->mCharPos.value;
    else
        GridToWorld(position, here);
    const bool towards = door->GetSwingSide(here, nullptr) == 1;
    SetMoveStatus(towards ? "Opening Towards Door" : "Opening Away Door");
    const float hurry = mover.hurry ? 1.0f : 0.0f;
    // A door swinging towards the character holds it for 2 seconds, or 1 in a hurry; one swinging
    // away for 1 second, or 0.5.
    const float wait = towards ? 2.0f - hurry : (mover.hurry ? 0.5f : 1.0f);
    mover.timer.SetUntil(now + wait);
    return true;
}

// Works on the door left in waitEntity by the last UseDoor, and only while it is fully open and
// within three reach distances. Both sides of that comparison are squared.
void AICharacter::CloseDoorBehind(float now) {
    GameEntity* entity = waitEntity.GetServerEntity();
    DoorView* door = AsDoorView(entity);
    if (!door || door->GetDoorState() != kDoorOpen) return;
    GridPoint at;
    WorldToGrid(entity->GetPos(), at);
    if (!IsGridPointSet(at) || !IsGridPointSet(position)) return;
    if (PathDistanceSq64(position, at) >= Squared64(3 * gAITuning.MaxReachDistance)) return;
    EntityHandle inUse;
    // UseDoor copies its argument into waitEntity, so a separate handle avoids copying waitEntity
    // onto itself.
    inUse.CopyFrom(waitEntity);
    UseDoor(inUse, now);
    mover.Drive(*this, position, GridPoint{}, now, false, true, false);
    mover.timer.SetUntil(now + 1.0f);
    SetMoveStatus("Closing Door");
}

// The limits are squares of 100, 200 and 400. A distance of 150 gives 22500 and factor 8; exactly
// 100 already falls in the second band.
int32_t AICharacter::ReactionFactor(uint32_t distSq) {
    if (distSq < 10000) return 10;
    if (distSq < 40000) return 8;
    if (distSq < 160000) return 6;
    return 3;
}

void AICharacter::OnFlashbang(float now) {
    if (!character) return;
    Char& c = *character;
    // The player's own AI officers are trained for it.
    if (kind == kBrainOfficer && c.mCharID.value < 10 && !c.mIsClientControlled.value) return;
    const float level = FlashLevel(c);
    flash.Set(static_cast<int16_t>(std::trunc(level * 10.0f)));
    flashTime = now;
    const int32_t f = flash.Get();
    // The second term ignores courage, so even courage 100 takes half the flash. With courage 50
    // and f 80 the stress is 40 + 40 = 80.
    stress.AdjustMeter(static_cast<int16_t>((100 - courage.Get()) * f / 100 + f / 2));
    stressTime = now;
    // Level 0 to 10 gives 0 to 5 draws. Passing both tests spares the character the flashbanged
    // event, but the flash and stress set above remain.
    const int8_t draws = static_cast<int8_t>(std::trunc(level * 0.5f));
    if (courage.Test(draws) && experience.Test(draws)) {
        SaySpeech(*this, now, "BANG", 1);
        return;
    }
    c.PostFlashbangedEvent(nullptr);
    if (!c.mIsClientControlled.value) {
        c.PostAimEvent(0, 1.0f);
        alerted = 1;
        // The pause grows with the level and shrinks with experience: level 10 and experience 50
        // give 5 - 1 = 4 seconds.
        nextThinkTime = now + level * 0.5f - static_cast<float>(experience.Get()) * 0.02f;
    }
    SaySpeech(*this, now, "BANG", 1);
}

void AICharacter::OnShotBy(uint32_t distSq, float now) {
    stress.AdjustMeter(Push(courage.Get(), 8, ReactionFactor(distSq)));
    stressTime = now;
    aggression.AdjustMeter(-15);
    if (!IsInState1()) alerted = 1;
    if (kind != kBrainOfficer) SaySpeech(*this, now, "SHOT", 1);
}

// Shots handled at the same time value add stress once, and none if OnShotBy has already set
// stressTime to now. The alert doesn't depend on that test.
void AICharacter::OnShotAt(uint32_t distSq, float now) {
    if (stressTime < now) {
        stress.AdjustMeter(Push(courage.Get(), 4, ReactionFactor(distSq)));
        stressTime = now;
    }
    if (!IsInState1()) alerted = 1;
}

// Being aimed at adds stress only when more than 2 seconds have passed since stressTime, which
// shots and flashbangs also set, so a steady aim works in steps.
void AICharacter::OnAimedAt(uint32_t distSq, float now) {
    if (!(now > stressTime + 2.0f)) return;
    stress.AdjustMeter(Push(courage.Get(), 2, ReactionFactor(distSq)));
    stressTime = now;
}

// The scale grows by one for every two disturbances: a count of 5 gives 3, so courage 40 at close
// range adds 60 * 3 * 10 / 100 = 18. stressTime is left alone, so shouts don't delay the stress
// from aimed guns.
void AICharacter::OnYelledAt(uint32_t distSq, float) {
    stress.AdjustMeter(Push(courage.Get(), disturbanceCount / 2 + 1, ReactionFactor(distSq)));
    if (IsInState2Or3()) alerted = 1;
}
