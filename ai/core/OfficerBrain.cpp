// The officer's own mind: what urgent thing takes it over this turn before
// its team's orders do, and its weapon light for dark rooms.
#include <algorithm>
#include <cstdio>

#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharInventory.h"
#include "game/characters/RoomView.h"

namespace {

// How long the weapon light stays on after the last dark room.
constexpr float kLightHold = 5.0f;
// The inventory's light state when it shines.
constexpr uint8_t kLightShining = 1;

void CopyCoords(GridPoint& to, const GridPoint& from) {
    // Only the coordinates are copied; the destination keeps its own distSq scratch value.
    to.x = from.x, to.y = from.y, to.z = from.z;
}

const char* RoleNameOf(uint32_t role) {
    // Roles 5 to 9 repeat the names of 0 to 4. An unknown role gives null, and BindToChar then
    // leaves roleName as it was.
    switch (role) {
    case 0:
    case 1:
    case 5:
    case 6: return "RED_1";
    case 2:
    case 7: return "RED_2";
    case 3:
    case 8: return "BLUE_1";
    case 4:
    case 9: return "BLUE_2";
    default: return nullptr;
    }
}

bool StandsFreeOrComplies(const AICharacter& b) {
    const int32_t c = b.Condition();
    return b.IsPresent() && (c == kCharStanding || c == kCharComplying);
}

// The target aims at the officer: its aim within one compass step of the
// direction from it to the officer, in aim mode 1; or it is firing a burst.
bool ThreatensOfficer(const AICharacter& target, const AICharacter& officer) {
    if (target.kind == kBrainOfficer || target.kind == kBrainSuspect) {
        const auto& armed = static_cast<const AICombatant&>(target);
        // A burst counts whatever the aim is, so this comes before the aim mode test that would
        // otherwise turn the target down.
        if (armed.itemUse.kind == ItemKind::FireBurst) return true;
    }
    if (!target.character || target.character->mAimType.value != 1) return false;
    int8_t aim = kDirNone, toOfficer = kDirNone;
    DirFromAngle(aim, target.character->mAimHeading.value);
    DirStep::FromPoints(toOfficer, target.position, officer.position);
    // With no direction between the two, as when they share a spot, the aim cannot be judged and
    // the answer is no.
    return toOfficer != kDirNone && DirsWithinOne(aim, toOfficer);
}

bool SideIsDynamic(int32_t side) {
    const AI_Entity* manager = TheAIManager();
    // Outside team games each side counts as dynamic. In a team game without a manager none does.
    return !IsTeamGameType() || (manager && manager->sideDynamic[side]);
}

} // namespace

void AIOfficer::Think(float now) {
    ChooseBehaviour(now);
}

void AIOfficer::BindToChar(int8_t i, Char* c) {
    Init(c, kBrainOfficer, i);
    // Init has to run first, as both points start from the position it sets up.
    CopyCoords(holdPoint, position);
    CopyCoords(clearTrailPoint, position);
    huntTarget = nullptr;
    leaderReferenceCell = cell;
    if (!c) return;
    // Maps the character's value to a 0 to 100 scale with 60 as the middle: 0 gives 60, 10 gives
    // 80, 20 and above give 100, -30 and below give 0.
    experience.Set(static_cast<int16_t>(std::clamp(c->mAIExperience.value * 2 + 60, 0, 100)));
    if (const char* name = RoleNameOf(c->mCharRole.value)) std::snprintf(roleName, sizeof roleName, "%s", name);
}

