// The shot decision (aim tolerance, distance factor, line of fire), bursts,
// the aim spread, weapon readiness and choice, and the breaching round.
#include <cmath>
#include <cstdio>
#include <string>

#include "CombatTestSupport.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/ItemAction.h"
#include "game/characters/WorldItemView.h"
#include "game/data/Random.h"

namespace {

// Binds a suspect and an officer before each test, 45 apart along x. The test framework builds a
// new fixture for each test, so changes to either one do not carry over; within a test they do,
// and loops over cases must reset what they depend on.
class ShootingTest : public CombatWorldTest {
protected:
    void SetUp() override {
        CombatWorldTest::SetUp();
        ASSERT_NE(Bind(suspect, "BG1", 3, kBrainSuspect, G(15, 24, 24)), nullptr);
        ASSERT_NE(Bind(officer, "VSK", 1, kBrainOfficer, G(60, 24, 30)), nullptr);
    }
    // The suspect's eye point, where every shot test starts.
    GridPoint Eye(AICombatant& b) {
        GridPoint eye;
        EyePointAt(b.position, b.cell, b.mover.crouch != 0, eye);
        return eye;
    }
    // Aims the shooter along +x turned by the error, at a point that far along +x at eye height.
    void AimAlongX(AICombatant& b, int32_t distance, float error) {
        // The target is level with the eye, so a pitch of zero is exact and the heading error is
        // the whole aiming error. 1.5707964 is a quarter turn, the heading of +x.
        const GridPoint eye = Eye(b);
        b.SetTargetPoint(G(eye.x + distance, eye.y, eye.z));
        b.character->mAimHeading.value = 1.5707964f + error;
        b.character->mAimPitch.value = 0.0f;
    }
    // A shooter that may fire at once: it aims and its delay is over.
    static void ReadyToFire(AICombatant& b) {
        b.character->mIsClientControlled.value = 1;
        b.character->mAimType.value = 1;
        b.character->mCanShootTime.value = -1.0f;
    }
    AISuspect suspect;
    AIOfficer officer;
};

// One shot to judge: distance is in grid units along +x, error is the heading error in radians,
// and fires is the answer expected from Shoot.
struct ToleranceCase {
    const char* what;
    int16_t stress, marksmanship;
    int32_t distance;
    float error;
    uint8_t blind;
    bool fires;
};

TEST_F(ShootingTest, TheAimMustBeWithinTheToleranceForTheDistance) {
    const ToleranceCase cases[] = {
        // Close: the factor clamps to 0.1, the error counts a tenth.
        {"steady and skilled, just inside 0.05", 0, 100, 30, 0.45f, 0, true},
        {"steady and skilled, just outside 0.05", 0, 100, 30, 0.55f, 0, false},
        {"blind fire allows 0.2", 0, 100, 30, 0.55f, 1, true},
        {"blind fire outside 0.2", 0, 100, 30, 2.1f, 1, false},
        // Far: the factor clamps to 3.0.
        {"stressed and unskilled, just inside 0.55", 100, 0, 2000, 0.18f, 0, true},
        {"stressed and unskilled, just outside 0.55", 100, 0, 2000, 0.19f, 0, false},
        {"blind and far, inside 0.2", 0, 100, 2000, 0.066f, 1, true},
        {"blind and far, outside 0.2", 0, 100, 2000, 0.067f, 1, false},
    };
    for (const ToleranceCase& c : cases) {
        // One suspect serves all the rows, so stress, skill and aim are set anew for each of them.
        suspect.stress.Set(c.stress);
        suspect.marksmanship.Set(c.marksmanship);
        AimAlongX(suspect, c.distance, c.error);
        EXPECT_EQ(suspect.Shoot(c.blind), c.fires) << c.what;
    }
}

TEST_F(ShootingTest, ABlindShotHoldsForAPersonInTheWayButNotForAWall) {
    suspect.marksmanship.Set(100);
    // Across the wall into the office (grid x 73..120).
    AimAlongX(suspect, 80, 0.0f);
    GVector from, to;
    GridToWorld(Eye(suspect), from);
    GridToWorld(*suspect.GetTargetPoint(), to);
    // A distance of 1e8 means that the trace met nothing. Without this check the blind shot could
    // pass simply because the way was open.
    ASSERT_NE(nav->Trace(from, to, nullptr, kLineTraceSolids).distance, 1e8f) << "a wall stands between";
    EXPECT_TRUE(suspect.Shoot(1));
    // The wall leaves blocked at 0; the flag is raised further down, when a person holds the shot.
    EXPECT_EQ(suspect.blocked, 0);
    // Someone stands in the line.
    GVector between;
    GridToWorld(G(suspect.position.x + 30, suspect.position.y, suspect.position.z), between);
    // Puts the officer's character 30 along a shot line of 80, at the same height and z as the
    // shooter.
    people->AddPerson(officer.character, between);
    EXPECT_FALSE(suspect.Shoot(1));
    EXPECT_EQ(suspect.blocked, 1);
    // Aimed at that very character, it is the target and not in the way.
    suspect.actionTarget = &officer;
    // This shot is not blind, yet the person in the line no longer holds it, because actionTarget
    // names that same character.
    EXPECT_TRUE(suspect.Shoot(0));
}

// The burst is three rounds, and the first leaves at once. An officer facing a firing target adds
// one, so 3 + 1 - 1 = 3 are left; in the other rows 3 - 1 = 2.
TEST_F(ShootingTest, AnOfficerAnswersAFiringTargetWithALongerBurst) {
    struct Case {
        const char* what;
        AICombatant* shooter;
        AICombatant* target;
        bool targetFires;
        int16_t left;
    } cases[] = {
        {"officer at a firing suspect: 3 + 1, one fired", &officer, &suspect, true, 3},
        {"officer at a quiet suspect", &officer, &suspect, false, 2},
        {"suspect at a firing officer", &suspect, &officer, true, 2},
    };
    for (Case& c : cases) {
        ArmWith(*c.shooter, 30, 3);
        ReadyToFire(*c.shooter);
        // The officer shoots in the first two rows. Without the cancel, Fire would carry on the
        // first row's burst, with its 3 rounds left, instead of starting a new one.
        c.shooter->itemUse.Cancel();
        c.shooter->actionTarget = c.target;
        c.shooter->SetTargetPoint(c.target->position);
        // Setting the kind is enough for the target to count as firing; it need not have shot.
        c.target->itemUse.kind = c.targetFires ? ItemKind::FireBurst : ItemKind::None;
        c.shooter->itemUse.Fire(*c.shooter);
        EXPECT_EQ(c.shooter->itemUse.kind, ItemKind::FireBurst) << c.what;
        EXPECT_EQ(c.shooter->itemUse.roundsLeft, c.left) << c.what;
        // A running timer shows that the rest of the burst is still to come.
        EXPECT_NE(c.shooter->itemUse.fireTimer, 0u) << c.what;
    }
}

TEST_F(ShootingTest, AnOfficerNeverFiresAtTheSurrenderedOrBystanders) {
    AICivilian civilian;
    ASSERT_NE(Bind(civilian, "BG1", 2, kBrainCivilian, G(40, 24, 10)), nullptr);
    ArmWith(officer, 30, 3);
    // The officer is fully able to fire, so a refusal below can only come from who the target is.
    ReadyToFire(officer);
    struct Case {
        const char* what;
        AICharacter* target;
        uint8_t condition;
    } cases[] = {
        {"complying suspect", &suspect, kCharComplying},
        {"secured suspect", &suspect, kCharSecured},
        {"civilian", &civilian, kCharStanding},
    };
    for (const Case& c : cases) {
        c.target->character->mState.value = c.condition;
        officer.actionTarget = c.target;
        officer.SetTargetPoint(c.target->position);
        // Neither a new burst nor the rest of a running one.
        officer.itemUse.Cancel();
        officer.itemUse.Fire(officer);
        EXPECT_EQ(officer.itemUse.kind, 0u) << "start: " << c.what;
        // The running burst is set up by hand, since Fire would not start one at this target. It
        // stands for someone who gives up halfway through a burst: the next call must end it and
        // drop the 2 rounds left.
        officer.itemUse.kind = ItemKind::FireBurst;
        officer.itemUse.roundsLeft = 2;
        officer.itemUse.Fire(officer);
        EXPECT_EQ(officer.itemUse.kind, 0u) << "continue: " << c.what;
        EXPECT_EQ(officer.itemUse.roundsLeft, 0) << c.what;
        c.target->character->mState.value = kCharStanding;
    }
}

TEST_F(ShootingTest, TheSpreadStaysInItsUnevenBox) {
    // With no character as target, the aim comes from the target point alone and the spread can be
    // measured around it.
    officer.actionTarget = nullptr;
    const GridPoint target = G(100, 40, 30);
    officer.SetTargetPoint(target);
    GVector centre;
    GridToWorld(target, centre);
    // A fixed seed gives the same draws on each run.
    GameSrand(5);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    // The checks ask for the exact ends of each range and not just for staying inside, so there
    // must be enough draws for every end to come up.
    for (int i = 0; i < 10000; ++i) {
        GVector firing, aim;
        officer.GetShotPoints(firing, aim);
        const float d[3] = {aim.x - centre.x, aim.y - centre.y, aim.z - centre.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], d[k]), hi[k] = std::max(hi[k], d[k]);
    }
    // Kept as it is: the spread reaches higher than lower.
    EXPECT_FLOAT_EQ(lo[0], -5.0f);
    EXPECT_FLOAT_EQ(hi[0], 5.0f);
    EXPECT_FLOAT_EQ(lo[1], -5.0f);
    // The height runs from -5 to 15, so its middle lies 5 above the target point, while the two
    // level axes are even around it.
    EXPECT_FLOAT_EQ(hi[1], 15.0f);
    EXPECT_FLOAT_EQ(lo[2], -5.0f);
    EXPECT_FLOAT_EQ(hi[2], 5.0f);
}

