// The hostage and civilian brain: its binding, its turn, the weighted draw of
// its state every 2 seconds and the workers of the eight states. It carries
// no weapon: it complies, flees, hides, waits, wanders, takes cover, looks
// for the officers or stays by the suspect holding it.
#include "ai/core/AICharacter.h"
#include "ai/core/AIPassages.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/BehaviourSupport.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/PathPoint.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "engine/EngineUtils.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

namespace {

// The sound level from which a civilian may start to hide, and from which RunFlee takes the
// sound's point as the thing to run from.
constexpr int32_t kWakeSound = 20;
// Characters of this mCharType are made friendly and start out complying in BindToChar, and OnShot
// picks their own "down" line for the shooter.
constexpr uint8_t kHostageType = 4;

// Keeps a meter within 0 to high, so the offsets in BindToChar may go below zero: a roll of 3 with
// an offset of -5 gives 0, not -2.
int16_t ClampMeter(int32_t v, int32_t high = 100) {
    return static_cast<int16_t>(v < 0 ? 0 : v > high ? high : v);
}

AICharacter* NearestKnown(const AICharacter& brain, int kind) {
    return brain.vision.FindNearest(brain, brain.position, kind);
}

// The limit is a plain distance and is squared here to match the squared d. An unset point gives
// -1, which counts as not within.
bool Within(const GridPoint& a, const GridPoint& b, int64_t limit) {
    const int64_t d = PlainDistanceOrNone(a, b);
    return d >= 0 && d <= Squared64(limit);
}

bool IsKid(const Char& c) {
    return StrEqualNoCase(c.GetClassName(), "Kid") || c.IsKindOf("Kid");
}

// Saturates instead of wrapping when the squared distance does not fit 32 bits. The -1 of an unset
// point becomes 0, so an unknown distance reads as point blank.
uint32_t ClampDistance(int64_t d) {
    return d < 0 ? 0u : d > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(d);
}

// The best cover candidate from the position against the threat within the
// range, keeping clear of the others; runs there. False when none.
bool RunToCover(AICharacter& brain, const GridPoint& threat, int32_t range, float now, GridPoint& out) {
    // Without a map or a threat there is nothing to rate cover against; out keeps its old value on
    // this and the other false return.
    if (!gCubeCellMap || !threat.IsSet()) return false;
    PathPointArray occupied(20);
    // The brain passes itself as the one to leave out, so its own place does not block a spot.
    if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, &brain);
    PathPointArray candidates(20);
    const uint8_t side = brain.character && brain.character->mAIFriendly.value == 1 ? 1 : 0;
    FindCoverPositions(*gCubeCellMap, brain.position, threat, range, range, false, true, candidates, &occupied, side,
                       true);
    const int i = candidates.FirstUnvisited();
    if (i < 0) return false;
    const PathPoint& spot = candidates.At(i);
    out = spot.point;
    // A spot scoring below the Threat tuning value is taken crouched, the others standing.
    const uint8_t crouch = spot.score < gAITuning.Threat ? 1 : 0;
    brain.MoveTo(out, now, threat, GridPoint{}, GridPoint{}, crouch, 1, occupied);
    return true;
}

} // namespace

void AICivilian::BindToChar(int8_t i, Char* c) {
    // With a roll of 0 to 20, an aggression level of 3 gives 20 to 40, capped at 80 for high
    // levels. An experience level of 3 gives 5 to 25, and level 1 gives 0 to 15 because negative
    // results are clamped.
    if (c) {
        aggression.Set(ClampMeter(GameRand() % 21 + c->mAIAggression.value * 10 - 10, 80));
        experience.Set(ClampMeter(GameRand() % 21 + (c->mAIExperience.value - 2) * 5));
        if (c->mCharType.value == kHostageType) {
            c->mAIFriendly.NoticeChange();
            c->mAIFriendly.value = 1;
        }
        // Has to read mStartMode before the hostage branch below overwrites it with 5; that branch
        // then sets state 0 itself.
        behaviourState = StateForStartMode(c->mStartMode.value);
        // Hostages begin complying, kept where they were placed.
        if (c->mCharType.value == kHostageType) {
            c->mStartMode.NoticeChange();
            c->mStartMode.value = 5;
            c->PostComplyEvent(nullptr);
            behaviourState = 0;
        }
    }
    // Runs for a null character too; only the values taken from the character are skipped then.
    Init(c, kBrainCivilian, i);
}

