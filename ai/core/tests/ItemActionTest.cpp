// The item action machine: throw strengths, the starters' refusals, the use
// cycle from the hand to the timer that ends it, and restraining.
#include "CombatTestSupport.h"
#include "ai/core/ItemAction.h"
#include "game/entity/EntityMessage.h"

namespace {

// Follows an item use from request to end, first on a bare ItemAction, then on an officer with an
// inventory. A starter such as UseFlashbang sets the action state and item kind and marks the turn
// as spent; ActionStep carries the use on, but not in that same turn. The use and the state end
// separately: the kind goes to 0 first, and a timed step then clears itemActionState. The tests
// therefore zero engagedThisTurn before a step that should act, and play the inventory and timers
// by setting their fields.
struct StrengthCase {
    const char* what;
    GridPoint to;
    uint8_t bonus;
    int16_t expected;
};

// The values fit half the distance, plus a quarter of what is missing when that half is below 50.
// At 20 away this is 10 + 40 / 4 = 20, and 4 / 4 for the height makes 21. The bonus adds 20,
// turning 50 into 70. At 300 the half, 150, is cut to 90 before 30 / 2 comes off, leaving 75. A
// drop of 7 costs 3, not 4, hence 47. Without a point the height of from does not count either,
// and 50 / 4 gives 12.
TEST(UseStrengthTest, FollowsDistanceBonusCapAndHeight) {
    const GridPoint from = MakeGridPoint(0, 100, 0);
    const StrengthCase cases[] = {
        {"100 away on the level", MakeGridPoint(100, 100, 0), 0, 50},
        {"the same with the bonus", MakeGridPoint(100, 100, 0), 1, 70},
        {"20 away, 4 above: raised toward 50, then a quarter of the rise", MakeGridPoint(0, 104, 20), 0, 21},
        {"300 away, 30 below: capped at 90, then half the drop", MakeGridPoint(300, 70, 0), 0, 75},
        {"a point 7 below truncates the half toward zero", MakeGridPoint(100, 93, 0), 0, 47},
        {"no point: distance 0", GridPoint{}, 0, 12},
    };
    for (const StrengthCase& c : cases) {
        ItemAction a;
        a.point = c.to;
        // The distance is taken to a.point, so the point has to be set before this call.
        a.SetUseStrength(from, c.bonus);
        EXPECT_EQ(a.useStrength, c.expected) << c.what;
    }
}

TEST(ItemActionStateTest, ResetAndCancelKeepWhatTheNextStepNeeds) {
    ItemAction a;
    // Gives the fields nonzero values so that a cleared one stands out. It runs again before
    // Cancel because Reset has wiped part of them.
    auto fill = [&] {
        a.kind = ItemKind::Flashbang;
        a.fireTimer = 3;
        a.useStrength = 40;
        a.point = MakeGridPoint(1, 2, 3);
        a.target.Set(4, 5);
        a.roundsLeft = 2;
        a.used = 1;
        a.itemTimer = 7;
    };
    fill();
    a.Reset();
    EXPECT_EQ(a.kind, 0u);
    EXPECT_EQ(a.fireTimer, 0u);
    EXPECT_EQ(a.useStrength, 0);
    EXPECT_EQ(a.itemTimer, 0u);
    EXPECT_EQ(a.used, 0);
    EXPECT_EQ(a.point.x, 1) << "reset keeps the point";
    EXPECT_EQ(a.target.slot, 4) << "and the target";

    fill();
    // The two differ in both directions: Reset clears strength and timer but keeps the target,
    // Cancel does the opposite. One cannot replace the other.
    a.Cancel();
    EXPECT_EQ(a.kind, 0u);
    EXPECT_EQ(a.roundsLeft, 0);
    EXPECT_EQ(a.target.magic, 0) << "a cancel drops the target";
    EXPECT_EQ(a.useStrength, 40) << "and keeps the strength";
    EXPECT_EQ(a.itemTimer, 7u) << "and the pending item timer";
    EXPECT_EQ(a.point.z, 3);
}

class ItemActionTest : public CombatWorldTest {
protected:
    // An officer in the lobby, the flashbang and gas in his pockets.
    void SetUp() override {
        CombatWorldTest::SetUp();
        ASSERT_NE(Bind(officer, "VSK", 1, kBrainOfficer, G(20, 24, 24)), nullptr);
        for (const char* item : {"Flashbang", "CSGas", "Semtex"}) Inv(officer).GetItem(Index(officer, item))->SetCount(2);
        Hold(officer, 0, kInvReady);
    }
    AIOfficer officer;
    // Grid x 0..71 is the lobby, 73..120 the office.
    const GridPoint lobby = G(50, 24, 30);
    const GridPoint office = G(95, 24, 24);
};

TEST_F(ItemActionTest, AFlashbangKeepsItsPointWhileGasTakesTheNewOne) {
    ASSERT_TRUE(officer.UseFlashbang(lobby, 1, 0));
    EXPECT_EQ(officer.itemActionState, AICombatant::kActionFlashbang);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::Flashbang);
    EXPECT_EQ(officer.character->GetHeldItemIndex(), Index(officer, "Flashbang")) << "the item is brought to hand";
    // The call returns true although the new point is ignored, so the result says that a throw is
    // under way, not that this point was taken.
    ASSERT_TRUE(officer.UseFlashbang(office, 1, 0));
    EXPECT_EQ(officer.itemUse.point.x, lobby.x) << "the running throw is not finished first";

