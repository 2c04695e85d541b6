// The suspect's turn, its reaction to shots and the weighted draw of its
// state. The weights come from the meters, what the suspect knows and what it
// heard; the current state leans on a hold bonus that shrinks every
// StateChangeDelay, so a suspect grows more willing to change its mind.
#include <cmath>

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/BehaviourSupport.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

namespace {

constexpr uint32_t kCheatBerserk = 0x100;
// Sound level that unlocks hiding and hunting in ComputeStateWeights. Below it, attacking also
// gets no weight unless it is a deathmatch, there is a threat or the suspect is already attacking.
constexpr int32_t kWakeSound = 20;

bool OnlySecondaryItem(const Char& c) {
    return c.mPrimaryItem.value == 0 && c.mSecondaryItem.value != 0;
}

int16_t ClampMeter(int32_t v) {
    return static_cast<int16_t>(v < 0 ? 0 : v > 100 ? 100 : v);
}

} // namespace

void AISuspect::BindToChar(int8_t i, Char* c) {
    if (c) {
        // The random part is 0 to 20, so a character value of 5 gives an aggression of 40 to 60. A
        // value of 0 gives -10 to 10, which is why the result is clamped before it is stored.
        aggression.Set(ClampMeter(GameRand() % 21 + c->mAIAggression.value * 10 - 10));
        experience.Set(ClampMeter(GameRand() % 21 + (c->mAIExperience.value - 2) * 5));
        moveFlags[0] = moveFlags[1] = 1;
        behaviourState = StateForStartMode(c->mStartMode.value);
    }
    AICombatant::Init(c, kBrainSuspect, i);
}

// The early branches each end the turn: a running path search, a suspect out of action, and one in
// hiding. Only what remains is held back by nextThinkTime, chooses a state and acts on it.
void AISuspect::Think(float now) {
    engagedThisTurn = 0;
    if (character && IsAIDriven() && mover.IsSearching() && IsPlaced() && IsActive()) {
        mover.path.Continue();
        if (CountThreats(true) > 0 && behaviourState == 5)
            if (AICharacter* threat = FindNearestThreat()) AttackTarget(threat, threat->position, now);
        return;
    }
    if (!IsPlaced() || !IsActive()) {
        if (Condition() == kCharDowned && speechTimer.MaySpeak(now, 3)) Say("DOWN", now);
        CheckEvacuation(now);
        UpdateMovement(now, 0);
        return;
    }
    if (Condition() == kCharHiding) {
        // A suspect in bed comes out when disturbed. Otherwise a claiming officer brings him out
        // once disturbanceTime has passed and that officer's speech timer is over.
        bool comeOut = disturbed && hidesInBed;
        if (!comeOut && claimingOfficer != kNoOfficer && now > disturbanceTime) {
            AI_Entity* manager = TheAIManager();
            if (manager && claimingOfficer < manager->officerCount &&
                manager->officers[claimingOfficer].speechTimer.IsOver(now))
                comeOut = true;
        }
        // The random draw stands last, so it is made only when every other condition holds. It
        // then succeeds about once in a thousand turns. The map and cell tests must come before
        // GetCubeCell.
        if (!comeOut && !heardSound && hidesInBed && gCubeCellMap && cell != kNoCell &&
            gCubeCellMap->GetCubeCell(cell).IsCleared(1) && GameRand() % 1000 == 0)
            comeOut = true;
        if (comeOut) character->PostUnhideEvent(nullptr);
        CalmDown(now);
        DecaySound(now);
        return;
    }
    if (now < nextThinkTime) return;
    if (!IsMoverIdle(*this)) lastMoveTime = now;
    // State 8 keeps running without officer contact. ChooseState goes first because the action
    // step and the movement update work from the state it leaves behind.
    if (CheckOfficerContact() || behaviourState == 8) {
        ChooseState(now);
        NoteStateName(*this, loggedName);
        ActionStep(now, 0);
        GridPoint* target = GetTargetPoint();
        UpdateMovement(now, target && target->IsSet() ? 1 : 0);
    }
    // OnShot rethinks at once only while no shooter is known, so forgetting the shooter here also
    // lets the next shot provoke an immediate turn again.
    if (shooterKnown && (now > shooterTime + gAITuning.StressDelay || !StandsOrComplies(shooter))) {
        shooterKnown = 0;
        shooter = nullptr;
    }
    DecaySound(now);
    CalmDown(now);
}

