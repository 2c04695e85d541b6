// What an officer does when it meets people outside its team's orders: it
// handles the nearest hostile (shout, restrain, fight, gas, report) and the
// nearest civilian or hostage the same way without the fighting, reacts to
// being shot at, and in games without teams picks its own behaviour by a
// weighted draw.
#include <algorithm>

#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

namespace {

constexpr uint8_t kCivilianType = 2;
constexpr uint8_t kHostageType = 4;
constexpr int32_t kGasKind = 5;
// A hostile kept refusing this many shouts is gassed.
constexpr int8_t kMostDisturbed = 7;

// These values index the weight array in RunFreeForAll, which has five entries and is walked from
// 0 to 4, so a new behaviour needs the array and the loop widened with it.
enum FreeForAll : int32_t { kNothing = 0, kTakingCover, kWandering, kHunting, kHandlingCivilian };

bool Counts(const AICharacter* b) {
    return b && b->character && b->IsPresent();
}

// HandleCivilian subtracts kCharSecured from a condition that passes here to pick a line of
// speech, so these three conditions must stay consecutive and in this order.
bool IsDownOrSecured(int32_t c) {
    return c == kCharSecured || c == kCharDowned || c == kCharDead;
}

// An unclaimed character and one claimed by this officer both give false. The signed index is cast
// because the claim is stored unsigned.
bool ClaimedByOther(const AICharacter& x, int8_t officer) {
    return x.claimingOfficer != kNoOfficer && x.claimingOfficer != static_cast<uint8_t>(officer);
}

// The cap keeps a very large distance a large positive number instead of letting it wrap when
// narrowed to 32 bits.
int32_t Root(int64_t squared) {
    return static_cast<int32_t>(std::min<int64_t>(TruncatedRoot64(squared), INT32_MAX));
}

// The side of a role: 0 below 5, else 1.
int32_t SideOfRole(uint32_t role) {
    return role < 5 ? 0 : 1;
}

void GoDynamic(int32_t side) {
    if (AI_Entity* manager = TheAIManager()) manager->MarkSideCompromised(side);
}

bool SideIsStealthy(int32_t side) {
    const AI_Entity* manager = TheAIManager();
    return manager && !manager->sideDynamic[side];
}

// The team a downed officer falls back to: the pair of his own role.
uint8_t TeamOfRole(uint32_t role, uint8_t current) {
    // Roles 0 and 5, and those above 9, belong to no pair here and keep the team they are in.
    switch (role) {
    case 1:
    case 2: return kTeamRed;
    case 3:
    case 4: return kTeamBlue;
    case 6:
    case 7: return kTeamOrange;
    case 8:
    case 9: return kTeamGreen;
    default: return current;
    }
}

} // namespace

// Answers how near the officer may go to x: -1 means leave x alone, 0 means deal with it from a
// distance, 1 means walk up to it. HandleSuspect and HandleCivilian give up on -1 and pass the
// other two on to EngageTarget.
int32_t AIOfficer::CloseInFlag(AICharacter& x) {
    const AITeam* t = FindAITeam(team);
    const int32_t action = t ? t->action : kActNone;
    const uint16_t targetCell = t ? t->targetCell : kNoCell;
    int32_t closeIn = 1;
    if (action == kActMoveToCover) {
        if (ClaimedByOther(x, index)) return -1;
        closeIn = 0;
    } else {
        // Going close needs x in sight and either in the officer's own cell or in the one his team
        // is sent to. The tests below can only add reasons to keep off.
        bool keepOff = !vision.CanSee(&x, true) || (x.cell != cell && x.cell != targetCell);
        if (!keepOff && IsTeamDeathmatchGame()) keepOff = !x.IsComplying();
        if (!keepOff && IsCoopGameType() && x.cell == targetCell && gCubeCellMap && targetCell < gCubeCellMap->cellCount) {
            // A player leading: the room he is to clear is his to take first.
            const AIOfficer* leader = AI_Entity::GetLeader(Side());
            const bool playerLeads = leader && leader->character && leader->character->mIsClientControlled.value;
            const uint8_t camp = character && character->mAIFriendly.value == 1 ? 1 : 0;
            keepOff = playerLeads && !gCubeCellMap->GetCubeCell(targetCell).IsCleared(camp);
        }
        if (keepOff) closeIn = 0;
    }
    // The team orders are tested last so that they win: an order to restrain this very character
    // overrides every reason to keep off found above, and an order to follow forbids closing in.
    if (action == kActRestrain && t && t->targetBrain == &x) return 1;
    if (action == kActFollow) return 0;
    return closeIn;
}

