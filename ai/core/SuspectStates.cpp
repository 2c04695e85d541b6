// The workers that carry out a suspect's behaviour state. Each runs once per
// turn, may switch behaviourState itself, names what it does and leaves the
// moving, aiming and shooting to the mover and the engagement steps.
#include "ai/core/AICharacter.h"
#include "ai/core/AIPassages.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/BehaviourSupport.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/PathPoint.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/data/Random.h"
#include "game/entity/GameEntity.h"

namespace {

// The lowest soundValue that makes a suspect react. RunIdle and RunFlee accept 20 itself, while
// RunAttack also wants the remembered level to be above 20 before it fires blind.
constexpr int32_t kWakeSound = 20;
constexpr uint8_t kAimLowered = 0;
constexpr uint8_t kAimRaised = 1;
constexpr uint8_t kUseBomb = 5;

void AimWeapon(AICharacter& brain, uint8_t raised) {
    if (brain.character) brain.character->PostAimEvent(raised, 1.0f);
}

AICharacter* NearestKnown(const AICharacter& brain, int kind) {
    return brain.vision.FindNearest(brain, brain.position, kind);
}

// Both sides are squared, so no root is taken. A negative distance means none could be measured
// and counts as not within the limit, however large the limit is.
bool Within(const GridPoint& a, const GridPoint& b, int64_t limit) {
    const int64_t d = PlainDistanceOrNone(a, b);
    return d >= 0 && d <= Squared64(limit);
}

// Unlike Within, this measures along the path, and it checks both points first so that an unset
// one is never measured.
bool PathWithin(const GridPoint& a, const GridPoint& b, int64_t limit) {
    return a.IsSet() && b.IsSet() && PathDistanceSq64(a, b) <= Squared64(limit);
}

// A random waypoint node of the cell; unset when it has none.
GridPoint RandomNodeOfCell(uint16_t cell) {
    // A missing map, kNoCell or an index past the end yields an unset point, so callers must test
    // IsSet before they move anywhere.
    if (!gCubeCellMap || cell == kNoCell || cell >= gCubeCellMap->cellCount) return {};
    const CubeCell& c = gCubeCellMap->GetCubeCell(cell);
    // Also keeps the modulo on the next line from dividing by zero.
    if (c.waypointCount <= 0) return {};
    const WaypointNodeRecord* node = c.waypoints[GameRand() % c.waypointCount];
    return node ? node->point : GridPoint{};
}

// Answers 0 when there is no map or no valid cell, which RunIdle treats like a cell with too few
// nodes to walk around in.
int32_t NodeCountOfCell(uint16_t cell) {
    if (!gCubeCellMap || cell == kNoCell || cell >= gCubeCellMap->cellCount) return 0;
    return gCubeCellMap->GetCubeCell(cell).waypointCount;
}

} // namespace

// The event is posted only while the suspect complies, so the workers can call this at the start
// of every turn. The deathmatch check stands apart from that and runs on each call.
void AISuspect::Uncomply() {
    if (!character) return;
    if (IsComplying()) character->PostUncomplyEvent(nullptr);
    if (IsDeathmatchGame() && character->mPrimaryItem.value == 0) character->SetKillMeNow(1);
}

// The hasWeapon flag makes a second call harmless. Without a character nothing is dropped and the
// flag keeps its value.
void AISuspect::DropWeapon() {
    if (!hasWeapon || !character) return;
    character->PostItemDropEvent(nullptr);
    hasWeapon = 0;
}

