// The gun item: the fire interval, dry clicks, the shot counter, spread, aim
// correction, the aim pose and what a shot announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CharTestSupport.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunAmmoModels.h"
#include "game/data/GunDataTable.h"
#include "game/entity/EntityRecord.h"

namespace {

// The guns of these tests: a ball rifle whose energy makes the spread divisor
// 100, a gun whose load fires every 0.3 s, a less-lethal gun and a scatter gun.
const char* const kGuns =
    "Guns\n{\n"
    " rifle   1.0 1 0.1 0.8 s s 0 0 (ball,3,30)     () dry 30 1 6 (0,0,0) 4000 0 1 1.0 1 1 0 0 1 R\n"
    " paced   1.0 1 0.1 0.8 s s 0 0 (ball,3,30,0.3) () dry 30 1 6 (0,0,0) 4000 0 1 1.0 1 1 0 0 1 P\n"
    " soft    1.0 1 0.1 0.8 s s 0 0 (soft,3,30)     () dry 30 1 6 (0,0,0) 100  0 1 1.0 1 1 0 0 1 S\n"
    " scatter 1.0 2 0.8 0.8 s s 0 0 (pellets,8,40)  () dry 8  2 6 (0,0,0) 100  0 1 1.0 1 1 0 0 1 C\n"
    " dual    1.0 1 0.1 0.8 s s 0 0 (ball,3,30)     (soft,3,30) dry 30 1 6 (0,0,0) 4000 0 1 1.0 1 1 0 0 1 D\n"
    "}\n";
// By AmmoData::Parse the third number after the name marks less-lethal rounds, so soft is the one
// such round here and waits 0.75 s in the interval test. The names must match the first word
// inside the load brackets of kGuns. The body and material sections stay empty because these tests
// never look at wounds or surface marks.
const char* const kAmmo = "AmmoDefs\n{\n"
                          " ball    1.0 50 0 0 0 1.0 100 Ball\n"
                          " soft    0.3 20 1 0 0 1.0 80 Soft\n"
                          " pellets 0.9 80 0 0 1 1.0 130 Pellets\n"
                          "}\nAmmoVsBody\n{\n}\nAmmoVsMaterials\n{\n}\n";

// Keeps the names of server effects and the game events in the order they were sent, and drops the
// other three kinds of call. A test can thus demand that no event was sent, as the dry click test
// does.
class RecordingEffects : public EffectsView {
public:
    // The entities are borrowed pointers, good for comparing only while the spawned characters
    // exist.
    struct Event {
        int32_t code;
        GameEntity* concerned;
        GameEntity* other;
    };
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char* name, const GVector*, const GVector*, const char*) override {
        effects.emplace_back(name);
    }
    void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) override {
        events.push_back({code, &concerned, other});
    }
    std::vector<Event> events;
    std::vector<std::string> effects;
};

// A unit vector from heading and pitch in radians. Heading 0 with pitch 0 gives +z, a heading of a
// quarter turn gives +x, and a positive pitch points down, hence the minus on y.
GVector AimDirection(float h, float p) {
    return {std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)};
}

// The clamp matters because rounding can lift the cosine of two equal directions just above 1,
// where acos returns NaN. In float the first value below 1 already gives about 0.02 degrees, so a
// limit such as 0.01 passes only when the cosine rounds to exactly 1.
float DegreesBetween(const GVector& a, const GVector& b) {
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0f, 1.0f)) * 57.29578f;
}