bool AICivilian::IsSeenLately(float now) const {
    return WasSeenLately(*this, now);
}

bool AICivilian::HasWayOut() const {
    return CellHasWayOut(*this);
}

// One turn of the brain. A resumed search uses up the whole turn, and nothing else happens before
// nextThinkTime. After that the condition decides: secured or downed civilians only speak and wait
// for evacuation, hiding ones wait to come out, and standing or complying ones go through
// ChooseState and then move.
void AICivilian::Update(float now) {
    if (ResumeSearch()) return;
    if (now < nextThinkTime) return;
    // Refreshed on each turn spent moving, so the 3 second rest in RunWait counts from the last
    // turn on the move.
    if (!IsMoverIdle(*this)) lastMoveTime = now;
    const int32_t condition = Condition();
    if (condition == kCharSecured || condition == kCharDowned) {
        // A downed civilian may speak whoever it is; a merely secured one speaks only if it is a
        // kid.
        if ((condition == kCharDowned || (character && IsKid(*character))) && speechTimer.MaySpeak(now, 3))
            Say("DOWN", now);
        CheckEvacuation(now);
        UpdateMovement(now, 0);
    } else if (condition == kCharHiding || condition == kCharStanding || condition == kCharComplying) {
        // A character in a hiding place does not choose states. Once disturbanceTime has passed it
        // comes out if it was disturbed in a bed, or if an officer has claimed it; the claim also
        // makes it start in state 0, comply.
        if (condition == kCharHiding) {
            if (now > disturbanceTime && character) {
                if (disturbed && hidesInBed) {
                    character->PostUnhideEvent(nullptr);
                } else if (claimingOfficer != kNoOfficer) {
                    character->PostUnhideEvent(nullptr);
                    behaviourState = 0;
                }
            }
        } else if (CheckOfficerContact()) {
            // The state worker gives its move orders first and UpdateMovement then carries them on
            // in the same turn.
            ChooseState(now);
            NoteStateName(*this, loggedName);
            UpdateMovement(now, 0);
        }
        // The shooter is forgotten after StressDelay, or sooner when it no longer stands or
        // complies. Until then shooterKnown keeps the quiet states 3 and 4 at weight 0.
        if (shooterKnown && (now > shooterTime + gAITuning.StressDelay || !StandsOrComplies(shooter))) {
            shooterKnown = 0;
            shooter = nullptr;
        }
        DecaySound(now);
        CalmDown(now);
    }
    // This stands outside the condition branches, so it applies to secured and downed civilians as
    // well. Once stress has reached 50, threats and gunfire no longer push it up from here.
    if ((CountThreats(false) > 0 || HeardRecentGunfire(*this, now)) && stress.Get() < 50) stress.AdjustMeter(10);
}

// A null shooter is still recorded as a known shot with its time, which is enough to make taking
// cover eligible, but the distance-based reaction and the shooter's line are skipped.
void AICivilian::OnShot(AICharacter* shooterBrain, float now) {
    shooterKnown = 1;
    shooter = shooterBrain;
    shooterTime = now;
    if (!shooterBrain) return;
    OnShotBy(ClampDistance(PlainDistanceOrNone(shooterBrain->position, position)), now);
    // Read after OnShotBy so that the effect of this shot is counted. The shooter speaks only if
    // it is not friendly and the civilian is now down or dead.
    const int32_t c = Condition();
    if (shooterBrain->character && shooterBrain->character->mAIFriendly.value != 1 &&
        (c == kCharDowned || c == kCharDead)) {
        const bool hostage = character && character->mCharType.value == kHostageType;
        shooterBrain->Say(hostage ? "HOST_DOWN" : "CIVI_DOWN", now);
    }
}