// Runs in two stages: a suspect who is neither forced nor already complying may still hold out,
// otherwise he gives in once and then waits. While waiting he stays put as long as an officer is
// known or he was seen lately, and flees when neither holds.
void AISuspect::RunComply(float now, bool force) {
    const int32_t D = disturbanceCount;
    // Each disturbance weighs as much as 20 points of stress. With stress 30 and aggression 50,
    // one disturbance gives 50 <= 50 and he holds out; a second gives 70 and he complies.
    if (!force && !IsComplying() && stress.Get() + 20 * D <= aggression.Get()) {
        CancelItemAction();
        mover.preciseStop = 0;
        // With nobody watching there is no reason to stand still, so he goes over to state 1, the
        // one RunFlee keeps while it is running.
        if (!IsSeenLately(now)) {
            behaviourState = 1;
            return;
        }
        // Happens once, since DropWeapon clears hasWeapon. The lower aggression also makes the
        // test above harder to pass on the next turn, so holding out tends to end in complying.
        if (hasWeapon) {
            DropWeapon();
            Say("SURRENDER", now);
            aggression.AdjustMeter(-10);
        }
        StandFacing(*this, SurrenderThreatPoint(*this), now);
        SetStateName("Surrendering");
        behaviourState = 0;
        return;
    }
    // Only the turn on which he gives in comes here. The restraint deadline therefore counts from
    // the moment of surrender and is not pushed back on later turns.
    if (!IsComplying()) {
        DropWeapon();
        evacuationDeadline = now + gAITuning.RestraintWait;
        StopMove(now, true);
        if (character) character->PostComplyEvent(nullptr);
        CancelItemAction();
        // Counts 0 and 1 give the first line, 2 and 3 the second, and 4 or more the third.
        Say(D < 2 ? "COMPLY_1" : D < 4 ? "COMPLY_2" : "COMPLY_3", now);
    }
    if (AICharacter* officer = NearestKnown(*this, kBrainOfficer)) {
        SetStateName("Complying");
        focusPoint = officer->position;
        behaviourState = 0;
        return;
    }
    // Nobody about and nobody watching: the suspect makes a run for it.
    if (!IsSeenLately(now)) {
        // Passing true forces a fresh escape point. RunFlee calls Uncomply first, which ends the
        // surrender.
        RunFlee(now, true);
        return;
    }
    SetStateName("Waiting to Escape");
    behaviourState = 0;
}

// Picks an escape point when the run is new or runPoint is unset, then on every turn decides what
// to do with the weapon, whether he can leave the world and whether the run is over. A set
// runPoint is the sign that an escape is under way, so clearing it forces a new choice.
void AISuspect::RunFlee(float now, bool isNew) {
    Uncomply();
    if (isNew || !runPoint.IsSet()) {
        // What he runs from is chosen in order: the nearest threat, a loud enough noise, the
        // nearest known officer. If none is there the point is cleared, and the next test sends
        // him to hide.
        AICharacter* threat = CountThreats(true) > 0 ? FindNearestThreat() : nullptr;
        if (threat)
            focusPoint = threat->position;
        else if (soundValue >= kWakeSound && soundPoint.IsSet())
            focusPoint = soundPoint;
        else if (AICharacter* officer = NearestKnown(*this, kBrainOfficer))
            focusPoint = officer->position;
        else
            focusPoint.Clear();
        // An escape needs something to run from, a way out and a map. RunHide sets the state
        // itself, so nothing more is done here.
        if (!focusPoint.IsSet() || !HasWayOut() || !gCubeCellMap) {
            runPoint.Clear();
            RunHide(now, true);
            return;
        }
        GridPoint escape;
        const bool found = FindEscapePoint(*gCubeCellMap, position, focusPoint, escape,
                                           character && character->mAIFriendly.value == 1 ? 1 : 0);
        if (!found || !RunAvoidingOfficers(*this, escape, escape, now)) {
            AI_Entity* manager = TheAIManager();
            // With no route out, a disturbed suspect in an officer's view turns to state 5 and
            // fights; otherwise he turns to state 2 and hides.
            if (manager && manager->IsSeenByOfficer(*this, 1) && disturbed) {
                behaviourState = 5;
            } else {
                runPoint.Clear();
                behaviourState = 2;
            }
            return;
        }
        runPoint = escape;
    }
    const int32_t A = aggression.Get(), S = stress.Get();
    // Aggression must lead stress by more than 20 for him to keep fighting on the run. With 50
    // against 40 he only flees; with 70 against 40 he shoots at a threat, or sees to his weapon if
    // there is no threat or he is unarmed.
    if (A - S <= 20) {
        // Panic needs stress more than 30 above aggression, for example 65 against 30. The line is
        // spoken without asking isNew, because dropping the weapon already limits it to one time.
        if (S > A + 30 && hasWeapon) {
            DropWeapon();
            Say("FLEE", now);
        } else {
            CancelItemAction();
            if (isNew) Say("FLEE", now);
        }
        SetStateName("Fleeing");
    } else if (CountThreats(true) > 0 && hasWeapon) {
        if (AICharacter* threat = FindNearestThreat()) FireAtPoint(threat->position, now);
        SetStateName("Run and Shoot");
    } else {
        CheckWeapon(0);
        // CheckWeapon may leave the mover with another goal, so runPoint follows it and the two
        // stay in step.
        if (mover.path.goal.IsSet()) runPoint = mover.path.goal;
        SetStateName("Getting Gun");
    }
    AI_Entity* manager = TheAIManager();
    // He leaves only near an escape node, out of officers' view and after the CanEscapeNow time.
    // The return matters: once removed from the world, he must not go on to the movement and state
    // changes below.
    if (gCubeCellMap && gCubeCellMap->IsNearEscapeNode(position) && manager && !manager->IsSeenByOfficer(*this, 1) &&
        now > gAITuning.CanEscapeNow && character) {
        character->RemoveFromWorld(nullptr);
        return;
    }
    // An idle mover means the run has ended, whether or not he could leave, so the point is
    // dropped and he hides next.
    if (IsMoverIdle(*this)) {
        runPoint.Clear();
        behaviourState = 2;
    } else {
        SetStateName("Fleeing");
        behaviourState = 1;
    }
}