void AISuspect::OnShot(AICharacter* shooterBrain, float now) {
    // Taken before the field is overwritten: the test at the end needs to know whether this is the
    // first shot since the last shooter was forgotten.
    const bool knewShooter = shooterKnown != 0;
    shooterKnown = 1;
    shooter = shooterBrain;
    shooterTime = now;
    if (shooterBrain) {
        const int64_t d = PlainDistanceOrNone(shooterBrain->position, position);
        // The distance is squared and 64 bits wide. A negative value means there is none and is
        // passed as 0, and anything above the 32-bit range is capped instead of wrapping round.
        OnShotBy(d < 0 ? 0u : static_cast<uint32_t>(d > UINT32_MAX ? UINT32_MAX : d), now);
        shooterBrain->CountItemAction();
    }
    const bool byOfficer = shooterBrain && shooterBrain->kind == kBrainOfficer;
    if (byOfficer && shooterBrain->IsAIDriven() && shooterBrain->GetActionTarget() == this && IsTeamGameType()) {
        auto* officer = static_cast<AIOfficer*>(shooterBrain);
        if (Condition() == kCharDowned) {
            if (officer->speechTimer.MaySpeak(now, 2)) officer->Say(now, "SUSPECT_DOWN", 0, "DYNAMIC", nullptr, 2);
            reported = 1;
        } else if (Condition() == kCharDead) {
            // Reported once: the hits that follow on the body are not news.
            if (!reported) officer->Say("SUSPECT_NEUT", now);
            reported = 1;
            evacuationPending = 1;
            if (character) {
                character->mMarkedToEvac.NoticeChange();
                character->mMarkedToEvac.value = 1;
            }
        }
    }
    const int32_t c = Condition();
    // Only the first shot from a forgotten or unknown shooter provokes a turn at once. Further
    // hits wait for the regular turn, and a downed or dead suspect gets none from here.
    if (c != kCharDowned && c != kCharDead && !knewShooter) Think(now);
    // Shot at by an officer, the suspect is on no officer's side any more.
    if (byOfficer && character) {
        character->mAIFriendly.NoticeChange();
        character->mAIFriendly.value = 0;
    }
}

bool AISuspect::IsSeenLately(float now) const {
    return WasSeenLately(*this, now);
}

bool AISuspect::HasWayOut() const {
    return CellHasWayOut(*this);
}