// Returns 1 when the officer has acted on somebody and 0 when there is nobody, when the character
// is already dealt with, or when it is left to another officer. An officer found in view is taken
// before FindNearestThreat is even asked.
uint8_t AIOfficer::HandleSuspect(float now) {
    AICharacter* s = vision.FindNearest(*this, position, kBrainOfficer);
    if (!s) s = FindNearestThreat();
    if (!s || !s->character) return 0;
    const int32_t closeIn = CloseInFlag(*s);
    if (closeIn < 0) return 0;
    const uint8_t close = static_cast<uint8_t>(closeIn);
    const int32_t condition = Counts(s) ? s->Condition() : -1;

    if (IsDownOrSecured(condition)) {
        // The report waits until the body or prisoner is in sight and the speech timer has run
        // out. The flag is set before speaking, so each character is reported once whatever Say
        // returns.
        if (vision.CanSee(s, true) && !s->reported && speechTimer.IsOver(now)) {
            s->reported = 1;
            const char* key = condition == kCharDead     ? "SUSPECT_NEUT"
                              : condition == kCharDowned ? "SUSPECT_DOWN"
                                                         : "SUS_SECURED";
            Say(now, key, 0, condition == kCharSecured ? "ALL" : "STEALTH", s, 2);
        }
        return 0;
    }

    // An armed hostile that has seen an officer gives the side away.
    const int32_t side = SideOfRole(character->mCharRole.value);
    if (s->vision.CountSeen(kBrainOfficer, true) > 0 && s->HasWeapon() && s->nextThinkTime <= now && !s->disturbed &&
        IsTeamGameType() && SideIsStealthy(side)) {
        // The side turns dynamic only if the line was really spoken. Otherwise it stays stealthy
        // and the same test can succeed on a later pass. The team is told of an unclaimed hostile
        // in both cases.
        if (Say(now, "COMPROMISED", 0, nullptr, nullptr, 2)) GoDynamic(side);
        if (s->claimingOfficer == kNoOfficer) TeamShooterEngaged(team, s, this);
    }

    int8_t facing = kDirNone, toward = kDirNone;
    DirFromAngle(facing, s->character->mAimHeading.value);
    DirStep::FromPoints(toward, s->position, position);
    const bool aiming = s->character->mAimType.value == 1;

    // Cover from an armed hostile when too shaken or not ready to shoot, else go at it.
    const auto coverOrEngage = [&](uint8_t fire) {
        if (itemActionState >= kActionApproach) ResetItemAction();
        // Stress above experience, or a weapon that is not ready, sends the officer to cover only
        // from an armed hostile; an unarmed one is engaged all the same.
        if (s->HasWeapon() && (stress.Get() > experience.Get() || !IsWeaponReady()))
            SeekCover(s->position, now, 0);
        else
            EngageTarget(s, s->position, now, fire, close);
    };

    if (s->kind == kBrainOfficer) {
        EngageTarget(s, s->position, now, 1, close);
    } else if (condition == kCharComplying) {
        if (!s->compliedSaid) {
            Say(now, "SUS_COMPLIED", 0, "ALL", nullptr, 2);
            s->compliedSaid = 1;
        }
        // This return comes after the compliance line, so an officer may announce a suspect that
        // another one has claimed, but he does not go on to restrain him.
        if (ClaimedByOther(*s, index)) return 0;
        // A suspect inside the target room is for the officers in it.
        const AITeam* t = FindAITeam(team);
        if (t && s->cell == t->targetCell && t->targetCell != cell) return 0;
        // Handcuffing starts once the deadline has passed and the officer may go close. After that
        // commandState alone keeps it going, so a job under way is not dropped when the close flag
        // changes.
        if ((s->evacuationDeadline < now && close) || commandState == CmdState::Handcuffing) {
            RunHandcuff(s, now, team);
        } else {
            if (itemActionState >= kActionApproach) ResetItemAction();
            EngageTarget(s, s->position, now, 0, close);
            commandPoint = s->position;
            if (commandState != CmdState::Covering) EnterCommandState(CmdState::Covering);
        }
        // Skipped once the claim is this officer's own, so a suspect he already watches is not
        // noted again on every pass.
        if (s->claimingOfficer != static_cast<uint8_t>(index)) s->NoteDisturbance(now, static_cast<uint8_t>(index));
    } else if (AICharacter* hostage = s->HasSuspectLink() ? s->GetSuspectLink() : nullptr;
               hostage && PlainDistanceSq64(position, hostage->position) <
                              Squared64(Root(PlainDistanceSq64(position, s->position))) &&
                   !aiming) {
        // The hostage stands nearer: no shot, only the demand.
        if (speechTimer.MaySpeak(now, 3)) Challenge(s, now);
        // Aims at the suspect's previous trail position, neither firing nor closing in. The
        // suspect's distance is cut to whole units before the comparison: a squared distance of
        // 1000 gives 31 and then 961, so a hostage at 970 does not count as nearer.
        EngageTarget(s, s->previousTrailPosition, now, 0, 0);
    } else {
        // The compass has eight steps, so the opposite of a direction is four further on: with the
        // officer in direction 6, (6 + 4) % 8 = 2, and a suspect facing 2 has his back to him. If
        // both stand on one spot there is no direction, and aiming then counts as a threat.
        const bool opposite = toward != kDirNone && facing == static_cast<int8_t>((toward + 4) % 8);
        const bool threatening = s->HasWeapon() && ((!opposite && aiming) || s->IsFiring());
        if (threatening) {
            if (character) character->PostAimEvent(1, 1.0f);
            if (itemActionState >= kActionApproach) ResetItemAction();
            if (!s->disturbed) Challenge(s, now);
            // The order decides the answer to a threat: cover comes first when he is shaken or
            // cannot shoot, then fighting from cover if he has already been shot at, and an open
            // engagement with fire last.
            if (stress.Get() > experience.Get() || !IsWeaponReady())
                SeekCover(s->position, now, 0);
            else if (shooterKnown)
                TakeCoverAndFight(s->position, now, s, 1, 1);
            else
                EngageTarget(s, s->position, now, 1, close);
        } else if (s->disturbed && !speechTimer.MaySpeak(now, 4)) {
            // Gas is for an unarmed suspect this officer has claimed, who has no gas effect on him
            // yet. The count must equal kMostDisturbed exactly. The distance is measured along the
            // path and must be under ThrowDistance less 50, so a ThrowDistance of 600 would allow
            // anything below 550.
            const bool gasIt = s->claimingOfficer == static_cast<uint8_t>(index) && !s->HasWeapon() &&
                               s->disturbanceCount == kMostDisturbed &&
                               PathDistanceSq64(position, s->position) <
                                   Squared64(gAITuning.ThrowDistance - 50) &&
                               HasItemKind(kGasKind) && s->gas.Get() == 0;
            if (gasIt) {
                // The suspect's own position is the starting value, so RunGas still has a usable
                // point when there is no map.
                GridPoint stand = s->position;
                if (gCubeCellMap)
                    gCubeCellMap->FindStandPoint(position, s->position, stand, gAITuning.CharacterClearance, false,
                                                 false, false, s->position);
                RunGas(stand, now, team);
                gasTarget = s;
            } else {
                coverOrEngage(0);
            }
        } else {
            Challenge(s, now);
            coverOrEngage(0);
        }
    }
    // The condition is read afresh because the handling above may have changed it. A partner is
    // asked for unless the suspect now complies.
    if (!Counts(s) || s->Condition() != kCharComplying) AskPartnerToHunt(s);
    return 1;
}