// Keeps the present hiding place while the threat stays near where it was when the place was
// chosen, and looks for a new one otherwise. Without cover he attacks instead.
void AISuspect::RunHide(float now, bool isNew) {
    AimWeapon(*this, kAimLowered);
    GridPoint threat;
    if (AICharacter* officer = NearestKnown(*this, kBrainOfficer))
        threat = officer->position;
    else if (HeardRecentGunfire(*this, now) && soundPoint.IsSet())
        threat = soundPoint;
    else
        threat = AI_Entity::GetLeaderPosition(0);
    AI_Entity* manager = TheAIManager();
    const bool seen = manager && manager->IsSeenByOfficer(*this, 1);
    // lastThreatPoint changes only when a new place is sought, so a threat that creeps along in
    // small steps still adds up to a new search once it is beyond CharacterProximity.
    const bool keep = !isNew && runPoint.IsSet() && lastThreatPoint.IsSet() &&
                      PathWithin(threat, lastThreatPoint, gAITuning.CharacterProximity);
    if (!keep) {
        lastThreatPoint = threat;
        GridPoint hidingPoint;
        // If no hiding point is found, cover is sought with the threat's own position instead.
        focusPoint = FindHidingPoint(*this, threat, hidingPoint) ? hidingPoint : threat;
        const bool covered = focusPoint.IsSet() && SeekCover(focusPoint, now, 0);
        // Cover without a ready path is accepted only when no officer sees him, since he would
        // otherwise be standing in plain view.
        if (!covered || (!mover.HasReadyPath() && seen)) {
            RunAttack(now, true);
            return;
        }
        runPoint = mover.path.goal;
    }
    SetStateName("Seeking Hiding Place");
    behaviourState = 2;
    // No ready path means there is nowhere left to walk. Unseen, he settles here and watches
    // focusPoint; seen in a place he had kept, he goes back to fleeing.
    if (!mover.HasReadyPath()) {
        if (!seen) {
            SetTargetPoint(focusPoint);
            SetStateName("In Hiding Place");
        } else {
            behaviourState = 1;
        }
    }
}

