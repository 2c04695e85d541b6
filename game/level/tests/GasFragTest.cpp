// The gas canister and the fragmentation grenade in the test building: when
// the gas starts, whom it reaches and how much, and what the blast and the
// impact take from characters, triggers and rats.
#include <cmath>

#include "GrenadeTestSupport.h"
#include "game/data/PluginRegistry.h"
#include "game/level/Grenade.h"
#include "game/level/Rat.h"
#include "game/level/Trigger.h"

using namespace grenadetest;

namespace {

// Sets off gas canisters and fragmentation grenades at chosen points and reads the effect from the
// characters, triggers and rats around them. Helpers skip the throw by calling Explode directly,
// while the fuse and bounce tests go through Throw. Gas works in pulses over the following frames,
// so those tests step the world; a blast acts within the call. Reported events, effects and AI
// notices are kept in the fixture's recorders, and a test that compares them in turn clears the
// list first.
class GasFragTest : public GrenadeWorld {
protected:
    // A canister gassing at the point from now on.
    csgrenade* Gassing(const GVector& at) {
        auto* g = Make<csgrenade>("csgrenade", at);
        g->Explode();
        return g;
    }
    fraggrenade* Frag(const GVector& at, Keys keys = {}) {
        return Make<fraggrenade>("fraggrenade", at, std::move(keys));
    }
    // A blast with its centre (after the raise by 6) at the point.
    void BlastAt(const GVector& centre, Keys keys = {}, GameEntity* thrower = nullptr) {
        // Explode lifts the grenade by 6 before the blast, so it is placed 6 lower to bring the
        // centre to the wanted point.
        fraggrenade* f = Frag({centre.x, centre.y - 6.0f, centre.z}, std::move(keys));
        // The owner has to be set before Explode, since the kill and the reported shot are
        // credited to it.
        if (thrower) f->mOwner.SetFromEntity(thrower);
        f->Explode();
    }
    std::vector<int32_t> EventCodes() const {
        std::vector<int32_t> codes;
        for (const auto& e : effects.events)
            codes.push_back(e.code);
        return codes;
    }
};

} // namespace

TEST_F(GasFragTest, TheGasFuseStartsOnlyOnceTheCanisterLiesStill) {
    auto* g = Make<csgrenade>("csgrenade", {128, 40, 128});
    g->Throw({0, 0, 0}, EntityHandle());
    EXPECT_FLOAT_EQ(g->mTimer.value, 999999.0f) << "no fuse in flight";
    // Sliding on: at rest in the flight's sense, but too fast.
    g->mFalling.value = 0;
    // A speed of 3 is still too fast to count as lying still, so the timer keeps the value that
    // stands for no fuse.
    g->mPosVel.value = {3, 0, 0};
    Step();
    EXPECT_FLOAT_EQ(g->mTimer.value, 999999.0f);
    g->mPosVel.value = {0, 0, 0};
    g->mFalling.value = 0;
    Step();
    EXPECT_NEAR(g->mTimer.value, app.gameTime + 1.5f, 0.001f);
    EXPECT_EQ(g->mAngleVel.value, 0.0f);
    // 40 frames of 0.04 s are 1.6 s, just beyond the 1.5 s fuse.
    Step(40);
    EXPECT_EQ(g->mState.value, kGrenadeExploding);
}