// Follows the same course as HandleSuspect but never engages with fire. Reports and the contact
// line come before the test of claim, cell and sight, so they can be spoken by an officer who then
// returns 0 and leaves the character alone.
uint8_t AIOfficer::HandleCivilian(float now) {
    AICharacter* x = vision.FindNearest(*this, position, kBrainCivilian);
    if (!x || !x->character) return 0;
    const int32_t closeIn = CloseInFlag(*x);
    if (closeIn < 0) return 0;
    const uint8_t close = static_cast<uint8_t>(closeIn);
    const int32_t condition = Counts(x) ? x->Condition() : -1;
    const uint8_t type = x->character->mCharType.value;

    if (IsDownOrSecured(condition)) {
        if (vision.CanSee(x, true) && !x->reported && speechTimer.IsOver(now)) {
            x->reported = 1;
            // With three or more counted, one line stands for the whole group, and MarkReported is
            // called so that its members need no lines of their own. A secured character always
            // gets its own line.
            if (condition != kCharSecured && vision.CountSeen(kBrainCivilian, false) > 2) {
                Say(now, "MULTI_DOWN", 0, "ALL", nullptr, 2);
                vision.MarkReported(kBrainCivilian);
            } else {
                static const char* const kCivilianLines[] = {"CIVI_SECURED", "CIVI_DOWN", "CIVI_NEUT"};
                static const char* const kHostageLines[] = {"HOST_SECURED", "HOST_DOWN", "HOST_NEUT"};
                // Secured gives row 0, downed row 1 and dead row 2. IsDownOrSecured has let only
                // these three through, so the row stays inside both tables.
                const int32_t row = condition - kCharSecured;
                if (type == kCivilianType)
                    Say(now, kCivilianLines[row], 0, "ALL", nullptr, 2);
                else
                    Say(now, kHostageLines[row], 0, "ALL", x, 2);
            }
        }
        return 0;
    }

    const bool hostage = type == kHostageType;
    if (!x->contactReported) {
        Say(now, hostage ? "HOST_CONTACT" : "CIVI_CONTACT", 0, nullptr, nullptr, 2);
        x->contactReported = 1;
    }
    const AITeam* t = FindAITeam(team);
    const uint16_t targetCell = t ? t->targetCell : kNoCell;
    if (ClaimedByOther(*x, index) || (x->cell != cell && x->cell != targetCell) || !vision.CanSee(x, true)) return 0;

    const auto engage = [&] {
        if (itemActionState >= kActionApproach) ResetItemAction();
        EngageTarget(x, x->position, now, 0, close);
    };
    if (condition == kCharComplying) {
        if (!x->compliedSaid) {
            Say(now, hostage ? "HOST_COMPLIED" : "CIVI_COMPLIED", 0, "ALL", nullptr, 2);
            x->compliedSaid = 1;
        }
        if ((x->evacuationDeadline < now && close) || commandState == CmdState::Handcuffing) {
            RunHandcuff(x, now, team);
            // The next attempt waits: a civilian is not grabbed at again at once.
            x->evacuationDeadline = now + gAITuning.RestraintWait;
            // If the character no longer complies after the handcuffing step, it is halted and
            // sent a comply event, so that it does not walk off between attempts.
            if (!x->IsComplying()) {
                x->StopMove(now, false);
                x->character->PostComplyEvent(nullptr);
            }
        } else if (t && IsClearingAction(t->action)) {
            // Complying and in view, it does not hold up the clearing: it is kept under watch
            // (disturbed) while the team goes on, and restrained once a restraint is allowed.
            if (x->claimingOfficer != static_cast<uint8_t>(index))
                x->NoteDisturbance(now, static_cast<uint8_t>(index));
            // Returning 0 tells the caller that nothing here occupies the officer. It also skips
            // the request for a partner at the end.
            return 0;
        } else {
            engage();
        }
        if (x->claimingOfficer != static_cast<uint8_t>(index)) x->NoteDisturbance(now, static_cast<uint8_t>(index));
    } else if (x->disturbed && !speechTimer.MaySpeak(now, 4)) {
        // Unlike the test for suspects this one does not ask about a weapon, but it does rule out
        // characters immune to the gas.
        const bool gasIt = x->claimingOfficer == static_cast<uint8_t>(index) &&
                           x->disturbanceCount == kMostDisturbed &&
                           PathDistanceSq64(position, x->position) < Squared64(gAITuning.ThrowDistance - 50) &&
                           HasItemKind(kGasKind) && x->gas.Get() == 0 && !x->character->mImmuneToCSGas.value;
        if (gasIt) {
            GridPoint stand = x->position;
            if (gCubeCellMap)
                gCubeCellMap->FindStandPoint(position, x->position, stand, gAITuning.CharacterClearance, false, false,
                                             false, x->position);
            RunGas(stand, now, team);
            gasTarget = x;
        } else {
            engage();
        }
    } else {
        Challenge(x, now);
        engage();
    }
    if (!Counts(x) || x->Condition() != kCharComplying) AskPartnerToHunt(x);
    return 1;
}