// Either starts a short walk, watches a known officer, or handles a nearby civilian, in that
// order. The walk needs a turn with no threats on which a move is due, so the other two get their
// chance between walks.
void AISuspect::RunIdle(float now, bool isNew) {
    // Outside a new state, a further walk waits until the path is used up and more than three
    // seconds have passed since lastMoveTime.
    const bool moveOn = isNew || (!mover.HasReadyPath() && now > lastMoveTime + 3.0f);
    bool newMove = false;
    if (CountThreats(false) == 0 && character && character->mStartMode.value != 5 && moveOn) {
        if (newSound && heardSound && soundValue >= kWakeSound && aggression.Test(1)) {
            RunAttack(now, true);
            return;
        }
        if (character->mStartMode.value == 1) {
            GridPoint door;
            if (gCubeCellMap) {
                SidePointList doors;
                gCubeCellMap->FindNearestDoorPoint(true, doors, position, door, 0);
                if (doors.points.Count() > 0) door = doors.points.At(GameRand() % doors.points.Count()).point;
            }
            // A guard alternates: if the door drawn differs from the point he already has, he goes
            // there; if it is the same, or either is unset, he takes a random node of his cell.
            if (focusPoint.IsSet() && door.IsSet() && PointsDiffer(focusPoint, door)) {
                focusPoint = door;
                SetStateName("Guarding");
            } else {
                focusPoint = RandomNodeOfCell(cell);
                SetStateName("Patrolling");
            }
        } else if (NodeCountOfCell(cell) < 4) {
            RunToRandomDoorPoint(runPoint, now, 0);
            behaviourState = 3;
            ResetItemAction();
            return;
        } else {
            focusPoint = RandomNodeOfCell(cell);
            SetStateName("Walking");
        }
        GridPoint stand;
        PathPointArray occupied(20);
        if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, this);
        if (focusPoint.IsSet() && gCubeCellMap &&
            gCubeCellMap->FindStandPoint(position, focusPoint, stand, 3 * gAITuning.CharacterProximity, false, false,
                                         false, GridPoint{})) {
            if (MoveTo(stand, now, focusPoint, GridPoint{}, GridPoint{}, 0, 0, occupied)) movePoint = mover.path.goal;
        }
        newMove = true;
    } else if (AICharacter* officer = NearestKnown(*this, kBrainOfficer)) {
        focusPoint = officer->position;
        if (disturbanceCount >= 1 && speechTimer.MaySpeak(now, 3)) Say("NO_COMPLY", now);
        SetStateName("Looking");
    } else if (AICharacter* civ = NearestKnown(*this, kBrainCivilian);
               civ && !civ->IsComplying() && civ->character && civ->character->mAIFriendly.value == 1) {
        const int64_t d = PlainDistanceOrNone(civ->position, position);
        // Both sides are squared. A distance that cannot be measured is negative and so takes the
        // near branch, where he stops.
        if (d >= Squared64(2 * gAITuning.CharacterProximity)) {
            PathPointArray avoid(20);
            if (MoveTo(civ->position, now, civ->position, GridPoint{}, GridPoint{}, 0, 0, avoid))
                movePoint = mover.path.goal;
        } else {
            StopMove(now, true);
            focusPoint = civ->position;
        }
        if (speechTimer.MaySpeak(now, 2)) Say("HOSTAGE", now);
        if (!disturbed) civ->NoteDisturbance(0.0f, kNoOfficer);
        if (disturbed && CountThreats(true) > 0 && aggression.Test(1)) {
            Uncomply();
            if (civ->character->mAIFriendly.value == 1) {
                EngageTarget(civ, civ->position, now, 1, 1);
                SetStateName("Shooting a Hostage");
                behaviourState = 7;
            } else {
                RunAttack(now, true);
            }
            return;
        }
        SetStateName("Handling Hostage");
        const int64_t dsq = d < 0 ? 0 : d;
        // OnAimedAt takes 32 bits, so the squared distance is capped first. Uncapped,
        // 5,000,000,000 would wrap to 705,032,704 and look much closer. An unmeasured distance is
        // passed as 0.
        civ->OnAimedAt(static_cast<uint32_t>(dsq > UINT32_MAX ? UINT32_MAX : dsq), now);
    }
    if (newMove && speechTimer.MaySpeak(now, 2)) Say("DO_NOTHING", now);
    if (IsMoverIdle(*this)) {
        WatchPoint(focusPoint, now, 0);
        SetStateName("Waiting");
    }
    AimWeapon(*this, soundValue >= kWakeSound && aggression.Get() > 60 ? kAimRaised : kAimLowered);
    behaviourState = 3;
}