// Helpers act on shooter, the character of the latest Armed call. Armed readies a gun, FireOnce
// moves the clock and uses it, and the results are read from shots and effects. Neither list is
// emptied between shots, so a test that loops over cases clears shots itself.
class GunItemTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        files->files->files["guns.dat"] = kGuns;
        files->files->files["ammodefs.dat"] = kAmmo;
        CharDataText data = StandardCharData("BG1");
        data.items = "InventoryItems\n{\n"
                     " None 0 0 0 0 use 0 0 0 0 0 0 0\n"
                     " rifle takeout putaway low high use 0 0 0 0 0 reload 0\n"
                     " paced takeout putaway low high use 0 0 0 0 0 reload 0\n"
                     " soft takeout putaway low high use 0 0 0 0 0 reload 0\n"
                     " scatter takeout putaway low high use 0 0 0 0 0 reload 0\n"
                     " dual takeout putaway low high use 0 0 0 0 0 reload 0\n"
                     "}\n";
        SetData("BG1", data);
        // The same items go to both bodies, since the aim correction test spawns a VSK target
        // beside the BG1 shooter.
        SetData("VSK", data);
        // Read before the recorder is installed, so that TearDown can put back the view that was
        // there before.
        previousEffects = &TheEffectsView();
        SetEffectsView(&effects);
        // The runner is static and its lambda captures this fixture. It replaces the tracing of a
        // shot by a copy of its GunShot, which is all these tests examine.
        GunItem::SetShotRunner([this](const GunShot& shot) { shots.push_back(shot); });
        app.gameTime = 10.0f;
    }
    // Runner and view point into this fixture, so both are taken back before it is destroyed. Left
    // in place, a later test's shot would write to a dead object.
    void TearDown() override {
        GunItem::SetShotRunner(nullptr);
        SetEffectsView(previousEffects);
        CharTest::TearDown();
    }

    // A character holding the gun, loaded full, looking along +z.
    GunItem* Armed(const char* gunName, Keys keys = {{"Position", "12"}}, const char* body = "BG1") {
        shooter = SpawnChar(body, std::move(keys));
        GunItem* gun = AsGunItem(shooter->Inventory().FindItem(gunName));
        // Null tells the test that the item is absent or is no gun; callers stop with ASSERT_NE
        // before using it.
        if (!gun) return nullptr;
        gun->Init();
        gun->SetCount(0);
        // More than any load here holds, and the count stops at one full load: after one shot the
        // tests read 29 of 30 for the rifle and 7 of 8 for the scatter gun.
        gun->SetCount(100);
        shooter->Inventory().SetCurrentItem(shooter->Inventory().FindItemIndex(gunName));
        shooter->mAimHeading.value = 0.0f;
        shooter->mAimPitch.value = 0.0f;
        // With this skill and no movement the rifle has no spread, so a test that does not change
        // them can compare directions exactly.
        shooter->mSkill.value = 100;
        shooter->mInertialMove.value = 0.0f;
        // Comes last because it copies the aim heading set above into the body angle and replaces
        // the current item chosen above with item 0. A test that needs the gun in hand must select
        // it again.
        ReadyToFire(*gun);
        return gun;
    }
    // What the firing gate asks of a computer-controlled shooter: the weapon raised and the aim settled.
    // The figure-less fixture has no muzzle to point, so the gun is used without being the current item.
    void ReadyToFire(GunItem&) {
        shooter->mAimType.value = 1;
        // The body faces where the aim points, which is what counts as settled. A test that turns
        // mAimHeading afterwards must turn mAngle as well before it fires.
        shooter->mAngle.value = shooter->mAimHeading.value;
        shooter->Inventory().SetCurrentItem(0);
    }
    // Fires once the interval has passed.
    void FireOnce(GunItem& gun, const EntityHandle& target = EntityHandle()) {
        // Well beyond the longest interval tested here, 0.75 s, so the interval never stops this
        // shot.
        app.gameTime += 5.0f;
        // Cleared before each shot so that movement left over from earlier does not widen the
        // spread.
        shooter->mInertialMove.value = 0.0f;
        gun.Use(0, target);
    }

    Char* shooter = nullptr;
    RecordingEffects effects;
    EffectsView* previousEffects = nullptr;
    std::vector<GunShot> shots;
};

} // namespace

TEST_F(GunItemTest, TwoUsesInsideTheIntervalFireOnce) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->Use(0, EntityHandle()), 0) << "a gun never holds the inventory";
    // Half of the rifle's 0.1 s interval. The second step below brings the total to 0.11 s since
    // the first shot, just past it, so the refused use in between must not have restarted the
    // wait.
    app.gameTime += 0.05f;
    gun->Use(0, EntityHandle());
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(gun->GetCount(), 29);
    EXPECT_EQ(gun->mShotCounter.value, 1);
    ASSERT_EQ(effects.events.size(), 1u);
    EXPECT_EQ(effects.events[0].code, kEventFiredShot);
    EXPECT_EQ(effects.events[0].concerned, shooter);
    app.gameTime += 0.06f;
    gun->Use(0, EntityHandle());
    EXPECT_EQ(shots.size(), 2u) << "the interval has passed";
}