// Fills one weight per state and returns the clamped sum. A state whose condition fails stays at 0
// and so cannot be drawn. State 7 gets no weight here, so being held hostage is never the result
// of a draw.
int32_t AICivilian::ComputeStateWeights(float now, int32_t (&w)[kStateCount]) {
    for (int32_t& x : w)
        x = 0;
    if (!character) return 0;
    const Char& c = *character;
    const int32_t A = aggression.Get(), S = stress.Get(), D = disturbanceCount;
    const int32_t H = c.mHealth.value > 100 ? 100 : c.mHealth.value;
    const int32_t W = gAITuning.WarningStrength, P = gAITuning.OfficerPresenceStrength;
    const int32_t hold = static_cast<int32_t>(stateHold);
    const int32_t state = behaviourState;
    const int32_t Ko = vision.CountSeen(kBrainOfficer, false), Ks = vision.CountSeen(kBrainSuspect, false);
    const int32_t threats = CountThreats(false);
    const bool friendly = c.mAIFriendly.value == 1;
    const bool gunfire = HeardRecentGunfire(*this, now);
    const bool wayOut = HasWayOut();
    const bool seenLately = IsSeenLately(now);
    const bool guardMode = c.mStartMode.value == 1 || c.mStartMode.value == 5;
    const bool quiet = !shooterKnown && threats == 0 && Ko == 0;

    // 0 comply, with no hold bonus.
    if ((Ko > 0 || Ks > 0) && S >= 1 && disturbed)
        w[0] = ((S >= A || shooterKnown) ? D * W + S + (Ko + Ks) * P : 0) + (wayOut && !friendly ? 0 : 100 - A) +
               (100 - H);
    // 1 flee.
    if (wayOut && !captor) {
        // Officers in view do not upset a friendly civilian. A civilian already fleeing keeps its
        // weight even when things are calm, so it does not drop the run at once. Example: S 30,
        // two threats, gunfire and H 70 give 30 + 40 + 50 + 30 = 150.
        const bool calm = threats == 0 && (Ko == 0 || friendly) && !shooterKnown;
        if (!calm || gunfire || state == 1) w[1] = S + 20 * threats + (gunfire ? 50 : 0) + (100 - H);
        w[1] = WithHoldBonus(w[1], state == 1, hold);
    }
    // 2 hide.
    if (!captor && (soundValue >= kWakeSound || state == 2) && (!seenLately || (state == 2 && !wayOut))) {
        w[2] = (2 * S > A ? S : 0) + (A < 40 ? 50 - A : 0) + (100 - H) + (!wayOut ? 100 - A : 0);
        w[2] = WithHoldBonus(w[2], state == 2, hold);
    }
    // 3 wait.
    if (quiet && !gunfire) w[3] = WithHoldBonus(state == 3 ? 100 : 10, state == 3, hold);
    // 4 wander.
    if (quiet && !guardMode && !gunfire) w[4] = WithHoldBonus(state == 3 ? 10 : state == 4 ? 100 : 0, state == 4, hold);
    // 5 take cover.
    if (!captor && (shooterKnown || gunfire)) {
        // Stress counts only when there is no way out. Example: S 40, no way out, gunfire, a known
        // shooter and one threat give 40 + 50 + 100 + 20 = 210.
        w[5] = (!wayOut ? S : 0) + (gunfire ? 50 : 0) + (shooterKnown ? 100 : 0) + 20 * threats;
        w[5] = WithHoldBonus(w[5], state == 5, hold);
    }
    // 6 seek the officers.
    if (!guardMode && !gunfire && state != 1 && !captor && friendly && ((newSound && heardSound) || Ko > 0))
        w[6] = WithHoldBonus(A, state == 6, hold);
    return ClampedWeightSum(w, kStateCount);
}