// Other workers fall back on this one when their own plan fails, and it sets state 5 at its end
// for them. It deals first with a known shooter, then with the case of no threats, and last with
// the nearest threat.
void AISuspect::RunAttack(float now, bool forced) {
    (void)forced;
    Uncomply();
    const int32_t A = aggression.Get(), S = stress.Get(), E = experience.Get();
    if (shooterKnown && shooter) {
        focusPoint = shooter->position;
        TakeCoverAndFight(focusPoint, now, shooter, alerted, 1);
        SetStateName("Attacking");
    } else if (CountThreats(true) == 0) {
        if (E > gAITuning.MinReloadExperience && IsLowOnAmmo()) {
            CheckWeapon(0);
            SetStateName("Reloading");
        } else if (!heardSound) {
            if (focusPoint.IsSet()) {
                TakeCoverAndFight(focusPoint, now, nullptr, 0, 0);
                SetStateName("Taking Cover");
            } else {
                if (gCubeCellMap && cell != kNoCell && cell < gCubeCellMap->cellCount) {
                    const CubeCell& c = gCubeCellMap->GetCubeCell(cell);
                    for (int i = 0; i < c.waypointCount; ++i) {
                        const WaypointNodeRecord* node = c.waypoints[i];
                        if (!node) continue;
                        // The first node is only a fallback. Each passage node found later
                        // replaces it, so the last passage in the cell wins.
                        if (i == 0 || node->IsPassage()) focusPoint = node->point;
                    }
                }
                SetStateName("Cover Entrance");
                TakeCoverAndFight(focusPoint, now, nullptr, 0, 0);
            }
        } else {
            focusPoint = soundPoint;
            const int32_t remembered = SoundLevel(now);
            // Blind fire needs a weapon, aggression of at least 71, a noise still remembered above
            // 20 and no clear line to it. A suspect whose mAIFriendly is 1 is ruled out.
            const bool fireBlind = !(soundValue < kWakeSound || remembered <= kWakeSound ||
                                     (character && character->mAIFriendly.value == 1) ||
                                     IsGridLineClear(position, focusPoint, false, true) || !hasWeapon || A < 71);
            // The noise must also be fresh: the remembered level may lie at most three seconds'
            // worth of decay below soundValue. If the decay were 5 a second, a sound of 60 would
            // have to be remembered at 45 or more.
            if (fireBlind && Within(position, focusPoint, gAITuning.FiringBlindRange) &&
                remembered + 3 * gAITuning.DecayPerSecond >= soundValue) {
                // About where the noise came from: -10..40 across and -10..10 in height. The lean
                // to one side is how the suspects were tuned, so it stays.
                GridPoint aim = focusPoint;
                aim.x += GameRand() % 51 - 10;
                aim.z += GameRand() % 51 - 10;
                aim.y += GameRand() % 21 - 10;
                EngageTarget(nullptr, aim, now, 1, 0);
                SetStateName("Firing Blind");
            } else {
                TakeCoverAndFight(focusPoint, now, nullptr, 0, 0);
                SetStateName("Taking Cover from Noise");
            }
        }
    } else if (AICharacter* threat = FindNearestThreat()) {
        focusPoint = threat->position;
        if (E > gAITuning.MinReloadExperience && IsLowOnAmmo()) {
            if (SeekCover(focusPoint, now, 0)) {
                SetStateName("Hiding to Reload");
                AttackTarget(threat, focusPoint, now);
            }
        } else if (S > A && SeekCover(focusPoint, now, 0)) {
            SetStateName("Hiding to Recover");
            AttackTarget(threat, focusPoint, now);
        } else if (2 * S <= A) {
            const bool fired = AttackTarget(threat, focusPoint, now);
            SetStateName(fired      ? "Attacking"
                         : readying ? "Readying To Attack"
                         : blocked  ? "Can't See to Attack"
                                    : "Trying To Attack");
            if (speechTimer.MaySpeak(now, 3)) Say("ATTACK", now);
        } else {
            const bool fired = TakeCoverAndFight(focusPoint, now, threat, alerted, 1);
            SetStateName(fired      ? "Shooting"
                         : readying ? "Taking Cover - Readying"
                         : blocked  ? "Taking Cover - Can't See"
                                    : "Taking Cover");
            if (Within(position, focusPoint, gAITuning.ClearingDistance) && speechTimer.MaySpeak(now, 3))
                Say("SEEK", now);
        }
    }
    // The defiant line needs a disturbance less than five seconds old and someone who saw him
    // lately.
    if (disturbanceCount >= 1 && now < disturbanceTime + 5.0f && IsSeenLately(now) && speechTimer.MaySpeak(now, 4))
        Say("NO_COMPLY", now);
    behaviourState = 5;
    AimWeapon(*this, kAimRaised);
}