    // Ends the flashbang action first, so that the gas starts from idle and not against a running
    // throw.
    officer.ResetItemAction();
    ASSERT_TRUE(officer.UseCSGas(lobby, 1, 0));
    ASSERT_TRUE(officer.UseCSGas(office, 1, 0));
    EXPECT_EQ(officer.itemUse.point.x, office.x);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::CSGas);
}

TEST_F(ItemActionTest, RefusalsSayWhetherTheTurnWasSpent) {
    // A room with an explosive atmosphere refuses before anything is touched.
    ASSERT_NE(Hall(), nullptr);
    Hall()->mAtmosphere.value = 1;
    // This refusal comes before the turn is marked, which leaves the brain free to do something
    // else in the same turn.
    EXPECT_FALSE(officer.UseFlashbang(lobby, 1, 0));
    EXPECT_EQ(officer.engagedThisTurn, 0);
    EXPECT_EQ(officer.itemActionState, 0);
    // Without the check flag the room does not matter; a reckless, green character passes it too.
    EXPECT_TRUE(officer.UseFlashbang(lobby, 0, 0));
    officer.ResetItemAction();
    officer.engagedThisTurn = 0;
    officer.aggression.Set(100);
    officer.stress.Set(40);
    officer.experience.Set(10);
    EXPECT_TRUE(officer.UseCSGas(lobby, 1, 0));
    // Experience 10 passes and 11 does not, with aggression and stress unchanged, which pins the
    // upper limit for a green character.
    officer.experience.Set(11);
    officer.ResetItemAction();
    officer.engagedThisTurn = 0;
    EXPECT_FALSE(officer.UseCSGas(lobby, 1, 0));
    // Has to be put back here. With the room still refusing, the next gas call would fail before
    // spending the turn and never get to the item count.
    Hall()->mAtmosphere.value = 0;

    // Out of the item: refused after the turn was spent.
    Inv(officer).GetItem(Index(officer, "CSGas"))->SetCount(0);
    officer.engagedThisTurn = 0;
    EXPECT_FALSE(officer.UseCSGas(lobby, 1, 0));
    EXPECT_EQ(officer.engagedThisTurn, 1);
    EXPECT_EQ(officer.itemActionState, 0);
    officer.engagedThisTurn = 0;
    // Stocked, so that the missing door is the only ground left for refusing.
    Inv(officer).GetItem(Index(officer, "Semtex"))->SetCount(2);
    EXPECT_FALSE(officer.UseSemtex(nullptr, 1)) << "no door";
    EXPECT_EQ(officer.engagedThisTurn, 0);
}