// Records the shooter, lets the base class apply the hit, then reads the condition, since whether
// the officer has fallen decides the rest. A null shooter changes nothing.
void AIOfficer::OnShotBy(AICharacter* shooterBrain, float now) {
    if (!shooterBrain) return;
    // Kept from before the flag is set below, so that ChooseBehaviour runs for the first known
    // shooter and not again for each further shot.
    const uint8_t was = shooterKnown;
    GoDynamic(Side());
    shooterKnown = 1;
    shooterTime = now;
    shooter = shooterBrain;
    AICharacter::OnShotBy(
        static_cast<uint32_t>(std::min<int64_t>(PlainDistanceSq64(shooterBrain->position, position), UINT32_MAX)), now);
    const int32_t c = character ? Condition() : -1;
    const bool fallen = c == kCharDowned || c == kCharDead;
    AITeam* t = FindAITeam(team);
    if (shooterBrain->kind == kBrainOfficer) {
        if (fallen && t) t->OnOfficerDown(shooterBrain, nullptr);
    } else {
        if (AI_Entity* manager = TheAIManager()) manager->RevealShooterToOfficers(*this, *shooterBrain);
        if (fallen) {
            // Bringing an officer down emboldens the shooter far more than a mere hit: 40 up in
            // aggression and 40 down in stress, against 10 and 20. An officer who shoots gets
            // neither.
            shooterBrain->aggression.AdjustMeter(40);
            shooterBrain->stress.AdjustMeter(-40);
            if (t) t->OnOfficerDown(shooterBrain, this);
            SaySpeech(*shooterBrain, now, "OFFICER_DOWN", 0);
        } else {
            shooterBrain->aggression.AdjustMeter(10);
            shooterBrain->stress.AdjustMeter(-20);
            TeamShooterEngaged(team, shooterBrain, this);
            // The meter is read after the raise above, so this very hit can carry the shooter past
            // 60 and set off the cry.
            if (shooterBrain->aggression.Get() > 60 && shooterBrain->speechTimer.MaySpeak(now, 3))
                SaySpeech(*shooterBrain, now, "ATTACK", 0);
        }
    }
    if (fallen) {
        // The team changes only after the old one has been told of the loss. His claims are then
        // released, since ClaimedByOther would keep the other officers away from those characters.
        team = TeamOfRole(character->mCharRole.value, team);
        if (AI_Entity* manager = TheAIManager()) manager->ReleaseOfficerClaims(-1, static_cast<uint8_t>(index));
        return;
    }
    if (!was) ChooseBehaviour(now);
}