// Follows the latest noise when it lies in a known cell of the map, and otherwise keeps the
// focusPoint he had. With neither, he only takes the name and the state.
void AISuspect::RunHunt(float now, bool isNew) {
    Uncomply();
    if (soundPoint.IsSet() && PointsDiffer(soundPoint, focusPoint) && gCubeCellMap &&
        gCubeCellMap->CellOfGridPoint(soundPoint) != kNoCell)
        focusPoint = soundPoint;
    if (focusPoint.IsSet()) {
        EngageTarget(nullptr, focusPoint, now, 0, 0);
        if (isNew || speechTimer.MaySpeak(now, 1)) Say(hasWeapon ? "HUNT" : "SEEK", now);
    }
    SetStateName("Hunting");
    behaviourState = 6;
    AimWeapon(*this, kAimRaised);
}

// The civilian is looked up afresh on every turn, so once no suitable one is known the suspect
// goes over to RunAttack.
void AISuspect::RunShootHostage(float now) {
    Uncomply();
    AICharacter* civ = NearestKnown(*this, kBrainCivilian);
    if (civ && civ->character && civ->character->mAIFriendly.value == 1) {
        EngageTarget(civ, civ->position, now, 1, 1);
        SetStateName("Shooting a Hostage");
        behaviourState = 7;
        return;
    }
    RunAttack(now, true);
}

// Works in stages over several turns: choose the spot, walk to it, finish speaking, then use the
// bomb until its trigger state changes. A null bomb or an unreachable spot ends in RunAttack.
void AISuspect::RunBomb(float now, GameEntity* bomb) {
    seesOfficer = 1;
    Uncomply();
    if (!bomb) {
        RunAttack(now, true);
        return;
    }
    // State 8 marks the preparation as done, so the spot is worked out and the line spoken once.
    // Later turns rely on the focusPoint stored here.
    if (behaviourState != 8) {
        behaviourState = 8;
        bombTarget.SetFromEntity(bomb);
        GridPoint at;
        WorldToGrid(bomb->GetPos(), at);
        if (gCubeCellMap) gCubeCellMap->ResolveDestination(position, at);
        focusPoint = at;
        Say("BOMB", now);
        ResetItemAction();
    }
    if (!PathWithin(position, focusPoint, gAITuning.MaxReachDistance)) {
        // A new path is asked for only if there is none or it leads elsewhere; otherwise the
        // present one is left to run.
        if (!mover.HasReadyPath() || !GridPointsMatch(mover.path.goal, focusPoint)) {
            PathPointArray avoid(20);
            if (!MoveTo(focusPoint, now, focusPoint, GridPoint{}, GridPoint{}, 0, 1, avoid)) {
                bombTarget.Clear();
                RunAttack(now, true);
                return;
            }
        }
        SetStateName("Blowing a Bomb");
        return;
    }
    StopMove(now, true);
    // He has to finish his line before he touches the bomb, so this turn ends here while speech is
    // still going on.
    if (!speechTimer.IsOver(now)) {
        SetStateName("Heroicly Speaking");
        return;
    }
    const auto* trigger = dynamic_cast<const TriggerView*>(bomb);
    // Only a bomb that is a trigger can end the work this way. State 3 is set before RunIdle,
    // which may still replace it by going into an attack.
    if (trigger && trigger->GetTriggerState() != 0) {
        SetStateName("Blown Up");
        bombTarget.Clear();
        behaviourState = 3;
        RunIdle(now, true);
        return;
    }
    EntityHandle target;
    target.SetFromEntity(bomb);
    // Reached on each turn that he is in range, silent and the trigger has not gone off, so the
    // use event is posted again until then.
    if (character) character->PostGenericUseEvent(kUseBomb, &target, nullptr);
    SetStateName("Blowing a Bomb");
}