void AIOfficer::ChooseBehaviour(float now) {
    // Cleared at the start of each turn; an item starter that runs during the turn sets it again,
    // and ActionStep then stays out.
    engagedThisTurn = 0;
    actedThisTurn = 0;

    // A path search under way goes on and is the whole turn; one whose officer can no
    // longer walk is dropped.
    if (IsPresent() && IsAIDriven() && mover.IsSearching()) {
        const int32_t c = Condition();
        if (IsPlaced() && (c == kCharStanding || c == kCharComplying || c == kCharHiding)) {
            // The search is spread over turns. Meanwhile the officer answers only a threat that
            // aims at him or fires a burst, and the rest of the turn, including orders and item
            // steps, is skipped.
            mover.path.Continue();
            if (CountThreats(true) > 0)
                if (AICharacter* target = FindNearestThreat(); target && ThreatensOfficer(*target, *this))
                    AttackTarget(target, target->position, now);
            actedThisTurn = 1;
            return;
        }
        mover.path.ClearRoute();
    }
    if (!character || !StandsFreeOrComplies(*this)) {
        CheckEvacuation(now);
        return;
    }
    // Only AI officers wait for their think time; a player's officer goes through here on each
    // call.
    if (now < nextThinkTime && IsAIDriven()) return;
    const GridPoint* itemPoint = GetTargetPoint();
    UpdateMovement(now, itemPoint && IsGridPointSet(*itemPoint) ? 1 : 0);
    behaviourActive = 0;

    // A player's officer only lends its eyes: what it sees feels watched.
    if (!IsAIDriven()) {
        auto stare = [&](AICharacter* target) {
            if (!target) return;
            // The squared distance can exceed 32 bits, so it is clamped before it goes into the
            // scratch word that OnAimedAt is given.
            position.distSq = static_cast<uint32_t>(
                std::min<int64_t>(PlainDistanceSq64(position, target->position), UINT32_MAX));
            target->OnAimedAt(position.distSq, now);
        };
        if (CountThreats(true) > 0) stare(FindNearestThreat());
        if (vision.CountSeen(kBrainCivilian, true) > 0) stare(vision.FindNearest(*this, position, kBrainCivilian));
        return;
    }

    AI_Entity* manager = TheAIManager();
    AIOfficer* rogue = manager ? manager->rogueOfficer : nullptr;
    if (!IsTeamGameType()) {
        RunFreeForAll(now);
        behaviourActive = 0;
    } else if (rogue && rogue != this && StandsFreeOrComplies(*rogue)) {
        HuntRogue(*rogue, now);
    } else {
        // The chain below runs from most to least urgent and takes the first branch that fits.
        // Setting behaviourActive is what keeps the command state from running this turn.
        const char* chosen = nullptr;
        // Two characters are enemies when exactly one of them has mAIFriendly equal to 1. Values 0
        // and 2 therefore count as the same side, 1 and 2 as opposed.
        const bool shooterIsEnemy = shooterKnown && shooter && shooter->character && shooter->IsAIDriven() &&
                                    (shooter->character->mAIFriendly.value == 1) !=
                                        (character->mAIFriendly.value == 1);
        const bool seesHostile = CountThreats(true) > 0;
        if (shooterIsEnemy) {
            if (itemActionState > 5) ResetItemAction();
            TakeCoverAndFight(shooter->position, now, shooter, alerted, 1);
            NoteDisturbance(now, kNoOfficer);
            behaviourActive = 1;
            chosen = "Covering Shooter";
        } else if (commandState == CmdState::Flashbang || commandState == CmdState::Gas ||
                   commandState == CmdState::BangRoom || commandState == CmdState::Following) {
            // A throw or the follow is not interrupted.
        } else if (seesHostile && HandleSuspect(now) == 1) {
            // HandleSuspect does its work inside the condition. Any result but 1 lets the chain go
            // on, so the later branch for threats not seen right now can call it a second time in
            // the same turn.
            behaviourActive = 1;
            chosen = "Handling Suspect";
        } else if (commandState == CmdState::Handcuffing) {
        } else if (IsGridPointSet(vision.pointOfInterest)) {
            // The command state still runs this turn.
            TakeCoverAndFight(vision.pointOfInterest, now, nullptr, 0, 1);
            SetStateName("Target Shooting");
        } else if (CountThreats(false) > 0 && HandleSuspect(now) == 1) {
            behaviourActive = 1;
            chosen = "Handling Suspect";
        } else if (vision.CountSeen(kBrainCivilian, false) > 0 && HandleCivilian(now) == 1) {
            behaviourActive = 1;
            chosen = "Handling Civilian";
        } else if (huntRequested && huntTarget && !(FindAITeam(team) && FindAITeam(team)->action == kActMoveToCover)) {
            behaviourActive = 1;
            // The request is used up by one engagement; a new one must be made before the hunt
            // takes a turn again.
            huntRequested = 0;
            EngageTarget(huntTarget, huntTarget->position, now, 0, 0);
            chosen = "Hunting";
        } else if (gunfireHeard && now < soundTime + gAITuning.StressDelay && soundStrength >= 50 &&
                   IsIdleCommandState() && IsGridPointSet(soundPoint)) {
            // Heard shots draw the officer only while they are fresh, loud enough and he has no
            // command under way. There is no target to pass, just the place of the sound.
            behaviourActive = 1;
            EngageTarget(nullptr, soundPoint, now, 0, 0);
            chosen = "Hunting Gunfire";
        } else {
            contactReported = 0;
        }
        if (chosen) SetStateName(chosen);
    }

    // Runs after the choice, so an item started this turn is not stepped twice. The 0 tells it
    // that no timer brought it here.
    ActionStep(now, 0);
    const bool leader = character->mCurCharRole.value == 0 || character->mCurCharRole.value == 5;
    if (!behaviourActive) {
        if (IsTeamGameType()) {
            if (leader) RunElementLeader(now);
            UpdateCommandState(now);
        }
    } else {
        actedThisTurn = 1;
        if (IsTeamGameType() && leader) RunElementLeader(now);
    }
    UpdateWeaponLight(now);

    // The shooter is remembered for the stress delay only, and dropped at once when he can no
    // longer stand or comply. This comes last so that the choice above could still use him.
    if (now > shooterTime + gAITuning.StressDelay || !shooter || !StandsFreeOrComplies(*shooter)) {
        shooterKnown = 0;
        shooter = nullptr;
    }
    DecaySound(now);
}