// Settles the state, runs its worker once, and then perhaps speaks. The order matters: the hold
// and the nearby-officer rule come before the draw, because both change whether and how the draw
// is made.
void AICivilian::ChooseState(float now) {
    if (now > stateChangeTime + gAITuning.StateChangeDelay) {
        stateChangeTime = now;
        // The hold runs down only while the civilian is not running or hiding.
        if (stateHold <= 0)
            alerted = 1;
        else if (behaviourState != 1 && behaviourState != 2)
            stateHold -= 1;
    }
    // An officer this close forces compliance. Clearing alerted keeps the code below from wiping
    // the hold and the run point, and state 0 lies outside the range that is drawn.
    if (AICharacter* officer = NearestKnown(*this, kBrainOfficer);
        officer && Within(officer->position, position, gAITuning.CharacterProximity)) {
        behaviourState = 0;
        alerted = 0;
    }
    // Dropping the hold takes away the current state's bonus in the coming draw, and clearing the
    // run point makes the worker look for a new destination.
    if (alerted) {
        stateHold = 0;
        runPoint.Clear();
    }
    bool isNew = false;
    // States 0 and 7 are not redrawn; they are left through their own workers, RunComply and
    // RunHeldHostage. An alert skips the 2 second wait.
    if ((alerted || now - lastChoiceTime > 2.0f) && behaviourState >= 1 && behaviourState <= 6) {
        lastChoiceTime = now;
        int32_t weights[kStateCount];
        ComputeStateWeights(now, weights);
        const int32_t drawn = DrawWeightedState(weights, kStateCount, behaviourState);
        // Drawing the same state again changes nothing, so a running move and the remaining hold
        // survive. A new state starts with a hold of 4, which runs down by 1 per StateChangeDelay.
        if (drawn != behaviourState) {
            behaviourState = drawn;
            stateHold = 4;
            stateChangeTime = now;
            runPoint.Clear();
            isNew = true;
        }
    }
    alerted = 0;
    // The workers write behaviourState themselves and may hand over to one another, so after the
    // switch it can differ from the state that was drawn.
    switch (behaviourState) {
    case 0:
        RunComply(now, false);
        break;
    case 1:
        RunFlee(now, isNew);
        break;
    case 2:
        RunHide(now, isNew, false);
        break;
    case 3:
        RunWait(now, isNew);
        break;
    case 4:
        RunWander(now);
        break;
    case 5:
        RunTakeCover(now, isNew);
        break;
    case 6:
        RunSeekOfficers(now, isNew);
        break;
    case 7:
        RunHeldHostage(now);
        break;
    default:
        break;
    }
    // A fleeing civilian makes no encounter remarks; RunFlee has its own line.
    if (behaviourState == 1) return;
    AICharacter* officer = NearestKnown(*this, kBrainOfficer);
    // The first encounter needs only the previous speech to be over; later ones must also pass
    // MaySpeak. RunComply resets encounterSaid when compliance begins.
    if (vision.CountSeen(kBrainOfficer, true) > 0 && officer &&
        Within(officer->position, position, gAITuning.ClearingDistance) &&
        (speechTimer.MaySpeak(now, 2) || (encounterSaid == 0 && speechTimer.IsOver(now)))) {
        if (behaviourState == 6)
            Say("SEEK", now);
        else
            Say(GameRand() % 3 != 0 ? "ENCOUNTER" : "SEEK", now);
        encounterSaid = 1;
        return;
    }
    AICharacter* suspect = NearestKnown(*this, kBrainSuspect);
    if (vision.CountSeen(kBrainSuspect, true) > 0 && suspect &&
        Within(suspect->position, position, gAITuning.ClearingDistance) && speechTimer.MaySpeak(now, 3))
        Say("SUSPECT", now);
}