// One shooter and gun with the expected seconds between shots. The difficulty matters for
// suspects, where the rifle's 0.1 s is stretched to 0.5, 0.2 and 0.1 s for difficulty 0, 1 and 2.
struct DelayCase {
    const char* gun;
    const char* position; // 12 suspects, 1 officers
    int32_t difficulty;
    float delay;
};

TEST_F(GunItemTest, TheFireIntervalFollowsTheLoadTheAmmunitionAndTheShooter) {
    const DelayCase cases[] = {
        {"rifle", "1", 0, 0.1f},  // an officer: the gun's interval
        {"rifle", "12", 0, 0.5f}, // an easy suspect: five times as long
        {"rifle", "12", 1, 0.2f}, {"rifle", "12", 2, 0.1f}, {"paced", "1", 0, 0.3f}, // the load's own interval
        {"soft", "1", 0, 0.75f},                                                     // less-lethal rounds
    };
    for (const DelayCase& c : cases) {
        queries.difficulty = c.difficulty;
        GunItem* gun = Armed(c.gun, {{"Position", c.position}});
        ASSERT_NE(gun, nullptr);
        // Set apart from the Position key, because the interval also depends on the character
        // type: 3 goes with the suspects' position and 1 with the officers'.
        shooter->mCharType.value = std::string(c.position) == "12" ? 3 : 1;
        EXPECT_FLOAT_EQ(gun->GetFireDelay(), c.delay) << c.gun << " " << c.position << " " << c.difficulty;
        // In play, tried every 25 ms: the shots come that far apart.
        shots.clear();
        std::vector<float> times;
        // 81 tries cover 2 s. The slowest case, 0.75 s, fires at about 0, 0.75 and 1.5 s, which
        // just gives the three shots demanded below.
        for (int step = 0; step <= 80; ++step) {
            // Computed from the step instead of added up, so rounding errors do not accumulate
            // over the tries.
            app.gameTime = 100.0f + 0.025f * static_cast<float>(step);
            gun->Use(0, EntityHandle());
            if (shots.size() > times.size()) times.push_back(app.gameTime);
        }
        ASSERT_GE(times.size(), 3u) << c.gun;
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], c.delay - 0.001f) << c.gun;
            // A shot can come only on a try, so it may be late by one 25 ms step; the extra
            // millisecond here and in the lower limit absorbs rounding.
            EXPECT_LE(times[i] - times[i - 1], c.delay + 0.026f) << c.gun;
        }
    }
}

TEST_F(GunItemTest, AnEmptyGunClicksOnceUntilARealShot) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    gun->SetAmmoPercent(0);
    FireOnce(*gun);
    // The counter also moves for a dry click, though no shot runs and no event is sent. The latch
    // set with it holds back further clicks until a round is fired.
    EXPECT_EQ(gun->mShotCounter.value, 1);
    EXPECT_EQ(gun->mDryLatch.value, 1);
    FireOnce(*gun);
    EXPECT_EQ(gun->mShotCounter.value, 1) << "one click per emptying";
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(effects.events.empty()) << "a click is not a shot";
    gun->SetAmmoPercent(100);
    FireOnce(*gun);
    // The real shot releases the latch, so the next emptying can click again. The counter stands
    // at 2: one click and one shot.
    EXPECT_EQ(gun->mDryLatch.value, 0);
    EXPECT_EQ(gun->mShotCounter.value, 2);
}

TEST_F(GunItemTest, TheShotCounterWrapsPastZero) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    // The largest value of a byte. The next shot gives 1 and not 0, so 0 never appears again once
    // a gun has been used.
    gun->mShotCounter.value = 255;
    FireOnce(*gun);
    EXPECT_EQ(gun->mShotCounter.value, 1);
}

// Both limits are needed: the upper one catches spread that is too wide, the lower one catches
// spread that is missing or too narrow.
struct SpreadCase {
    uint8_t skill;
    int16_t move;
    float most;  // degrees no shot may exceed
    float least; // some shot goes beyond (0: all along the aim)
};