TEST_F(GasFragTest, GasAddsByDistanceOncePerSecondUpToTen) {
    Char* c = Person("BG1", 3, {64, 0, 128});
    csgrenade* g = Gassing({c->mPos.value.x + 128, c->mPos.value.y, c->mPos.value.z});
    Step();
    // A distance of 128 is half the reach of 256 and gives half of the 10 a level can hold.
    EXPECT_NEAR(c->mCSGasLevel.value, 5.0f, 0.01f) << "128 of 256";
    // The character's own update lets the gas clear; only the pulses are counted here.
    c->mCSGasLevel.value = 0.0f;
    // 20 frames are 0.8 s, which is too early for the second pulse; the 6 frames further on take
    // it past the full second.
    Step(20);
    EXPECT_EQ(c->mCSGasLevel.value, 0.0f) << "one pulse a second";
    c->mCSGasLevel.value = 7.0f;
    Step(6);
    // The pulse would make 12, and the level stops at 10. The wider tolerance allows for the
    // little that clears in the same frames.
    EXPECT_NEAR(c->mCSGasLevel.value, 10.0f, 0.05f) << "7 and 5, capped";
    EXPECT_EQ(g->mVisible.value, 1);
}

TEST_F(GasFragTest, GasReachesThroughFurnitureInItsRoomButIntoAnotherOnlyOverAClearLine) {
    Char* same = Person("BG1", 3, {64, 0, 40});
    Char* immune = Person("BG1", 3, {96, 0, 40});
    immune->mImmuneToCSGas.value = 1;
    pane.up = true;
    // The pane stands at z = 80, between the characters at 40 and the canister at 120, so there is
    // no clear line to either of them.
    pane.paneZ = 80.0f;
    pane.minX = 0;
    pane.maxX = 256;
    Gassing({80, same->mPos.value.y, 120});
    Step();
    EXPECT_GT(same->mCSGasLevel.value, 0.0f) << "same room, behind the pane";
    EXPECT_EQ(immune->mCSGasLevel.value, 0.0f);

    // The back room, beyond the doorway: the pane in the doorway spares it, a clear line does not.
    GameEntity* hallDoor = FindServer("actor", "hall_door");
    ASSERT_NE(hallDoor, nullptr);
    // The door would block the line to the back room. EndTick follows the removal so that the door
    // is gone before the gas looks for a path.
    hallDoor->Remove();
    server.EndTick();
    Char* beyond = Person("BG1", 3, {320, 8, 128});
    pane.up = true;
    // Character and canister are both at z = 128, so a pane at z = 0 does not stand between them.
    pane.paneZ = 0.0f;
    Gassing({230, beyond->mPos.value.y, 128});
    Step();
    EXPECT_GT(beyond->mCSGasLevel.value, 0.0f) << "a clear line through the doorway";
    pane = {};
    pane.up = true;
    pane.paneZ = 200.0f;
    pane.minX = 0;
    pane.maxX = 1000;
    // The character already has gas from the first canister, so the check needs a rise and not
    // just a level above 0.
    const float before = beyond->mCSGasLevel.value;
    // A next gas time of 0 makes the pulse due in the coming frame. The pane at z = 200 now cuts
    // the line between 240 and 128, but both are in the same room.
    Gassing({330, beyond->mPos.value.y, 240})->mNextGasTime.value = 0;
    Step();
    EXPECT_GT(beyond->mCSGasLevel.value, before) << "the same room again";
}

TEST_F(GasFragTest, TheCanisterGassesFor25SecondsThenStaysInSight) {
    Char* thrower = Person("VSK", 1, {20, 0, 20}, 1);
    auto* g = Make<csgrenade>("csgrenade", {128, 40, 128});
    EntityHandle owner;
    owner.SetFromEntity(thrower);
    g->Throw({0, 0, 0}, owner);
    g->Explode();
    ASSERT_EQ(effects.serverEffects.size(), 1u);
    EXPECT_EQ(effects.serverEffects[0], "csg_exp");
    ASSERT_EQ(effects.events.size(), 1u);
    EXPECT_EQ(effects.events[0].code, 12);
    EXPECT_EQ(effects.events[0].concerned, thrower);
    EXPECT_EQ(ai.gas.size(), 1u);
    // 25 seconds at 25 frames each, and two frames more to be past the end.
    Step(25 * 25 + 2);
    EXPECT_EQ(g->mState.value, kGrenadeSpent);
    Step(3);
    EXPECT_FALSE(IsGone(g));
    EXPECT_EQ(g->mVisible.value, 1);
}