TEST_F(ShootingTest, ALeaningShooterFiresFromBesideItself) {
    // The target lies straight along +x, so a step to the side changes z and leaves x alone.
    officer.SetTargetPoint(G(officer.position.x + 100, officer.position.y, officer.position.z));
    GVector straight, leaning, aim;
    officer.GetShotPoints(straight, aim);
    officer.mover.leanSide = 1;
    officer.GetShotPoints(leaning, aim);
    // Anticlockwise of +x is +z in this compass.
    EXPECT_FLOAT_EQ(leaning.x, straight.x);
    EXPECT_NE(leaning.z, straight.z);
}

struct ReadyCase {
    const char* what;
    int16_t experience;
    int32_t rounds;
    bool ready;
};

// The burst is 3 rounds. With 3 loaded the gun is ready; with 1 the experience decides, and 40
// counts as ready where 60 does not. An empty gun is not ready even at 40.
TEST_F(ShootingTest, AWeaponIsReadyForABurstOrForTheGreenToFireDry) {
    const ReadyCase cases[] = {
        {"a full burst", 60, 3, true},
        {"one round, inexperienced: fires it", 40, 1, true},
        {"one round, experienced: reloads first", 60, 1, false},
        {"empty", 40, 0, false},
    };
    for (const ReadyCase& c : cases) {
        ArmWith(suspect, c.rounds, 3);
        suspect.experience.Set(c.experience);
        EXPECT_EQ(suspect.IsWeaponReady(), c.ready) << c.what;
    }
    Hold(suspect, 0, kInvReady);
    EXPECT_FALSE(suspect.IsWeaponReady()) << "nothing in hand";
}