TEST_F(GunItemTest, SpreadComesFromSkillAndMovement) {
    // The limit is the base spread less skill times base over 100. With base 4, skill 100 leaves 0
    // and the floor of 20 leaves 3.2. Moving doubles the base to 8 and halves the skill to 50, so
    // 8 - 50 x 8 / 100 = 4.
    const SpreadCase cases[] = {
        {100, 0, 0.001f, 0.0f}, // skill 100 with a divisor of 100: no spread
        {0, 0, 3.2f, 2.5f},     // the skill counts as 20 at least: 4 - 20 x 4 / 100
        {100, 120, 4.0f, 3.3f}, // twice the base spread, half the skill
    };
    for (const SpreadCase& c : cases) {
        GunItem* gun = Armed("rifle");
        ASSERT_NE(gun, nullptr);
        shooter->mSkill.value = c.skill;
        shooter->Body().Legs().SetMove(c.move, 0, 0);
        float widest = 0.0f;
        shots.clear();
        // The spread is random, so many shots are needed before the widest one can be expected to
        // pass the lower limit.
        for (int i = 0; i < 300; ++i) {
            // Refilled before each shot, since 300 shots are ten times what the rifle holds and an
            // empty gun would only click.
            gun->SetAmmoPercent(100);
            FireOnce(*gun);
        }
        ASSERT_EQ(shots.size(), 300u);
        for (const GunShot& s : shots)
            widest = std::max(widest, DegreesBetween(s.direction, AimDirection(0, 0)));
        EXPECT_LE(widest, c.most + 0.01f) << "skill " << int(c.skill) << " move " << c.move;
        EXPECT_GE(widest, c.least) << "skill " << int(c.skill) << " move " << c.move;
    }
}

TEST_F(GunItemTest, AComputerShooterTurnsMostOfTheWayTowardsItsTarget) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    const float miss = 0.3f;
    Char* target = SpawnChar("VSK", {{"Position", "13"}});
    const GVector eye = shooter->GetViewPoint();
    // The target stands 200 units away and 0.3 radians to the side of the shooter's aim along +z.
    // Its own height is kept, so the line to it may also slope.
    target->SetPos({eye.x + 200 * std::sin(miss), target->GetPos().y, eye.z + 200 * std::cos(miss)});
    EntityHandle handle;
    handle.SetFromEntity(target);
    for (int i = 0; i < 40; ++i) {
        gun->SetAmmoPercent(100);
        FireOnce(*gun, handle);
    }
    ASSERT_EQ(shots.size(), 40u);
    float lowest = 10.0f, highest = -10.0f;
    for (const GunShot& s : shots) {
        GVector d = s.direction;
        // Drops the slope so that only the turn in heading is measured.
        d.y = 0;
        const float turned = d.YawAngle();
        lowest = std::min(lowest, turned);
        highest = std::max(highest, turned);
    }
    // The turn must lie between 0.75 and 1.25 times the miss, here 0.225 to 0.375 radians, so a
    // shot may also overshoot. Skill 100 adds no spread, which leaves the correction as the source
    // of the variation checked below.
    EXPECT_GE(lowest, 0.75f * miss - 0.002f);
    EXPECT_LE(highest, 1.25f * miss + 0.002f);
    EXPECT_GT(highest - lowest, 0.02f) << "the correction varies";
    EXPECT_EQ(effects.events.back().other, target) << "the fired-shot event names the target";
}

TEST_F(GunItemTest, AShotCarriesTheGunsEnergyIgnoreListAndEffectsAtMostFiveTimesASecond) {
    GunItem* gun = Armed("rifle", {{"Position", "12"}});
    ASSERT_NE(gun, nullptr);
    // Marks the shooter as a player, whose shots must carry him in their ignore list.
    shooter->mIsClientControlled.value = 1;
    FireOnce(*gun);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].energy, 4000.0f * 1.0f * 12.0f);
    EXPECT_EQ(shots[0].gun, gun->GunIndex());
    ASSERT_EQ(shots[0].ignoreCount, 1) << "a player's own shots pass through him";
    EXPECT_EQ(shots[0].ignore[0], shooter);
    EXPECT_EQ(shots[0].shooter, shooter);
    EXPECT_EQ(shots[0].effects, 1u);
    // Longer than the rifle's 0.1 s interval, so the shot is fired, but shorter than the 0.2 s
    // between shots with effects, so it shows none.
    app.gameTime += 0.15f;
    gun->Use(0, EntityHandle());
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].effects, 0u) << "within 0.2 s of the last shot with effects";
}