// Clears all slots, then lets each state's block fill its own slot when its conditions hold. Slot
// 8 is never filled, so the draw cannot lead into that state. Without a character all weights stay
// 0. The current state is passed to WithHoldBonus together with stateHold.
int32_t AISuspect::ComputeStateWeights(float now, int32_t (&w)[kStateCount]) {
    for (int32_t& x : w)
        x = 0;
    if (!character) return 0;
    const Char& c = *character;
    const int32_t A = aggression.Get(), S = stress.Get(), C = courage.Get();
    // Health is capped at 100 so that the 100 - H terms below cannot turn negative and lower a
    // weight.
    const int32_t D = disturbanceCount, H = c.mHealth.value > 100 ? 100 : c.mHealth.value;
    const int32_t W = gAITuning.WarningStrength, P = gAITuning.OfficerPresenceStrength;
    const int32_t hold = static_cast<int32_t>(stateHold);
    const int32_t state = behaviourState;
    const bool armed = HasWeapon();
    const bool friendly = c.mAIFriendly.value == 1;
    const int32_t Ko = vision.CountSeen(kBrainOfficer, false);
    const int32_t threats = CountThreats(false);
    const bool threatNow = CountThreats(true) > 0;
    const bool civilianKnown = vision.CountSeen(kBrainCivilian, false) > 0;
    AI_Entity* manager = TheAIManager();
    const bool seenByOfficer = manager && manager->IsSeenByOfficer(*this, 1);
    const bool seenLately = IsSeenLately(now);
    const bool newSighting = vision.newSighting[kBrainOfficer - 1] || vision.newSighting[kBrainSuspect - 1];
    const bool gunfire = HeardRecentGunfire(*this, now);
    const bool complying = IsComplying();
    const bool teamGame = IsTeamGameType();
    const bool deathmatch = IsDeathmatchGame();
    const bool wayOut = HasWayOut();
    const int32_t startMode = c.mStartMode.value;
    const bool guardMode = startMode == 1 || startMode == 5;
    AICharacter* officer = vision.FindNearest(*this, position, kBrainOfficer);
    AICharacter* civilian = vision.FindNearest(*this, position, kBrainCivilian);

    // 0 comply.
    if (itemUse.kind != ItemKind::FireBurst && !shooterKnown && C != 100 && teamGame &&
        !(wayOut && !friendly && !complying && A > 2 * S) && seenByOfficer && disturbed && S > 0) {
        int32_t base;
        if (S >= A && !aggression.Test(0))
            base = D * W + S + Ko * P;
        else if (armed && 2 * S <= A)
            base = 0;
        else
            base = (D * W + Ko * P) / 2;
        // Worked example: A 40, S 50, D 2, W 10, Ko 1, P 20 and a failed aggression test give a
        // base of 20 + 50 + 20 = 90. A passed test gives (20 + 20) / 2 = 20. Health of 70 adds 30
        // to either.
        w[0] = base + (100 - H) + (friendly ? 100 - A : 0);
        w[0] = WithHoldBonus(w[0], state == 0 && (threatNow || seenByOfficer), hold);
    }
    // 1 flee.
    if (C != 100 && wayOut && (S >= 1 || state == 1)) {
        int32_t base;
        if (S >= A && !aggression.Test(shooterKnown ? 0 : 1))
            base = D * W + S + Ko * P;
        else if (armed && 2 * S <= A && state != 1)
            base = 0;
        else
            base = (D * W + Ko * P) / 2;
        // Health of 40 or less leaves no weight for fleeing, while 41 still adds 59 to the base.
        w[1] = WithHoldBonus(H > 40 ? base + (100 - H) : 0, state == 1, hold);
    }
    // 2 hide.
    if (C != 100 && (soundValue >= kWakeSound || state == 2) && !seenByOfficer) {
        // Stress counts double for an unarmed suspect. With A 60, S 40 and full health, 80 >= 60
        // adds the stress and gives 80. Armed, 40 < 60 adds nothing and the weight is 40.
        w[2] = (100 - A) + (100 - H) + ((2 - (armed ? 1 : 0)) * S >= A ? S : 0);
        w[2] = WithHoldBonus(w[2], state == 2, hold);
    }
    // 3 idle: the quiet weight only while nobody has seen the suspect lately.
    if (!shooterKnown && !seenLately && threats == 0 && !complying)
        w[3] = WithHoldBonus(state == 3 ? 100 : 10, state == 3, hold);
    else if (newSighting && !gunfire && state == 3)
        w[3] = WithHoldBonus(deathmatch ? 0 : 100 - A, true, hold);
    // 4 wander.
    if (!shooterKnown && threats == 0 && Ko == 0 && !guardMode)
        w[4] = state == 3 ? 10 : state == 4 ? 100 : deathmatch ? 100 : 0;
    else if (newSighting && !gunfire && state == 4)
        w[4] = 100 - A;
    w[4] = WithHoldBonus(w[4], state == 4, hold);
    // 5 attack.
    GVector here;
    GridToWorld(position, here);
    if (PassesRoomCheck(here) && !(soundValue < kWakeSound && !deathmatch && threats == 0 && state != 5)) {
        if (armed)
            w[5] = A;
        else if (OnlySecondaryItem(c) && (!seenLately || gunfire))
            w[5] = A / 2;
        else if (A > S)
            w[5] = heardSound && newSound ? 20 : 0;
        w[5] = WithHoldBonus(w[5], state == 5, hold);
        // Hunting and attacking damp each other, which keeps the suspect from flipping between the
        // two. The division is whole-numbered: 80 becomes 4, and anything below 20 becomes 0.
        if (state == 6) w[5] /= 20;
    }
    // 6 hunt.
    if (!guardMode && soundValue >= kWakeSound && threats == 0 && Ko == 0) {
        w[6] = WithHoldBonus(deathmatch ? 2 * A : A, state == 6, hold);
        if (state == 5) w[6] /= 20;
    }
    // 7 shoot a hostage.
    if (armed && civilianKnown && gunfire) {
        // A suspect already in state 7 skips these tests. To enter it he needs aggression of at
        // least 71, a lead of 21 over stress or an officer within 24, and either a passed
        // aggression test or a known shooter. With A 75 and S 60 the lead is 15, so the officer
        // must be close.
        bool willing = true;
        if (state != 7) {
            const bool officerClose = officer && PlainDistanceOrNone(officer->position, position) >= 0 &&
                                      PlainDistanceOrNone(officer->position, position) <= Squared64(24);
            if (A - S < 21 && !officerClose)
                willing = false;
            else if (A < 71)
                willing = false;
            else if (!aggression.Test(1) && !shooterKnown)
                willing = false;
        }
        if (willing) {
            w[7] = A + (shooterKnown ? 100 : 0);
            if (deathmatch) {
                w[7] += 100;
                const Char* victim = civilian ? civilian->character : nullptr;
                if (victim && victim->mState.value == kCharSecured && victim->securer &&
                    victim->securer->mAIFriendly.value == 1)
                    w[7] += 400;
            }
            w[7] = WithHoldBonus(w[7], state == 7, hold);
        }
    }
    // 9 take a hostage.
    if (armed && civilianKnown && Ko > 0 && !deathmatch && civilian && A >= 21 && S >= 21) {
        const int64_t toHostage = PlainDistanceOrNone(civilian->position, position);
        const int64_t toOfficer = officer ? PlainDistanceOrNone(officer->position, position) : -1;
        const int32_t reach = 3 * gAITuning.CharacterProximity;
        // The range is compared in squares; the root is taken only for the weight. With a
        // CharacterProximity of 10 the reach is 30, a hostage at distance 12 weighs 60 - 12 = 48,
        // and one at the limit still weighs 30. The hostage must be nearer than the officer, if
        // the officer's distance is known.
        if (toHostage >= 0 && toHostage <= Squared64(reach) && (toOfficer < 0 || toHostage < toOfficer))
            w[9] = WithHoldBonus(6 * gAITuning.CharacterProximity - static_cast<int32_t>(TruncatedRoot64(toHostage)),
                                 state == 9, hold);
    }
    return ClampedWeightSum(w, kStateCount);
}