// The weight is 400 less the path distance to a complying civilian: 150 away gives 250, and 400 or
// more gives 0. The call also overwrites huntTarget, even when it ends by returning 0 for that
// civilian.
int32_t AIOfficer::CivilianHandlingWeight() {
    if (freeForAllBehaviour == kTakingCover || freeForAllBehaviour == kHunting ||
        vision.CountSeen(kBrainCivilian, true) == 0) {
        if (freeForAllBehaviour == kHandlingCivilian) freeForAllBehaviour = kNothing;
        return 0;
    }
    huntTarget = vision.FindNearest(*this, position, kBrainCivilian);
    if (Counts(huntTarget) && huntTarget->IsComplying()) {
        const int32_t r = Root(PathDistanceSq64(position, huntTarget->position));
        if (r < 400) return 400 - r;
    }
    return 0;
}

void AIOfficer::RunFreeForAll(float now) {
    int32_t w[5] = {0, 0, 0, 0, 0};
    // Read before the steps below may reset the behaviour. An officer who has just lost his
    // civilian or his sound therefore gets no wandering weight in this pass; if nothing else
    // weighs in he does nothing, and wandering opens up in the next.
    w[kWandering] = freeForAllBehaviour == kNothing || freeForAllBehaviour == kWandering ? 100 : 0;
    w[kHandlingCivilian] = CivilianHandlingWeight();
    if (freeForAllBehaviour == kTakingCover || !heardSound || !IsGridPointSet(soundPoint)) {
        if (freeForAllBehaviour == kHunting) freeForAllBehaviour = kNothing;
    } else {
        // A nearer sound weighs more: 300 away gives 500, and from 800 on the weight is 0.
        const int32_t r = Root(PathDistanceSq64(position, soundPoint));
        w[kHunting] = r < 800 ? 800 - r : 0;
    }
    if (CountThreats(false) == 0) {
        if (freeForAllBehaviour == kHunting) freeForAllBehaviour = kNothing;
    } else if (AICharacter* threat = FindNearestThreat()) {
        huntTarget = threat;
        roomPoint = threat->position;
        w[kTakingCover] = 1000;
    }
    int32_t total = 0;
    for (const int32_t v : w)
        total += v;
    int32_t choice = kNothing;
    // Guards the modulo against a total of zero, in which case the officer does nothing this time.
    if (total > 0) {
        const int32_t k = GameRand() % total;
        int32_t sum = 0;
        for (int32_t i = 0; i < 5; ++i) {
            // With cover 1000, wandering 100 and civilian 250 the total is 1350: a draw of 0 to
            // 999 takes cover, 1000 to 1099 wanders, and 1100 to 1349 handles the civilian. A
            // weight of 0 leaves the sum unchanged and so cannot be chosen.
            sum += w[i];
            if (sum > k) {
                choice = i;
                break;
            }
        }
    }
    switch (choice) {
    case kTakingCover:
        SetStateName("Taking Cover");
        TakeCoverAndFight(roomPoint, now, huntTarget, 0, 1);
        break;
    case kWandering:
        SetStateName("Wandering");
        // A new door is drawn only when no path is ready, so a walk already begun is not replaced
        // on each pass.
        if (!mover.HasReadyPath()) RunToRandomDoorPoint(commandPoint, now, 1);
        break;
    case kHunting: {
        commandPoint = soundPoint;
        bool blind = false;
        // 40000 is 200 units squared: farther from the sound the officer just hunts towards it.
        if (PathDistanceSq64(position, commandPoint) < 40000) {
            const int32_t decayed = soundStrength - static_cast<int32_t>((now - soundTime) * gAITuning.DecayPerSecond);
            // The remembered strength fades with time but not below RememberSound. A strength of
            // 60 heard 4 seconds ago at a decay of 5 gives 40, which is over 20 and allows blind
            // fire in one draw out of five.
            const int32_t s = std::max<int32_t>(decayed, gAITuning.RememberSound);
            blind = s > 20 && GameRand() % 5 == 0;
        }
        if (blind) {
            SetStateName("Firing Blind");
            commandPoint.x += GameRand() % 51 - 10;
            commandPoint.y += GameRand() % 21 - 10;
            commandPoint.z += GameRand() % 51 - 10;
            EngageTarget(nullptr, commandPoint, now, 1, 0);
        } else {
            SetStateName("Hunting");
            EngageTarget(nullptr, soundPoint, now, 0, 1);
        }
        break;
    }
    case kHandlingCivilian:
        SetStateName("Handling Civilian");
        RestrainTarget(huntTarget, now);
        break;
    default: break;
    }
    // The choice feeds the next pass: after taking cover, both the civilian and the sound weigh
    // nothing, so without a threat the officer first falls back to doing nothing.
    freeForAllBehaviour = choice;
}