TEST_F(GunItemTest, AnExplicitStartAndAimPointOverrideTheOwnersAim) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    // Start and aim point differ only in z, so the shot must run along +z although the owner's aim
    // is turned away below.
    gun->SetExplicitShot({10, 20, 30}, {10, 20, 130});
    shooter->mAimHeading.value = 1.0f;
    shooter->mAngle.value = 1.0f; // the body turned with the aim, so the aim is settled
    FireOnce(*gun);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].start.y, 20.0f);
    EXPECT_LT(DegreesBetween(shots[0].direction, {0, 0, 1}), 0.01f);
    FireOnce(*gun);
    // The second shot follows the owner's heading of 1 radian, about 57 degrees from +z. Had the
    // explicit points survived the first shot, the angle would be 0.
    EXPECT_GT(DegreesBetween(shots[1].direction, {0, 0, 1}), 50.0f) << "used once";
}

TEST_F(GunItemTest, NinePelletsLeaveFromAroundTheMuzzle) {
    GunItem* gun = Armed("scatter");
    ASSERT_NE(gun, nullptr);
    FireOnce(*gun);
    ASSERT_EQ(shots.size(), 9u);
    const GVector eye = shooter->GetViewPoint();
    int withEffects = 0;
    for (const GunShot& s : shots) {
        EXPECT_LE(std::fabs(s.start.x - eye.x), 0.25f + 1e-4f);
        EXPECT_LE(std::fabs(s.start.y - eye.y), 0.25f + 1e-4f);
        // The pellets are shifted across the line of fire only. The aim runs along +z, so x and y
        // vary by up to 0.25 while z stays exactly that of the eye.
        EXPECT_FLOAT_EQ(s.start.z, eye.z);
        withEffects += s.effects ? 1 : 0;
    }
    EXPECT_EQ(withEffects, 1) << "only the first pellet shows its effects";
    EXPECT_EQ(gun->GetCount(), 7) << "one shell for nine pellets";
}

// The server poses no skeletons: its muzzle test follows the character's aim, within about 25 degrees.
TEST_F(GunItemTest, OnTheServerTheMuzzleIsOnTargetWhenTheAimPointsThere) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->IsMuzzleOnTarget(), 0) << "a gun not in hand points nowhere";
    gun->mLinked.value = 1; // in hand
    const GVector p = shooter->GetPos();
    // The aim point stays straight ahead on +z while the cases turn the heading. 0.3 radians is
    // about 17 degrees and passes on either side; 0.6 is about 34 degrees and fails.
    shooter->mAimPoint.value = {p.x, p.y, p.z + 100.0f};
    const struct {
        float heading;
        int onTarget;
    } cases[] = {{0.0f, 1}, {0.3f, 1}, {-0.3f, 1}, {0.6f, 0}, {3.1f, 0}};
    for (const auto& c : cases) {
        shooter->mAimHeading.value = c.heading;
        EXPECT_EQ(gun->IsMuzzleOnTarget(), c.onTarget) << c.heading;
    }
}

TEST_F(GunItemTest, ReloadingSwitchesLoadsOnlyForGunsWithASecondLoad) {
    GunItem* gun = Armed("rifle");
    ASSERT_NE(gun, nullptr);
    // Asks for the secondary load. The rifle's second bracket in kGuns is empty, so the request
    // must leave the primary load chosen.
    gun->SetReloadAmmoKind(0);
    EXPECT_EQ(gun->mReloadPrimary.value, 1) << "no secondary load";
}

// The ammunition-changing reload takes the load that is not in the gun; the two reload action
// bits take their own load, whichever is in.
TEST_F(GunItemTest, TheChangingReloadTakesTheOtherLoadAndTheReloadBitsTheirOwn) {
    GunItem* gun = Armed("dual");
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(gun->HasSecondaryLoad());
    // Armed leaves item 0 current, but reloading acts on the gun in hand, so the gun is selected
    // again.
    shooter->Inventory().SetCurrentItem(shooter->Inventory().FindItemIndex("dual"));
    for (uint8_t usingPrimary : {1, 0}) {
        gun->mUsingPrimary.value = usingPrimary;
        // Starts out equal to the load in use, so the event has to change it for the check to
        // pass.
        gun->mReloadPrimary.value = usingPrimary;
        shooter->PostReloadEvent(nullptr);
        EXPECT_EQ(gun->mReloadPrimary.value, usingPrimary ? 0 : 1) << "primary in: " << int(usingPrimary);
        for (const auto& [bit, primary] : {std::pair{kActReload1, 1}, std::pair{kActReload2, 0}}) {
            // 7 is neither load, so the check proves that the action wrote the value and did not
            // merely find it there.
            gun->mReloadPrimary.value = 7;
            shooter->mActions.value = bit;
            shooter->ProcessActions(false);
            EXPECT_EQ(gun->mReloadPrimary.value, primary) << "bit " << bit << ", primary in: " << int(usingPrimary);
        }
    }
    // Nothing changes while no gun is in hand.
    shooter->Inventory().SetCurrentItem(0);
    gun->mReloadPrimary.value = 7;
    shooter->PostReloadEvent(nullptr);
    shooter->mActions.value = kActReload2;
    shooter->ProcessActions(false);
    EXPECT_EQ(gun->mReloadPrimary.value, 7);
}