// Either the civilian gives in, or it faces the threat and hesitates, or it slips away through
// RunFlee. Forced is used by RunHeldHostage to skip the test of nerve.
void AICivilian::RunComply(float now, bool forced) {
    mover.preciseStop = 0;
    const int32_t A = aggression.Get(), S = stress.Get(), D = disturbanceCount;
    // Each disturbance weighs as much as 10 stress. Example: A 60, S 35, D 3 compares 60 with 65,
    // so a disturbed civilian gives in.
    if ((A < S + 10 * D && disturbed) || IsComplying() || forced) {
        if (!IsComplying()) {
            evacuationDeadline = now + gAITuning.RestraintWait;
            StopMove(now, true);
            if (character) character->PostComplyEvent(nullptr);
            // The line depends on the disturbance count: 0 or 1, 2 to 4, or 5 and more. Nothing is
            // said when no officer has made a claim.
            if (claimingOfficer != kNoOfficer) Say(D < 2 ? "COMPLY_1" : D <= 4 ? "COMPLY_2" : "COMPLY_3", now);
            encounterSaid = 0;
        } else if (speechTimer.MaySpeak(now, 3) || (encounterSaid == 0 && speechTimer.IsOver(now))) {
            AICharacter* officer = NearestKnown(*this, kBrainOfficer);
            if (vision.CountSeen(kBrainOfficer, true) > 0 && officer &&
                Within(officer->position, position, gAITuning.ClearingDistance)) {
                Say("ENCOUNTER", now);
                encounterSaid = 1;
            }
        }
        AICharacter* suspect = NearestKnown(*this, kBrainSuspect);
        // A known officer comes first, then an unfriendly suspect, which holds the civilian in
        // place. With neither, a civilian nobody has seen lately uses the chance to run, and
        // RunFlee ends the compliance.
        if (NearestKnown(*this, kBrainOfficer)) {
            SetStateName("Complying");
        } else if (suspect && suspect->character && suspect->character->mAIFriendly.value != 1) {
            SetStateName("Held Hostage");
            targetPoint = suspect->position;
        } else if (!IsSeenLately(now)) {
            RunFlee(now, true);
            return;
        } else {
            SetStateName("Waiting to Escape");
        }
        behaviourState = 0;
        return;
    }
    const GridPoint threat = SurrenderThreatPoint(*this);
    const bool bothKnown = vision.CountSeen(kBrainSuspect, false) > 0 && vision.CountSeen(kBrainOfficer, false) > 0;
    // Not giving in still allows escape: when unseen, when not disturbed, or when shots are fired
    // with both sides in view.
    if (!IsSeenLately(now) || !disturbed || (bothKnown && HeardRecentGunfire(*this, now))) {
        RunFlee(now, true);
        return;
    }
    StandFacing(*this, threat, now);
    if (speechTimer.MaySpeak(now, 4)) {
        // With A 70, stress 30 refuses (60 <= 70) and stress 40 surrenders (80 > 70). Surrendering
        // lowers aggression, which makes the test at the top easier to pass on a later turn.
        if (2 * S <= A) {
            Say("NO_COMPLY", now);
        } else {
            Say("SURRENDER", now);
            aggression.AdjustMeter(-40);
        }
    }
    SetStateName("Surrendering");
    behaviourState = 0;
}

// Picks an escape point once and then follows it over the turns. Each failure goes to RunHide,
// which never calls back here, so the two cannot loop within a turn.
void AICivilian::RunFlee(float now, bool isNew) {
    if (IsComplying() && character) character->PostUncomplyEvent(nullptr);
    if (isNew || !runPoint.IsSet()) {
        // targetPoint holds what is being fled from, chosen in the order nearest threat, loud
        // sound, known officer. With none of these it is cleared and the check below turns to
        // hiding.
        AICharacter* threat = CountThreats(true) > 0 ? FindNearestThreat() : nullptr;
        if (threat)
            targetPoint = threat->position;
        else if (soundValue >= kWakeSound && soundPoint.IsSet())
            targetPoint = soundPoint;
        else if (AICharacter* officer = NearestKnown(*this, kBrainOfficer))
            targetPoint = officer->position;
        else
            targetPoint.Clear();
        GridPoint escape;
        const uint8_t side = character && character->mAIFriendly.value == 1 ? 1 : 0;
        // The order of the tests matters: the map is checked before it is used, and the run needs
        // the escape point the search has written.
        if (!targetPoint.IsSet() || !HasWayOut() || !gCubeCellMap ||
            !FindEscapePoint(*gCubeCellMap, position, targetPoint, escape, side) ||
            !RunAvoidingOfficers(*this, escape, escape, now)) {
            // Must be cleared before RunHide, which looks for a spot only while no run point is
            // set.
            runPoint.Clear();
            RunHide(now, true, false);
            return;
        }
        runPoint = escape;
        // A newly found route counts as a new flight even when the caller did not say so, so the
        // line is spoken.
        isNew = true;
    } else if (IsMoverIdle(*this)) {
        runPoint.Clear();
        RunHide(now, true, false);
        return;
    }
    if (isNew) Say("FLEE", now);
    SetStateName("Fleeing");
    behaviourState = 1;
}