TEST_F(ItemActionTest, AUseRunsFromTheHandThroughItsTimerToTheEnd) {
    const int32_t bang = Index(officer, "Flashbang");
    // useNow 0: the item comes to hand and nothing more happens.
    ASSERT_TRUE(officer.UseFlashbang(lobby, 0, 0));
    Hold(officer, bang, kInvReady);
    // The starter marked the turn as spent. Left so, the step would do nothing and the checks
    // below would prove nothing about useNow.
    officer.engagedThisTurn = 0;
    officer.ActionStep(now, 0);
    EXPECT_EQ(officer.itemUse.used, 0);
    EXPECT_EQ(officer.itemUse.itemTimer, 0u);
    EXPECT_EQ(officer.itemActionState, AICombatant::kActionFlashbang);

    // With the use flag the use is posted once, aimed at the point, with a timer.
    officer.useNow = 1;
    officer.ActionStep(now, 0);
    EXPECT_EQ(officer.itemUse.used, 1);
    EXPECT_NE(officer.itemUse.itemTimer, 0u);
    // The item use keeps its point in grid units while the character aims in world units, so the
    // point is converted before comparing.
    GVector aim;
    GridToWorld(lobby, aim);
    EXPECT_FLOAT_EQ(officer.character->mAimPoint.value.x, aim.x);

    // While the inventory uses the item the timer is renewed when it came due.
    Inv(officer).mState.value = kInvUsing;
    // Zero plays a timer that has come due. Renewing it keeps the use alive while the inventory is
    // still busy.
    officer.itemUse.itemTimer = 0;
    officer.ActionStep(now, 0);
    EXPECT_NE(officer.itemUse.itemTimer, 0u);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::Flashbang);

    // Ready again after the use: finished, and the next timed step clears the state.
    Inv(officer).mState.value = kInvReady;
    // The end takes two steps. This untimed one finds the item used and the inventory ready and
    // clears the kind; the timed one below then finds no kind and clears the state.
    officer.ActionStep(now, 0);
    EXPECT_EQ(officer.itemUse.kind, 0u);
    EXPECT_EQ(officer.itemActionState, AICombatant::kActionFlashbang) << "only a timed step ends the state";
    officer.ActionStep(now, 1);
    EXPECT_EQ(officer.itemActionState, 0);
}

TEST_F(ItemActionTest, AMissingItemKeepsTheMachineAskingUntilCancelled) {
    AISuspect suspect;
    ASSERT_NE(Bind(suspect, "BG1", 3, kBrainSuspect, G(30, 24, 40)), nullptr);
    ASSERT_LT(Index(suspect, "Chemlite"), 0) << "suspects carry no chemical lights";
    Hold(suspect, 0, kInvReady);
    // The starter accepts an item the suspect does not have, unlike the gas above, which is
    // refused at a count of 0.
    ASSERT_TRUE(suspect.UseChemlight(lobby, 1));
    for (int i = 0; i < 3; ++i) {
        suspect.engagedThisTurn = 0;
        // Even a timed step does not end the action here, because the kind is never cleared.
        // Whoever started it has to cancel it.
        suspect.ActionStep(now, 1);
        EXPECT_EQ(suspect.itemUse.kind, ItemKind::Chemlight) << "step " << i;
        EXPECT_EQ(suspect.itemActionState, AICombatant::kActionChemlight);
    }
    suspect.CancelItemAction();
    EXPECT_EQ(suspect.itemUse.kind, 0u);
    EXPECT_EQ(suspect.itemActionState, 0);
}