// Both loads of a gun as the HUD and the AI read them: the rounds in the gun count only for the
// load in use; an item that is no gun, or an index past the items, reads as no ammunition at all.
TEST_F(GunItemTest, TheAmmunitionInfoNamesBothLoadsAndOnlyTheLoadInUseHasRoundsLoaded) {
    GunItem* gun = Armed("dual");
    ASSERT_NE(gun, nullptr);
    CharInventory& inventory = shooter->Inventory();
    const int32_t index = inventory.FindItemIndex("dual");
    GunLoadInfo primary, secondary;
    // One gun is read in both states, so the rounds must move from one info to the other while
    // totals and types stay with their load.
    for (uint8_t usingPrimary : {1, 0}) {
        SCOPED_TRACE(int(usingPrimary));
        gun->mUsingPrimary.value = usingPrimary;
        inventory.GetGunAmmoInfo(index, primary, secondary);
        const GunLoadInfo& in = usingPrimary ? primary : secondary;
        const GunLoadInfo& out = usingPrimary ? secondary : primary;
        EXPECT_EQ(in.loaded, gun->GetRoundsLoaded());
        EXPECT_EQ(out.loaded, 0);
        EXPECT_EQ(primary.type, gun->Data()->primary.ammo);
        EXPECT_EQ(secondary.type, gun->Data()->secondary.ammo);
        EXPECT_NE(primary.type, secondary.type);
        for (int32_t load : {0, 1}) {
            const GunLoadInfo& info = load == 0 ? primary : secondary;
            EXPECT_EQ(info.total, gun->GetTotalRounds(load));
            EXPECT_EQ(info.perLoad, gun->GetRoundsPerLoad(load));
            EXPECT_EQ(info.reloadAmount, gun->GetReloadAmount(load));
        }
    }
    // Guards the comparisons above, which would also hold if both sides were 0.
    EXPECT_GT(primary.total, 0);
    // Item 0 is no gun and Count() is one past the last index. The two infos still hold the gun's
    // values from the loop, so the call must overwrite them.
    for (int32_t other : {0, inventory.Count()}) {
        inventory.GetGunAmmoInfo(other, primary, secondary);
        EXPECT_EQ(primary.type, -1);
        EXPECT_EQ(secondary.type, -1);
        EXPECT_EQ(primary.total + secondary.total + primary.loaded + secondary.perLoad, 0);
    }
}

// Rounds, the shot counter and the loads are the server's: a client's update
// may carry only variables of mode 3, and a gun registers none.
TEST_F(GunItemTest, NoVariableOfAGunIsWrittenByClients) {
    // The sizes are those of the concrete gun classes, because the GunItem pointer from Armed does
    // not tell how large the whole object is. They must name the class each gun is really made as,
    // or variables at its end would be left out.
    const struct {
        const char* gun;
        size_t size;
    } guns[] = {{"rifle", sizeof(MagazineGun)}, {"scatter", sizeof(ShellGun)}};
    for (const auto& g : guns) {
        GunItem* gun = Armed(g.gun);
        ASSERT_NE(gun, nullptr);
        const auto* begin = reinterpret_cast<const char*>(gun);
        const EntityRecord* record = shooter->Record();
        int own = 0;
        for (int32_t i = 0; i < record->variables.Count(); ++i) {
            const NetVar* var = record->variables.At(i);
            const auto* at = reinterpret_cast<const char*>(var);
            // The character's record lists the variables of all its parts. A variable belongs to
            // this gun when its address lies inside the gun object, so the others are skipped.
            if (at < begin || at >= begin + g.size) continue;
            ++own;
            EXPECT_NE(var->Mode(), kModeClientToServer) << g.gun << " variable " << i;
        }
        // Without this the test would pass even if no variable of the gun had been found in the
        // record.
        EXPECT_GT(own, 20) << g.gun << ": its variables joined the character";
    }
}