// Chooses a threat, runs to cover against it, and once the mover is idle decides whether the place
// is good enough to stay in.
void AICivilian::RunHide(float now, bool isNew, bool forced) {
    GridPoint threat;
    if (AICharacter* suspect = NearestKnown(*this, kBrainSuspect))
        threat = suspect->position;
    else if (AICharacter* officer = NearestKnown(*this, kBrainOfficer))
        threat = officer->position;
    else if (HeardRecentGunfire(*this, now) && soundPoint.IsSet())
        threat = soundPoint;
    else if (gCubeCellMap) {
        SidePointList doors;
        const uint8_t side = character && character->mAIFriendly.value == 1 ? 1 : 0;
        gCubeCellMap->FindNearestDoorPoint(false, doors, position, threat, side);
    }
    if (!threat.IsSet()) threat = AI_Entity::GetLeaderPosition(0);
    // A new spot is looked for only when none is held and the threat is not already the
    // targetPoint. A ready path is kept unless the state is new.
    if (!runPoint.IsSet() && threat.IsSet() && PointsDiffer(threat, targetPoint) && (!mover.HasReadyPath() || isNew)) {
        GridPoint hidingPoint;
        targetPoint = FindHidingPoint(*this, threat, hidingPoint) ? hidingPoint : threat;
        GridPoint spot;
        if (RunToCover(*this, targetPoint, gAITuning.MaxViewRange, now, spot)) runPoint = spot;
    }
    SetStateName("Seeking Hiding Place");
    behaviourState = 2;
    if (!IsMoverIdle(*this)) return;
    AI_Entity* manager = TheAIManager();
    // Unseen by an officer, the civilian stays in state 2. If seen, it goes to state 0 when
    // friendly and disturbed or when forced, and otherwise to state 1; the new worker runs on a
    // later turn.
    if (!manager || !manager->IsSeenByOfficer(*this, 1)) {
        SetStateName("In Hiding Place");
        return;
    }
    const bool friendly = character && character->mAIFriendly.value == 1;
    behaviourState = !forced && (!friendly || !disturbed) ? 1 : 0;
}

void AICivilian::RunWait(float now, bool isNew) {
    const int32_t startMode = character ? character->mStartMode.value : 0;
    // Start mode 5 never strolls. Otherwise a stroll begins on entering the state or after 3 idle
    // seconds, and the run point it sets blocks further strolls until it is cleared.
    if (startMode != 5 && !runPoint.IsSet() && (isNew || (IsMoverIdle(*this) && now > lastMoveTime + 3.0f))) {
        // A missing map or an invalid cell counts as few nodes, so the cell lookup and the modulo
        // below are reached only with a valid cell holding at least 4 waypoints.
        const bool fewNodes = !gCubeCellMap || cell == kNoCell || cell >= gCubeCellMap->cellCount ||
                              gCubeCellMap->GetCubeCell(cell).waypointCount < 4;
        // A small cell sends the civilian off to a door instead, except in start mode 1, which
        // stays where it is.
        if (fewNodes && startMode != 1) {
            RunWander(now);
            return;
        }
        if (!fewNodes) {
            const CubeCell& c = gCubeCellMap->GetCubeCell(cell);
            if (const WaypointNodeRecord* node = c.waypoints[GameRand() % c.waypointCount]) {
                PathPointArray avoid(20);
                if (MoveTo(node->point, now, targetPoint, GridPoint{}, GridPoint{}, 0, 0, avoid))
                    runPoint = mover.path.goal;
            }
        }
    }
    if (isNew) Say("DO_NOTHING", now);
    if (AICharacter* officer = NearestKnown(*this, kBrainOfficer))
        targetPoint = officer->position;
    else if (heardSound && soundPoint.IsSet())
        targetPoint = soundPoint;
    SetStateName("Waiting");
    behaviourState = 3;
}

// Sends the civilian walking to a random door. Without a map or a door it returns early and the
// state stays as it was.
void AICivilian::RunWander(float now) {
    if (!gCubeCellMap) return;
    PathPointArray occupied(20);
    if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, this);
    const GridPoint door = gCubeCellMap->PickRandomDoorPoint(occupied);
    if (!door.IsSet()) return;
    MoveTo(door, now, door, GridPoint{}, GridPoint{}, 0, 0, occupied);
    runPoint = door;
    // The walk goes on as state 3, so the next draw gives waiting 100 plus any hold and wandering
    // only 10.
    behaviourState = 3;
}

