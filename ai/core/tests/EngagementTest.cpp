// The tactical steps: what an engagement plans against, and when watching,
// seeking cover and fighting from cover keep their plan or hold fire.
#include "CombatTestSupport.h"
#include "ai/core/ItemAction.h"

namespace {

// Drives single planning steps of one armed suspect, mostly against an officer in the same room,
// and reads the outcome from the suspect's own fields. The action state tells what is running,
// enemyPoint the threat position the plan was made for, and engagedThisTurn whether the turn was
// spent. A kept plan shows as enemyPoint or the item target still holding its old value after a
// call with a new one. Calls within the plan-keeping tests build on each other, while the table
// tests put the fields back by hand before each row.
class EngagementTest : public CombatWorldTest {
protected:
    void SetUp() override {
        CombatWorldTest::SetUp();
        ASSERT_NE(Bind(suspect, "BG1", 3, kBrainSuspect, G(15, 24, 24)), nullptr);
        ASSERT_NE(Bind(officer, "VSK", 1, kBrainOfficer, G(60, 24, 30)), nullptr);
        ArmWith(suspect, 30, 3);
    }
    // Moves along x only, so dx is the exact distance from point.
    GridPoint Ahead(int32_t dx) const { return G(point.x + dx, point.y, point.z); }
    AISuspect suspect;
    AIOfficer officer;
    // In the lobby (grid x 0..71, z 0..47).
    const GridPoint point = G(45, 24, 40);
};

TEST_F(EngagementTest, ADownedTargetIsEngagedAtThePointAndNeverAttacked) {
    struct Case {
        const char* what;
        uint8_t condition;
        bool attacked;
    } cases[] = {
        {"a standing target is attacked: the shooter first aims", kCharStanding, true},
        {"a downed target: the point instead", kCharDowned, false},
    };
    for (const Case& c : cases) {
        // The rows share one suspect. Without this clearing the downed row could inherit the
        // attack that the standing row began.
        suspect.ResetItemAction();
        suspect.engaged = 0;
        suspect.engagedThisTurn = 0;
        suspect.character->mAimType.value = 0;
        officer.character->mState.value = c.condition;
        suspect.EngageTarget(&officer, point, now, 1, 0);
        EXPECT_EQ(suspect.itemActionState, AICombatant::kActionEngage) << c.what;
        EXPECT_EQ(suspect.engaged, c.attacked ? 1 : 0) << c.what;
        EXPECT_EQ(suspect.actionTarget, c.attacked ? &officer : nullptr) << c.what;
        // The plan is made for the point passed in, x 45, and not for the officer's own place at x
        // 60, whether or not he is attacked.
        EXPECT_EQ(suspect.enemyPoint.x, point.x) << c.what;
        EXPECT_EQ(suspect.engagedThisTurn, 1) << c.what;
    }
}

TEST_F(EngagementTest, AnUnarmedBrainGoesForAGunInsteadOfEngaging) {
    // The weapon flag and both item slots are emptied together, so that neither a stale flag nor a
    // carried gun still counts as being armed.
    suspect.hasWeapon = 0;
    suspect.character->mPrimaryItem.value = 0;
    suspect.character->mSecondaryItem.value = 0;
    suspect.EngageTarget(&officer, point, now, 1, 0);
    EXPECT_EQ(suspect.engagedThisTurn, 0);
    EXPECT_NE(suspect.itemActionState, AICombatant::kActionEngage);
}

TEST_F(EngagementTest, WatchingKeepsItsPlanForANearbyPoint) {
    EXPECT_FALSE(suspect.WatchPoint(unset, now, 0));
    ASSERT_TRUE(suspect.WatchPoint(point, now, 0));
    EXPECT_EQ(suspect.itemActionState, AICombatant::kActionWatch);
    ASSERT_TRUE(suspect.WatchPoint(Ahead(11), now, 0));
    EXPECT_EQ(suspect.enemyPoint.x, point.x) << "11 away keeps the plan";
    // Distance is measured from the point the plan was made for, not from the last one offered.
    // The plan still stands at x 45, so x 58 is 13 away; had the call before moved it to 56, this
    // one would be only 2 away and be ignored.
    ASSERT_TRUE(suspect.WatchPoint(Ahead(13), now, 0));
    EXPECT_EQ(suspect.enemyPoint.x, point.x + 13) << "13 away re-plans";
    EXPECT_EQ(suspect.GetTargetPoint()->x, point.x + 13) << "standing still it looks there";

    // The point offered next is 13 from the stored one, far enough to plan again, so the refusal
    // comes from the approach state.
    suspect.itemActionState = AICombatant::kActionApproach;
    EXPECT_FALSE(suspect.WatchPoint(point, now, 0)) << "an approach is not interrupted";
}

TEST_F(EngagementTest, SeekingCoverKeepsItsPlanUnlessForcedOrTheThreatMoved) {
    const int32_t clearance = gAITuning.CharacterClearance;
    EXPECT_FALSE(suspect.SeekCover(unset, now, 0));
    suspect.SeekCover(point, now, 0);
    EXPECT_EQ(suspect.enemyPoint.x, point.x);
    suspect.SeekCover(Ahead(clearance - 6), now, 0);
    EXPECT_EQ(suspect.enemyPoint.x, point.x) << "within the clearance: kept";
    // The point is the same as in the call before, so only the force flag can make the difference.
    suspect.SeekCover(Ahead(clearance - 6), now, 1);
    EXPECT_EQ(suspect.enemyPoint.x, point.x + clearance - 6) << "forced: planned again";
    // The plan now stands at clearance - 6 ahead, which puts this point 2 * clearance + 6 away
    // from it.
    suspect.SeekCover(Ahead(3 * clearance), now, 0);
    EXPECT_EQ(suspect.enemyPoint.x, point.x + 3 * clearance) << "moved away: planned again";
}

TEST_F(EngagementTest, ANervousCharacterOnItsWayToCoverHoldsFire) {
    struct Case {
        const char* what;
        int16_t aggression, experience;
        int32_t toDestination;
        bool fires;
    } cases[] = {
        {"nervous, 20 from its destination", 40, 20, 20, false},
        {"nervous but nearly there", 40, 20, 10, true},
        {"bold", 90, 20, 20, true},
        {"experienced", 40, 70, 20, true},
    };
    // Each later row changes one value of the first and so shows one way out of holding fire:
    // little distance left, high aggression, or long experience.
    for (const Case& c : cases) {
        suspect.aggression.Set(c.aggression);
        suspect.experience.Set(c.experience);
        // An aim type of 1 left by a row that fired would let the next row pass by itself.
        suspect.character->mAimType.value = 0;
        // A running plan for this threat, the path under way and the character crouched (no peeking).
        suspect.itemActionState = AICombatant::kActionCoverFight;
        // Equal to the threat passed below, so the running plan is kept and the path set up here
        // stays in force.
        suspect.enemyPoint = officer.position;
        suspect.mover.path.state = 1;
        suspect.mover.path.goal = G(suspect.position.x + c.toDestination, suspect.position.y, suspect.position.z);
        suspect.mover.crouch = 1;
        suspect.engagedThisTurn = 0;
        suspect.TakeCoverAndFight(officer.position, now, &officer, 0, 1);
        EXPECT_EQ(suspect.character->mAimType.value, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(suspect.itemActionState, AICombatant::kActionCoverFight) << c.what;
    }
}

TEST_F(EngagementTest, AnApproachKeepsGoingOrRestartsForAFarPoint) {
    EntityHandle gun;
    gun.Set(3, 9);
    const GridPoint there = G(30, 24, 10);
    suspect.ApproachTarget(there, gun);
    EXPECT_EQ(suspect.itemActionState, AICombatant::kActionApproach);
    EXPECT_EQ(suspect.itemUse.kind, ItemKind::Approaching);
    EXPECT_EQ(suspect.itemUse.target.slot, 3);
    suspect.mover.path.state = 1;
    EntityHandle other;
    other.Set(4, 9);
    // Another gun is offered, but at 4 away with a path running, the approach keeps its first
    // target.
    suspect.ApproachTarget(G(there.x + 4, there.y, there.z), other);
    EXPECT_EQ(suspect.itemUse.target.slot, 3) << "near the same point with a path: kept";
    // Both conditions change here, no path and 60 away, and the restart takes over the new target
    // and the new point together.
    suspect.mover.path.state = 0;
    suspect.ApproachTarget(G(there.x + 60, there.y, there.z), other);
    EXPECT_EQ(suspect.itemUse.target.slot, 4) << "far from it without a path: restarted";
    EXPECT_EQ(suspect.actionPoint.x, there.x + 60);
}

} // namespace