TEST_F(ItemActionTest, AStepDoesNothingInTheTurnAStarterRanOrForAnUnfreeCharacter) {
    ASSERT_TRUE(officer.UseFlashbang(lobby, 1, 0));
    Hold(officer, Index(officer, "Flashbang"), kInvReady);
    officer.ActionStep(now, 0);
    EXPECT_EQ(officer.itemUse.used, 0) << "the starter spent the turn";
    // Unspent again, so that the drop below is owed to the complying state and not to the turn.
    officer.engagedThisTurn = 0;
    officer.character->mState.value = kCharComplying;
    officer.ActionStep(now, 0);
    EXPECT_EQ(officer.itemActionState, 0) << "a character that is not free drops its item action";
    EXPECT_EQ(officer.itemUse.kind, 0u);
}

TEST_F(ItemActionTest, RestrainingTooCloseApproachesWithoutCuffing) {
    AISuspect suspect;
    ASSERT_NE(Bind(suspect, "BG1", 3, kBrainSuspect, G(20, 24, 34)), nullptr);
    // Ten apart along z, which is too near for the cuffs. The call still returns true, so true
    // does not mean that cuffing began.
    suspect.position = G(officer.position.x, officer.position.y, officer.position.z + 10);
    suspect.character->mState.value = kCharComplying;
    EXPECT_TRUE(officer.RestrainTarget(&suspect, now));
    EXPECT_NE(officer.itemActionState, AICombatant::kActionHandcuff);
    EXPECT_NE(officer.itemUse.kind, ItemKind::Handcuffs);
    // RestrainTarget leaves the squared distance to the target in the officer's own position: 10 *
    // 10 = 100.
    EXPECT_EQ(officer.position.distSq, 100u) << "the distance is kept for the brain";

    // In reach and facing the target: the cuffs come out.
    suspect.position = G(officer.position.x, officer.position.y, officer.position.z + 20);
    officer.character->mCharHeading.value = 0.0f; // facing +z
    // Clears any path the first call may have begun, so that it does not carry over into this one.
    officer.mover.path.state = 0;
    EXPECT_TRUE(officer.RestrainTarget(&suspect, now));
    EXPECT_EQ(officer.itemActionState, AICombatant::kActionHandcuff);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::Handcuffs);
    EXPECT_EQ(officer.itemUse.useStrength, 5) << "an entity target";
    EXPECT_EQ(officer.GetTargetPoint()->z, suspect.position.z);
}

TEST_F(ItemActionTest, TimerMessagesDriveTheActionOrAreTaken) {
    EntityMessage message;
    officer.itemUse.kind = ItemKind::FireBurst;
    officer.itemUse.roundsLeft = 0;
    // A timer message is matched by its serial, which must equal the number stored in the timer
    // field.
    officer.itemUse.fireTimer = message.serial = 55;
    officer.nextThinkTime = now + 1.0f;
    EXPECT_TRUE(officer.OnTimerMessage(message, now)) << "the fire timer is taken";
    EXPECT_EQ(officer.itemUse.kind, ItemKind::FireBurst) << "but too early to act on";
    // The same message is taken a second time, so the early one has to leave the fire timer
    // pending.
    officer.nextThinkTime = now;
    EXPECT_TRUE(officer.OnTimerMessage(message, now));
    EXPECT_EQ(officer.itemUse.fireTimer, 0u);
    EXPECT_EQ(officer.itemUse.kind, 0u) << "the burst was spent: the step ends it";

    // The item timer drives the step too, and is not counted as taken.
    officer.itemActionState = AICombatant::kActionGas;
    // The spent burst left the kind at 0, so the timed step sees a finished use and drops the gas
    // state.
    officer.itemUse.itemTimer = message.serial = 66;
    EXPECT_FALSE(officer.OnTimerMessage(message, now));
    EXPECT_EQ(officer.itemActionState, 0) << "a timed step ends a finished use";

    // The serial below matches the fire timer, which was enough to be taken before, so the refusal
    // comes from the missing position.
    officer.position.Clear();
    officer.itemUse.fireTimer = message.serial = 77;
    EXPECT_FALSE(officer.OnTimerMessage(message, now)) << "an unplaced brain takes nothing";
}

} // namespace
