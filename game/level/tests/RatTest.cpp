// The rat on the server: its lifetime, its place on the floor, what alarms
// it, a mad rat's bite, and what a shot does to it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DeviceTestSupport.h"
#include "game/characters/Char.h"
#include "game/characters/ShotPath.h"
#include "game/level/Rat.h"

using namespace devicetest;

namespace {

// Tests set the rats' timers and fields directly, which lets them force a decision or a sensing
// instead of waiting for one.
class RatTest : public DeviceWorld {
protected:
    rat* Rat(const GVector& at, Keys keys = {}) { return Make<rat>("rat", at, std::move(keys)); }
    // Rats that stay where they are and sense nothing: they never decide.
    rat* StillRat(const GVector& at) {
        rat* r = Rat(at);
        // Both times lie far beyond any clock reached here, so neither a decision nor a sensing
        // falls due. Such a rat still counts as a visible neighbour for others.
        r->mUpdateTime.value = 1e6f;
        r->mSenseTime.value = 1e6f;
        return r;
    }
    int Count(const std::vector<std::string>& names, const char* name) const {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

// A world that answers every trace with nothing, or with a start inside solid.
class OpenWorld : public WorldCollision {
public:
    // An untouched result means that the trace met nothing. With inside set, the trace begins in
    // solid matter and ends where it started, at distance 0.
    GSolidHit RayCast(const GVector& start, const GVector&, float, uint32_t) override {
        GSolidHit hit;
        if (inside) {
            hit.startSolid = 1;
            hit.distanceSquared = 0.0f;
            hit.point = start;
        }
        return hit;
    }
    bool inside = false;
};

TEST_F(RatTest, ItLandsOnTheFloorOrLeavesAMapWithoutOne) {
    rat* r = Rat({128, 30, 128});
    ASSERT_NE(r, nullptr) << (DebugLines().empty() ? "" : DebugLines().back());
    ASSERT_FALSE(IsGone(r)) << (DebugLines().empty() ? "" : DebugLines().back());
    // The rat was placed at y 30, so spawning has moved it down to its resting height.
    EXPECT_NEAR(r->mPos.value.y, 7.0f, 0.01f) << "7 above the hall's floor";
    EXPECT_EQ(r->mState.value, kRatLookAround);

    OpenWorld open;
    // From here the floor is gone for traces. The fixture's own collision is put back at the end
    // of the test, because this one is a local.
    SetWorldCollision(&open);
    const struct {
        bool inside;
        const char* text;
    } cases[] = {{true, " is in a solid region"}, {false, " fell out of map."}};
    for (const auto& c : cases) {
        open.inside = c.inside;
        // A rat without a floor is removed while spawning, so the test looks only at whether it is
        // gone and at the last debug line.
        rat* gone = Rat({100, 30, 100});
        EXPECT_TRUE(IsGone(gone)) << c.text;
        ASSERT_FALSE(DebugLines().empty());
        const std::string& line = DebugLines().back();
        EXPECT_EQ(line.rfind("Rat at 100", 0), 0u) << line;
        // The size is checked first because the subtraction is unsigned and would wrap for a line
        // shorter than the ending. The coordinates between the two ends of the line are not
        // compared.
        EXPECT_TRUE(line.size() > std::strlen(c.text) &&
                    line.compare(line.size() - std::strlen(c.text), std::string::npos, c.text) == 0)
            << line;
    }
    SetWorldCollision(&pane);
}

TEST_F(RatTest, ItsLifetimeRunsInMultiplayerAndInCareerMissions) {
    device.multiplayer = true;
    EXPECT_TRUE(IsGone(Rat({128, 30, 128}))) << "no lifetime in multiplayer: removed before its first step";
    rat* timed = Rat({128, 30, 128}, {{"mptime", "30"}});
    ASSERT_FALSE(IsGone(timed));
    EXPECT_FLOAT_EQ(timed->mPos.value.y, 30.0f) << "a timed rat keeps its map place";
    // 29.5 seconds leave the 30 second rat in place, and one more second brings it to 30.5, past
    // its end.
    Run(29.5f);
    EXPECT_EQ(timed->mVisible.value, 1);
    Run(1.0f);
    EXPECT_TRUE(IsGone(timed));

    device.multiplayer = false;
    device.singlePlayerMode = true;
    rat* career = Rat({128, 30, 128});
    // Leaving takes two steps: the first sets the state and hides the rat, the second removes it.
    // Code that looks for rats can therefore still meet a hidden one for a step.
    Step();
    EXPECT_EQ(career->mState.value, kRatLeave);
    EXPECT_EQ(career->mVisible.value, 0) << "it vanishes at its first step";
    Step();
    EXPECT_TRUE(IsGone(career));
}

TEST_F(RatTest, OnlyThreeOrMoreVisibleRatsAlarmIt) {
    for (int others : {2, 3}) {
        SCOPED_TRACE(others);
        rat* r = Rat({60, 30, 60});
        std::vector<rat*> pack;
        // The pack neither moves nor flees, so the number of neighbours stays fixed while the rat
        // under test decides.
        for (int i = 0; i < others; ++i)
            pack.push_back(StillRat({100.0f + 20.0f * i, 30, 60}));
        bool fled = false;
        // A decision may come late, so the rat gets up to 1000 steps. With two others the whole
        // run has to pass without a flight; with three the loop ends at the first one.
        for (int i = 0; i < 1000 && !fled; ++i) {
            Step();
            fled = r->mState.value == kRatFlee;
        }
        EXPECT_EQ(fled, others >= 3);
        // The rats are removed and a step is run, so that the next round does not count them as
        // neighbours.
        r->Remove();
        for (rat* o : pack)
            o->Remove();
        Step();
    }
}

TEST_F(RatTest, ANearCharacterAlarmsItAtTheThirdSensingAndADownedOneIsIgnored) {
    rat* r = Rat({60, 30, 60});
    Char* k = Person("BG1", 3, {200, 0, 60});
    // Decisions are held off so that alertness can build up without the state changing in between.
    r->mUpdateTime.value = 1e6f;
    std::vector<float> after;
    for (int sensing = 0; sensing < 3; ++sensing) {
        // A sense time of 0 makes a sensing due at once. The update passes no time, so the decay
        // is taken off by hand below.
        r->mSenseTime.value = 0.0f;
        r->Update(0.0f);
        after.push_back(r->mAlertness.value);
        r->mAlertness.value -= 1.0f; // a second's decay between two sensings
    }
    // The alarm level is 8. A steady gain of 4, for example, would give 4, then 4 - 1 + 4 = 7,
    // then 7 - 1 + 4 = 10, so only the third sensing passes it.
    EXPECT_LT(after[1], 8.0f);
    EXPECT_GE(after[2], 8.0f);
    EXPECT_EQ(r->mFleeChar.GetServerEntity(), k);
    // With the decision due again, the stored alertness turns into a flight within one step.
    r->mUpdateTime.value = 0.0f;
    Step();
    EXPECT_EQ(r->mState.value, kRatFlee) << "at the next decision";

    r->Remove();
    Step();
    rat* calm = Rat({60, 30, 200});
    // A health of 15 counts as downed, so this character adds no alertness and is not chosen as
    // the one to flee from.
    k->SetHealth(15);
    calm->mSenseTime.value = 0.0f;
    calm->Update(0.0f);
    EXPECT_EQ(calm->mAlertness.value, 0.0f);
    EXPECT_EQ(calm->mFleeChar.GetServerEntity(), nullptr);
}

TEST_F(RatTest, AMadRatBitesAtTheTopOfALeapUntilItsVictimIsDown) {
    // A bite takes 10, and a character is down at 15 but still up at 16. From 26 the first bite
    // leaves 16 and a second is needed, leaving 6. From 25 one bite is enough.
    const struct {
        int health;
        std::vector<int> bites;
    } cases[] = {{26, {16, 6}}, {25, {15}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        Char* k = Person("BG1", 3, {128, 0, 128});
        k->SetHealth(static_cast<int16_t>(c.health));
        rat* r = Rat({128, 30, 150}, {{"mad", "1"}});
        // Cleared after both are spawned, so that the events counted below come from the bites
        // alone.
        effects.events.clear();
        std::vector<int> seen;
        for (int i = 0; i < 1500 && k->GetViewState() != kCharDowned; ++i) {
            const int before = k->GetHealth();
            Step();
            // Stores the health after each change, so the list shows both the number of bites and
            // their strength.
            if (k->GetHealth() != before) seen.push_back(k->GetHealth());
        }
        EXPECT_EQ(seen, c.bites);
        EXPECT_EQ(k->GetViewState(), kCharDowned);
        ASSERT_EQ(effects.events.size(), c.bites.size());
        EXPECT_EQ(effects.events[0].code, 2);
        EXPECT_EQ(effects.events[0].concerned, k);
        // Three more seconds give the rat time for another leap. The health must not change, and
        // the rat must have let go of its victim.
        Run(3.0f);
        EXPECT_EQ(k->GetHealth(), c.bites.back()) << "a downed victim is left alone";
        EXPECT_EQ(r->mFleeChar.GetServerEntity(), nullptr);
        k->Remove();
        r->Remove();
        Step();
    }
}

TEST_F(RatTest, ShotTracesMeetItUntilItLeaves) {
    rat* r = Rat({128, 30, 128});
    // Shot traces test the drawn body. Nothing has been drawn in this test, so the skins are
    // placed and the first one deformed by hand.
    r->PlaceSkins();
    r->mSkins[0].Deform();
    // Level with the drawn body, 6 below the rat's place.
    const GVector from{128, 1, 40};
    TraceResult hit;
    Trace(hit, from, {128, 1, 200}, nullptr, kShotFlightTraceFlags, 1);
    EXPECT_EQ(hit.hitEntity, r) << "a shot's trace";
    // This call differs from the one above only in its last argument, which marks a trace as a
    // shot's.
    Trace(hit, from, {128, 1, 200}, nullptr, kShotFlightTraceFlags, 0);
    EXPECT_NE(hit.hitEntity, r) << "any other trace passes";

    ShotPath shot(from, {0, 0, 1}, 1000.0f, 0, 0, nullptr, 0, nullptr, 0);
    shot.Run();
    EXPECT_EQ(r->mState.value, kRatLeave) << "a calm rat that is shot leaves";
    EXPECT_GE(Count(effects.serverEffects, "bullet_plaster"), 1) << "without blood";
    // No step has run since the shot. The leaving state alone takes the rat out of the traces,
    // before it is hidden or removed.
    Trace(hit, from, {128, 1, 200}, nullptr, kShotFlightTraceFlags, 1);
    EXPECT_NE(hit.hitEntity, r) << "not while it leaves";
    Step();
    EXPECT_EQ(r->mVisible.value, 0);
}

TEST_F(RatTest, UnderTheMadCheatTheFirstShotMakesItMadAndTheSixthMakesItLeave) {
    device.cheats = 128;
    device.blood = 1;
    rat* r = Rat({128, 30, 128});
    TraceResult hit;
    ShotPath shot({128, 7, 40}, {0, 0, 1}, 1000.0f, 0, 0, nullptr, 0, nullptr, 0);
    // Shot is called directly, so six hits need no aiming and no fresh skins. mMad counts the
    // shots: the first raises it to 1 and turns the rat mad, and the sixth also sets the leaving
    // state.
    for (int n = 1; n <= 6; ++n) {
        r->Shot(hit, shot);
        EXPECT_EQ(r->mMad.value, n);
        EXPECT_EQ(r->mState.value == kRatLeave, n == 6) << n;
    }
    // Neither sound repeats with the shots: six hits play each of them once. The blood spray does
    // come with each hit, and it takes the place of the plaster seen in the test above.
    EXPECT_EQ(Count(effects.sounds, "mr_sight"), 1);
    EXPECT_EQ(Count(effects.sounds, "mr_pain2"), 1);
    EXPECT_EQ(Count(effects.serverEffects, "blood_spray_little"), 6);
    EXPECT_EQ(Count(effects.serverEffects, "bullet_plaster"), 0);
    // The drops' effect names vary after the prefix, so they are matched by their beginning and
    // only their presence is required.
    EXPECT_GT(std::count_if(effects.serverEffects.begin(), effects.serverEffects.end(),
                            [](const std::string& e) { return e.rfind("blood_drop_", 0) == 0; }),
              0)
        << "drops on the floor below";
    // The state is checked before the count, so a seventh shot leaves mMad at 6.
    r->Shot(hit, shot);
    EXPECT_EQ(r->mMad.value, 6) << "a leaving rat takes no more shots";
}

} // namespace