TEST_F(ShootingTest, ChoosingAWeaponSwitchesReloadsOrGivesUp) {
    // These are inventory indices. Zero stands for no item, which is why both have to be above it.
    const int32_t mp5 = Index(suspect, "mp5"), pistol = Index(suspect, "1911");
    ASSERT_GT(mp5, 0);
    ASSERT_GT(pistol, 0);
    // The ASSERT in here leaves only the lambda, not the test, and it needs the lambda to return
    // nothing.
    auto load = [&](int32_t index, int32_t inGun, int32_t spare) {
        auto* g = dynamic_cast<MagazineGun*>(Gun(suspect, index, 3));
        ASSERT_NE(g, nullptr);
        g->FillMagazines(inGun + spare, 0);
        if (spare == 0 || inGun == 0) g->FillMagazines(inGun, 0);
    };
    // SelectWeapon is given its choice through these two slots, which hold inventory indices and
    // not weapon types.
    suspect.character->mPrimaryItem.value = static_cast<uint8_t>(mp5);
    suspect.character->mSecondaryItem.value = static_cast<uint8_t>(pistol);

    // The primary in hand is loaded: kept (a reload is asked of it).
    load(mp5, 30, 0);
    load(pistol, 0, 0);
    Hold(suspect, mp5, kInvReady);
    EXPECT_TRUE(suspect.SelectWeapon(0));
    EXPECT_EQ(Inv(suspect).mCurrentItem.value, mp5);

    // The primary in hand is empty, the sidearm loaded: switch to it, unless forced.
    load(mp5, 0, 0);
    load(pistol, 7, 0);
    Hold(suspect, mp5, kInvReady);
    EXPECT_TRUE(suspect.SelectWeapon(0));
    // The loads decide the outcome: 0 rounds in the mp5 against 7 in the pistol, with the mp5 in
    // hand when the call is made.
    EXPECT_EQ(suspect.character->GetHeldItemIndex(), pistol);
    EXPECT_EQ(suspect.character->mAimType.value, 0) << "the weapon is lowered for the switch";

    // Nothing anywhere, outside deathmatch: no weapon.
    load(mp5, 0, 0);
    load(pistol, 0, 0);
    Hold(suspect, mp5, kInvReady);
    // Set beforehand so that the 0 below is known to come from the call.
    suspect.hasWeapon = 1;
    EXPECT_FALSE(suspect.SelectWeapon(0));
    EXPECT_EQ(suspect.hasWeapon, 0);

    // In deathmatch a suspect's gun is filled again.
    state.setup.gameType = 1;
    suspect.hasWeapon = 1;
    EXPECT_TRUE(suspect.SelectWeapon(0));
    EXPECT_EQ(suspect.hasWeapon, 1);
    // The mp5 was emptied in the step before, so these rounds were added by SelectWeapon.
    EXPECT_GT(Gun(suspect, mp5)->GetTotalRounds(0), 0);
    // Back to the plain game type, so that the last step gets no refill.
    state.setup.gameType = 0;

    // Carrying no gun at all.
    suspect.character->mPrimaryItem.value = 0;
    // The mp5 still has its rounds from the deathmatch step, so the refusal comes from the empty
    // slots and not from an empty gun.
    suspect.character->mSecondaryItem.value = 0;
    EXPECT_FALSE(suspect.SelectWeapon(0));
    EXPECT_EQ(suspect.hasWeapon, 0);
}