// Checks in order for a known shooter, a hostage he can hold, a weapon and an officer too close
// by; each can end the turn. Only after that does he claim the hostage and move.
void AISuspect::RunTakeHostage(float now) {
    Uncomply();
    const int32_t A = aggression.Get(), S = stress.Get();
    const auto shootOrAttack = [&] {
        AICharacter* civ = NearestKnown(*this, kBrainCivilian);
        if (civ && civ->character && civ->character->mAIFriendly.value == 1)
            RunShootHostage(now);
        else
            RunAttack(now, true);
    };
    if (shooterKnown && shooter) {
        // The shooter is answered directly unless aggression is at least 81 and leads stress by 51
        // or more. With 85 against 30 he turns on a civilian; with 85 against 40 he attacks the
        // shooter.
        if (A - S < 51 || A < 81)
            AttackTarget(shooter, shooter->position, now);
        else
            shootOrAttack();
        return;
    }
    // The present hostage is kept only while the link still points back to this suspect and the
    // hostage stands or complies.
    if (!(hostage && hostage->GetLink() == this && StandsOrComplies(hostage))) {
        AICharacter* civ = NearestKnown(*this, kBrainCivilian);
        // A civilian linked to someone else is still free if that holder neither stands nor
        // complies any more.
        const bool free = civ && civ->character && civ->character->mAIFriendly.value == 1 &&
                          !(civ->GetLink() && civ->GetLink() != this && StandsOrComplies(civ->GetLink()));
        if (!free) {
            hostage = nullptr;
            RunAttack(now, true);
            return;
        }
        if (hostage != civ) Say("HOSTAGE", now);
        hostage = civ;
    }
    if (!hasWeapon) {
        RunAttack(now, true);
        return;
    }
    AICharacter* officer = NearestKnown(*this, kBrainOfficer);
    const GridPoint threat = officer ? officer->position : hostage->position;
    if (officer && Within(officer->position, position, 2 * gAITuning.CharacterProximity) && aggression.Test(2)) {
        shootOrAttack();
        return;
    }
    // The claim is made only after the checks above, so a suspect who turns to an attack this turn
    // does not newly tie up a civilian.
    hostage->SetLink(this);
    ResetItemAction();
    if (!Within(hostage->position, position, 3 * gAITuning.CharacterProximity) && IsMoverIdle(*this)) {
        PathPointArray avoid(20);
        MoveTo(hostage->position, now, hostage->position, GridPoint{}, GridPoint{}, 0, 1, avoid);
        SetStateName("Taking a Hostage");
        // Clearing the point makes a later turn choose an escape afresh, from where he then stands
        // with the hostage.
        runPoint.Clear();
    } else if (!runPoint.IsSet()) {
        GridPoint escape;
        // If no escape is found runPoint stays unset, so the search is made again on the next turn
        // that comes this way.
        if (gCubeCellMap && FindEscapePoint(*gCubeCellMap, position, threat, escape,
                                            character && character->mAIFriendly.value == 1 ? 1 : 0)) {
            runPoint = escape;
            RunAvoidingOfficers(*this, escape, threat, now);
        }
        SetStateName("Fleeing with a Hostage");
    } else if (IsMoverIdle(*this)) {
        TakeCoverAndFight(threat, now, officer, 0, aggression.Test(3) ? 1 : 0);
        SetStateName("Has a Hostage");
    }
    SetTargetPoint(threat);
    AimWeapon(*this, kAimRaised);
    behaviourState = 9;
}