void AICivilian::RunTakeCover(float now, bool isNew) {
    // The threat is sought from the surest source down: the shooter, the nearest threat, a heard
    // sound, and last the cover point of the current path.
    GridPoint threat;
    if (shooterKnown && shooter)
        threat = shooter->position;
    else if (AICharacter* t = FindNearestThreat())
        threat = t->position;
    else if (heardSound && soundPoint.IsSet())
        threat = soundPoint;
    else
        threat = mover.path.cover1;
    // RunHide may set a run point and a state of its own; the last line of this method sets the
    // state back to 5.
    if (!threat.IsSet()) RunHide(now, false, false);
    // The cover holds while the threat is within CharacterClearance of targetPoint, where it was
    // last noted. If it moves further, a new spot is sought.
    const bool inCover = runPoint.IsSet() && targetPoint.IsSet() &&
                         (!threat.IsSet() || Within(threat, targetPoint, gAITuning.CharacterClearance));
    if (inCover) {
        SetStateName("In Cover");
    } else {
        GridPoint spot;
        if (RunToCover(*this, threat, gAITuning.CoverDistance, now, spot)) runPoint = spot;
        if (isNew) Say("TAKE_COVER", now);
        SetStateName("Taking Cover");
    }
    // Noted only when the mover is idle, so the check above compares against the threat as it was
    // when the civilian had settled.
    if (threat.IsSet() && IsMoverIdle(*this)) targetPoint = threat;
    if (speechTimer.MaySpeak(now, 3) && disturbanceCount >= 1 && now < disturbanceTime + 5.0f) Say("NO_COMPLY", now);
    behaviourState = 5;
}

void AICivilian::RunSeekOfficers(float now, bool isNew) {
    (void)isNew;
    const uint8_t hurry = HeardRecentGunfire(*this, now) ? 1 : 0;
    PathPointArray avoid(20);
    if (AICharacter* officer = NearestKnown(*this, kBrainOfficer)) {
        // Stops at twice CharacterProximity by path distance, well before the nearby-officer rule
        // in ChooseState would make it comply.
        if (PathDistanceSq64(officer->position, position) <= Squared64(2 * gAITuning.CharacterProximity))
            StopMove(now, true);
        else
            MoveTo(officer->position, now, officer->position, GridPoint{}, GridPoint{}, 0, hurry, avoid);
    } else if (newSound && heardSound && soundPoint.IsSet() && !GridPointsMatch(mover.path.goal, soundPoint)) {
        MoveTo(soundPoint, now, soundPoint, GridPoint{}, GridPoint{}, 0, hurry, avoid);
    }
    SetStateName("Hunting");
    behaviourState = 6;
}

// Stays close to the captor for as long as that one stands or complies. When there is no such
// captor, the civilian hides if no officer is known and otherwise complies by force.
void AICivilian::RunHeldHostage(float now) {
    if (IsComplying() && character) character->PostUncomplyEvent(nullptr);
    AICharacter* officer = NearestKnown(*this, kBrainOfficer);
    const GridPoint threat = officer ? officer->position : position;
    if (captor && StandsOrComplies(captor)) {
        SetStateName("a Hostage");
        // A new place is sought only when the captor is more than twice CharacterClearance away or
        // the threat point has changed, so a settled hostage is not moved each turn.
        if (!Within(captor->position, position, 2 * gAITuning.CharacterClearance) ||
            PointsDiffer(targetPoint, threat)) {
            GridPoint stand;
            if (gCubeCellMap &&
                gCubeCellMap->FindStandPoint(threat, captor->position, stand, gAITuning.CharacterProximity, false,
                                             false, false, threat) &&
                !GridPointsMatch(mover.path.goal, stand)) {
                PathPointArray avoid(20);
                MoveTo(stand, now, threat, GridPoint{}, GridPoint{}, 0, 0, avoid);
                SetStateName("Moving To Hostage Taker");
            }
        }
        targetPoint = threat;
        behaviourState = 7;
        return;
    }
    // The captor has fallen.
    if (!officer)
        RunHide(now, true, false);
    else
        RunComply(now, true);
}