TEST_F(ShootingTest, ABreachingRoundNeedsBreachingRoundsInThePrimary) {
    GameEntity* door = SpawnServer("actor", {{"TargetName", "door"}});
    ASSERT_NE(door, nullptr);
    officer.character->mPrimaryItem.value = static_cast<uint8_t>(Index(officer, "mp5"));
    EXPECT_FALSE(officer.UseBreachingRound(door, 0)) << "no such rounds for this gun";
    // The flag is set even though the call failed.
    EXPECT_EQ(officer.engagedThisTurn, 1);
    const int32_t shotgun = Index(officer, "benelli");
    officer.character->mPrimaryItem.value = static_cast<uint8_t>(shotgun);
    Gun(officer, shotgun)->SetMagazines(8, 0);
    EXPECT_FALSE(officer.UseBreachingRound(door, 0)) << "the shotgun without a bean bag left";
    // The second number is the count of breaching rounds. It is the only change from the refused
    // call before, so it alone turns the answer.
    Gun(officer, shotgun)->SetMagazines(8, 8);
    EXPECT_TRUE(officer.UseBreachingRound(door, 0));
    EXPECT_EQ(officer.itemActionState, AICombatant::kActionBreach);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::BreachingRound);
    // Success only sets up the action. The round is not let go yet; useNow stays 0 until the word
    // comes.
    EXPECT_EQ(officer.useNow, 0);
}