void AIOfficer::HuntRogue(AIOfficer& rogue, float now) {
    if (itemActionState > 5) ResetItemAction();
    if (vision.CanSee(&rogue, true)) {
        // A seen rogue is engaged as a target. Out of sight but within blind-fire range the target
        // is left null, so that only his position is engaged; farther off he is the target again.
        EngageTarget(&rogue, rogue.position, now, 1, 1);
    } else {
        UpdateDistanceSq(position, rogue.position);
        // Close by but out of sight: fire at where he is.
        if (static_cast<int64_t>(position.distSq) < Squared64(gAITuning.FiringBlindRange))
            EngageTarget(nullptr, rogue.position, now, 1, 1);
        else
            EngageTarget(&rogue, rogue.position, now, 1, 1);
    }
    if (speechTimer.MaySpeak(now, 2)) Say(now, "SHOT_OFFICER", 0, "OFF_HIM", nullptr, 2);
    // The command is dropped once, not entered anew on each turn of the hunt, and the hold point
    // moves to where the officer now stands.
    if (commandState != CmdState::None) EnterCommandState(CmdState::None);
    CopyCoords(holdPoint, position);
    if (AITeam* t = FindAITeam(team)) t->FallBackToCoverExits();
    if (AI_Entity* manager = TheAIManager()) manager->MarkSideCompromised(Side());
    behaviourActive = 1;
    SetStateName("Hunting Rogue");
}

void AIOfficer::UpdateWeaponLight(float now) {
    if (gCubeCellMap && cell != kNoCell && cell < gCubeCellMap->cellCount) {
        NavRoom* room = gCubeCellMap->GetCubeCell(cell).Primary();
        const RoomView* view = room ? AsRoomView(room->Entity()) : nullptr;
        // Either the navigation room or the game's room entity can report the level 1 that counts
        // as dark; one of them is enough.
        const bool dark = (room && room->LightLevel() == 1) || (view && view->GetLightLevel() == 1);
        if (dark || (view && view->UsesFlashlight() && SideIsDynamic(Side()))) {
            lightOn = 1;
            // Each turn in such a room pushes the end on. Last dark turn at time 10 means the
            // light stays on until 15, which avoids flicker when crossing a doorway.
            lightUntil = now + kLightHold;
        }
    }
    if (!character || !lightOn) return;
    CharInventory& inventory = character->Inventory();
    // The inventory offers only a toggle, so its real state is read first. Toggling without that
    // test would switch a shining light off.
    const bool shining = inventory.mFlashlight.value == kLightShining;
    if (now > lightUntil) {
        // The request is dropped even if the light is already out, so later turns return early
        // until a dark room asks again.
        lightUntil = 0.0f;
        lightOn = 0;
        if (shining) inventory.ToggleFlashlight();
    } else if (now < lightUntil && !shining) {
        inventory.ToggleFlashlight();
    }
}

// The element leader is not built yet: it never takes the officer over.
void AIOfficer::RunElementLeader(float) {}