void AISuspect::ChooseState(float now) {
    if (now > stateChangeTime + gAITuning.StateChangeDelay) {
        stateChangeTime = now;
        // A hold of 4 is counted down to 0 over four delays. The fifth raises the alert, which
        // forces a new draw.
        if (stateHold <= 0)
            alerted = 1;
        else
            stateHold -= 1;
    }
    if (stress.Get() > 0) {
        AICharacter* officer = vision.FindNearest(*this, position, kBrainOfficer);
        const int64_t d = officer ? PlainDistanceOrNone(officer->position, position) : -1;
        // An AI-driven officer this close forces compliance whatever the state was. Clearing the
        // alert keeps the block below from dropping the hold.
        if (officer && officer->IsAIDriven() && d >= 0 && d <= Squared64(gAITuning.CharacterProximity)) {
            behaviourState = 0;
            stress.Set(100);
            alerted = 0;
        }
    }
    if (alerted) {
        stateHold = 0;
        runPoint.Clear();
    }
    bool isNew = false;
    // States 0, 8 and 9 are never redrawn here. The others are redrawn at once on an alert,
    // otherwise no sooner than two seconds after the last draw.
    if ((alerted || now - lastChoiceTime > 2.0f) && behaviourState < 8 && behaviourState != 0) {
        lastChoiceTime = now;
        int32_t weights[kStateCount];
        ComputeStateWeights(now, weights);
        const int32_t drawn = DrawWeightedState(weights, kStateCount, behaviourState);
        // Drawing the same state again changes nothing while some hold is left. With the hold used
        // up it counts as a fresh start, so the handler is told it is new and the old run point is
        // dropped.
        if (drawn != behaviourState || stateHold == 0) {
            behaviourState = drawn;
            stateHold = 4;
            stateChangeTime = now;
            runPoint.Clear();
            isNew = true;
        }
    }
    // Stands after the draw so that it overrides the drawn state on every turn while the cheat is
    // on.
    if (IsCheatOn(kCheatBerserk)) {
        stress.Set(100);
        courage.Set(0);
        aggression.Set(70);
        behaviourState = CountThreats(false) > 0 ? 5 : 6;
        focusPoint = AI_Entity::GetLeaderPosition(0);
        if (character) {
            character->mAIFriendly.NoticeChange();
            character->mAIFriendly.value = 0;
        }
    }
    switch (behaviourState) {
    case 0:
        RunComply(now, false);
        break;
    case 1:
        RunFlee(now, isNew);
        break;
    case 2:
        RunHide(now, isNew);
        break;
    case 3:
        RunIdle(now, isNew);
        break;
    case 4:
        if (IsMoverIdle(*this) || isNew) {
            RunToRandomDoorPoint(runPoint, now, 0);
            // Wandering only starts the walk and then passes as idle, so the next draw starts from
            // state 3, where wandering weighs 10 against 100 for quiet idling, before any hold
            // bonus.
            behaviourState = 3;
        }
        ResetItemAction();
        break;
    case 5:
        RunAttack(now, false);
        break;
    case 6:
        RunHunt(now, isNew);
        break;
    case 7:
        RunShootHostage(now);
        break;
    case 8:
        RunBomb(now, bombTarget.GetServerEntity());
        break;
    case 9:
        RunTakeHostage(now);
        break;
    default:
        break;
    }
    if ((behaviourState == 2 || behaviourState == 3 || behaviourState == 4) &&
        vision.CountSeen(kBrainOfficer, true) > 0) {
        AICharacter* officer = vision.FindNearest(*this, position, kBrainOfficer);
        const int64_t d = officer ? PlainDistanceOrNone(officer->position, position) : -1;
        if (d >= 0 && d <= Squared64(gAITuning.ClearingDistance) && speechTimer.MaySpeak(now, 2)) Say("ENCOUNTER", now);
    }
    if (vision.CountSeen(kBrainCivilian, false) == 0) contactReported = 0;
    // An alert is used up by one pass, so it forces a single redraw.
    alerted = 0;
}