TEST_F(GasFragTest, TheBlastTakesHealthAndSkillByDistance) {
    struct Case {
        Keys keys;
        float distance;
        int healthLost, skillLost;
    };
    // Loss falls evenly with distance: at 180 half of the default 100 is left. With falloff 0 the
    // full amount applies at that distance too. On the edge of the radius, 150 of 150, nothing is
    // lost, and no event is reported.
    for (const Case& c :
         {Case{{}, 180.0f, 50, 50}, Case{{}, 0.0f, 100, 100}, Case{{{"falloff", "0"}}, 180.0f, 100, 100},
          Case{{{"radius", "150"}}, 150.0f, 0, 0}, Case{{{"radius", "150"}}, 170.0f, 0, 0},
          Case{{{"damage", "30"}, {"skill", "0"}, {"falloff", "0"}}, 10.0f, 30, 0}}) {
        Char* k = Person("BG1", 3, {30, 0, 128});
        // Health and skill start above the largest loss of 100, so neither reaches 0 and hides
        // part of it.
        k->mHealth.value = 200;
        k->mSkill.value = 150;
        effects.events.clear();
        BlastAt({k->mPos.value.x + c.distance, k->mPos.value.y, k->mPos.value.z}, c.keys);
        const std::string what = std::to_string(c.distance) + (c.keys.empty() ? "" : " " + c.keys[0].first);
        EXPECT_EQ(200 - k->mHealth.value, c.healthLost) << what;
        EXPECT_EQ(150 - k->mSkill.value, c.skillLost) << what;
        EXPECT_EQ(effects.events.empty(), c.healthLost == 0 && c.skillLost == 0) << what;
        // The character is taken away before the next case, so each blast meets only its own
        // victim.
        k->Remove();
        server.EndTick();
    }
}

TEST_F(GasFragTest, DownedThenKilledWithTheThrowerAsKiller) {
    // Beyond the sliding door, out of the blast.
    Char* thrower = Person("VSK", 1, {128, 0, 400}, 1);
    Char* officer = Person("VSK", 1, {60, 0, 200}, 2);
    officer->mHealth.value = 10;
    BlastAt(officer->mPos.value, {{"falloff", "0"}}, thrower);
    // The full 100 would take far more than his 10, but an officer stops at 1 and is not downed.
    EXPECT_EQ(officer->mHealth.value, 1) << "an officer is left at 1";
    EXPECT_NE(officer->mState.value, kCharDowned);
    officer->Remove();
    server.EndTick();

    Char* suspect = Person("BG1", 3, {60, 0, 200});
    suspect->mHealth.value = 40;
    effects.events.clear();
    BlastAt(suspect->mPos.value, {{"falloff", "0"}, {"damage", "30"}}, thrower);
    EXPECT_EQ(suspect->mHealth.value, 10);
    // 40 - 30 leaves the suspect at 10, which is low enough to be downed. The second blast takes
    // him to 0, not to -20, and reports a kill instead.
    EXPECT_EQ(EventCodes(), (std::vector<int32_t>{2, 4})) << "shot, then downed";
    EXPECT_EQ(suspect->killer, thrower);
    effects.events.clear();
    // The killer is cleared so that the check after the second blast cannot pass on the value from
    // the first.
    suspect->killer = nullptr;
    BlastAt(suspect->mPos.value, {{"falloff", "0"}, {"damage", "30"}}, thrower);
    EXPECT_EQ(suspect->mHealth.value, 0);
    EXPECT_EQ(EventCodes(), (std::vector<int32_t>{2, 6})) << "shot, then killed";
    EXPECT_EQ(suspect->killer, thrower);
    ASSERT_FALSE(ai.shots.empty());
    EXPECT_EQ(ai.shots.back().shooter, thrower);
    EXPECT_EQ(ai.shots.back().healthBefore, 10);
}