// FireBreachingRound is called again and again, and each call takes the step that is due: bring
// the primary to hand, change rounds, wait, fire. The last argument is the word to fire, and it
// has no effect until the gun is in hand with the right rounds.
TEST_F(ShootingTest, ABreachingRoundLoadsItsAmmunitionAndWaitsForTheWord) {
    const int32_t shotgun = Index(officer, "benelli");
    ASSERT_GT(shotgun, 0);
    officer.character->mPrimaryItem.value = static_cast<uint8_t>(shotgun);
    GunItem* gun = Gun(officer, shotgun);
    ASSERT_NE(gun, nullptr);
    gun->SetMagazines(8, 8);
    Hold(officer, 0, kInvReady);
    EntityHandle door;
    door.Set(1, 1);
    const GridPoint at = G(108, 24, 36);

    officer.itemUse.FireBreachingRound(officer, at, door, 1);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::BreachingRound);
    EXPECT_EQ(officer.character->GetHeldItemIndex(), shotgun) << "first the primary comes to hand";

    // Makes the gun ready at once instead of letting the draw run its course.
    Hold(officer, shotgun, kInvReady);
    ASSERT_EQ(gun->mUsingPrimary.value, 1);
    officer.itemUse.FireBreachingRound(officer, at, door, 0);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::BreachingRound) << "buckshot does not breach: change rounds";

    // Stands in for the finished change of rounds: 1 means the plain rounds are in use, 0 the
    // breaching ones.
    gun->mUsingPrimary.value = 0;
    officer.itemUse.FireBreachingRound(officer, at, door, 0);
    EXPECT_EQ(officer.itemUse.kind, ItemKind::BreachingRound) << "no word to fire: wait";
    officer.itemUse.FireBreachingRound(officer, at, door, 1);
    EXPECT_EQ(officer.itemUse.kind, 0u) << "fired and finished";
    EXPECT_EQ(gun->mUsingPrimary.value, 1) << "the gun goes back to its plain rounds";
    EXPECT_EQ(officer.character->mUseStrength.value, 5);
}

} // namespace

namespace {

// Adds guns lying in the world to the two bound characters, and searches for them from the
// suspect's position.
class GunSearchTest : public ShootingTest {
protected:
    // A placed mp5 at the grid point's world image.
    GameEntity* GunAt(const GridPoint& g) {
        // The entity is spawned from text properties, so the grid point is turned into world
        // coordinates and printed as the origin.
        GVector w;
        GridToWorld(g, w);
        char origin[64];
        std::snprintf(origin, sizeof origin, "%g %g %g", w.x, w.y, w.z);
        GameEntity* e = SpawnServer("Gun", {{"Origin", origin}, {"weapon", std::to_string(GetGunIndex("mp5"))}});
        // An ASSERT cannot be used in a function that returns a value, so the caller has to check
        // the pointer itself.
        EXPECT_NE(e, nullptr);
        return e;
    }
    // The gun the suspect would go for, or null.
    GameEntity* Nearest(uint8_t primaryOnly, uint8_t sameCell) {
        GridPoint at;
        EntityHandle handle;
        // The point and the handle are read only after a successful search.
        if (!suspect.FindNearestGun(suspect.position, at, handle, primaryOnly, sameCell)) return nullptr;
        EXPECT_TRUE(at.IsSet());
        return handle.GetServerEntity();
    }
};

// From the suspect at (15, 24, 24) the guns lie 30, 10, 10 and 3 away. The two at 10 are equal,
// and the one placed first must win. The emptied gun is nearest of all, but it is taken only when
// the search is limited to the cell.
TEST_F(GunSearchTest, TheNearestUsableGunWinsAndTheFirstOfEqualLengths) {
    GameEntity* far = GunAt(G(45, 24, 24));
    GameEntity* first = GunAt(G(25, 24, 24));
    GameEntity* second = GunAt(G(15, 24, 34));
    GameEntity* emptied = GunAt(G(18, 24, 24));
    ASSERT_TRUE(far && first && second && emptied);
    AsWorldGunView(emptied)->SetRounds(0, 0);
    for (uint8_t sameCell : {0, 1}) {
        SCOPED_TRACE(int(sameCell));
        // The emptied gun counts only where the search asks nothing but the cell.
        EXPECT_EQ(Nearest(0, sameCell), sameCell ? emptied : first);
    }
    // Hiding each winner in turn brings out the next: the other gun at 10, then the one at 30,
    // then nothing. The emptied gun stays in view throughout and is still passed over.
    first->SetCharVisible(false);
    EXPECT_EQ(Nearest(0, 0), second) << "a gun out of view is not there";
    second->SetCharVisible(false);
    EXPECT_EQ(Nearest(0, 0), far);
    far->SetCharVisible(false);
    EXPECT_EQ(Nearest(0, 0), nullptr) << "people are no guns";
}

} // namespace