TEST_F(GasFragTest, TheCheatsSpareTheOfficers) {
    struct Case {
        uint32_t cheats;
        int id;
        bool spared;
    };
    // Cheat value 2048 spares the officer with id 20 but not the one with id 2, whom the value 1
    // does spare. Without cheats the blast takes 30 of 100.
    for (const Case& c : {Case{2048, 20, true}, Case{2048, 2, false}, Case{1, 2, true}, Case{0, 20, false}}) {
        queries.cheats = c.cheats;
        Char* officer = Person("VSK", 1, {60, 0, 200}, c.id);
        officer->mHealth.value = 100;
        BlastAt(officer->mPos.value, {{"falloff", "0"}, {"damage", "30"}});
        EXPECT_EQ(officer->mHealth.value, c.spared ? 100 : 70) << c.cheats << " " << c.id;
        officer->Remove();
        server.EndTick();
    }
}

TEST_F(GasFragTest, TheBlastSetsOffShotTriggersThroughWallsAndChasesRats) {
    trigger* shotTrigger = Make<trigger>("trigger", {400, 20, 128}, {{"spawnflags", "8"}});
    // Both triggers are about 200 from the blast, so only their spawnflags can explain why one
    // goes off and the other stays ready.
    trigger* other = Make<trigger>("trigger", {400, 20, 160}, {{"spawnflags", "1"}});
    ASSERT_NE(shotTrigger, nullptr);
    auto* r = Make<rat>("rat", {200, 2, 128});
    ASSERT_NE(r, nullptr);
    BlastAt({200, 20, 128});
    EXPECT_NE(shotTrigger->mState.value, kTriggerReady) << "behind the wall, set off";
    EXPECT_EQ(other->mState.value, kTriggerReady);
    EXPECT_EQ(r->mState.value, kRatLeave);
}

TEST_F(GasFragTest, WithoutARadiusItDamagesOnlyWhatItHits) {
    Char* k = Person("BG1", 3, {200, 0, 128});
    Char* bystander = Person("BG1", 3, {200, 0, 160});
    fraggrenade* f = Frag({190, k->mPos.value.y, 128}, {{"radius", "0"}, {"damage", "40"}});
    EXPECT_NE(f->traceFlags & 0x1100000u, 0u) << "actors met by their boxes";
    // With a radius of 0 the impact itself does the damage, 100 - 40 = 60, and the Explode that
    // follows must not take a second share.
    f->OnHitEntity(*k);
    EXPECT_EQ(k->mHealth.value, 60) << "40 at the impact, without fall-off";
    f->Explode();
    EXPECT_EQ(k->mHealth.value, 60) << "and no blast";
    EXPECT_EQ(bystander->mHealth.value, 100);

    fraggrenade* blast = Frag({190, k->mPos.value.y, 128}, {{"radius", "50"}, {"damage", "40"}});
    // With a radius the damage is left to the blast; otherwise a character who was hit would pay
    // for both.
    blast->OnHitEntity(*bystander);
    EXPECT_EQ(bystander->mHealth.value, 100) << "a grenade with a blast does nothing on impact";
}

TEST_F(GasFragTest, AFragBouncesPastTenAndItsBlastStartsSixAbove) {
    fraggrenade* f = Frag({128, 40, 128}, {{"fuse", "30"}});
    f->Throw({0, 0, 0}, EntityHandle());
    // Twelve bounces go past ten, and the counter must still be 0. No frame runs in between, so
    // the grenade stays at height 40 and the blast starts at 46.
    for (int i = 0; i < 12; ++i)
        f->Bounce({0, 1, 0}, 300.0f);
    EXPECT_EQ(f->mNumBounces.value, 0);
    f->mFalling.value = 1;
    f->Explode();
    EXPECT_FLOAT_EQ(f->mPos.value.y, 46.0f);
    EXPECT_EQ(effects.serverEffects.back(), "frag_exp");
}
