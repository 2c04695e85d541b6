// Grenades in the test building: the fuse and its states, spent grenades,
// contact and cluster grenades, the spin, and the stun grenade's flash.
#include <cmath>

#include "GrenadeTestSupport.h"
#include "engine/EngineUtils.h"
#include "game/level/Cell.h"
#include "game/level/Grenade.h"

using namespace grenadetest;

namespace {

// Enters only the expected levels; the grenade itself is not given this value.
constexpr float kRange = 512.0f;

class GrenadeTest : public GrenadeWorld {
protected:
    // A character in the hall looking along +z (or away), with a flashbang 10 units before its eyes.
    struct Flash {
        Char* k;
        flashbang* bang;
    };
    // The flash is offset along +z whatever the heading, so a heading of 0 looks straight at it
    // and one of 3.14 has its back to it. The distance counts from the view point, not from the
    // character's origin.
    Flash FlashBefore(const GVector& at, float heading, float distance = 10.0f) {
        Char* k = Person("BG1", 3, at);
        k->mAimHeading.value = heading;
        k->mAimPitch.value = 0.0f;
        const GVector eye = k->GetViewPoint();
        auto* bang = Make<flashbang>("flashbang", {eye.x, eye.y, eye.z + distance});
        return {k, bang};
    }
    // Entities marked deleted but still in their slot are left out, so the count is right even
    // before the tick ends.
    int CountOf(const char* className) const {
        int n = 0;
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* r = server.main.At(slot);
                r && !r->deleted && StrEqualNoCase(r->entity->GetClassName(), className))
                ++n;
        return n;
    }
};

} // namespace

TEST_F(GrenadeTest, TheFuseKeysGiveTheFuse) {
    // The random part differs from grenade to grenade, so the range is checked on twenty of them.
    for (int i = 0; i < 20; ++i) {
        auto* g = Make<grenade>("grenade", {128, 40, 128}, {{"fuse", "2"}, {"fuserand", "1"}});
        ASSERT_NE(g, nullptr);
        EXPECT_GE(g->mFuse.value, 2.0f);
        EXPECT_LE(g->mFuse.value, 3.0f);
        // A fuse of 2.37 gives 37 here; the tolerance only absorbs float rounding.
        const float hundredths = (g->mFuse.value - 2.0f) * 100.0f;
        EXPECT_NEAR(hundredths, std::round(hundredths), 1e-3f) << "in steps of 0.01";
    }
    // The expected 1.5 is therefore the fuse of a grenade that has no fuse key at all.
    auto* alone = Make<grenade>("grenade", {128, 40, 128}, {{"fuserand", "1"}});
    EXPECT_FLOAT_EQ(alone->mFuse.value, 1.5f) << "\"fuserand\" without \"fuse\" is ignored";
}

TEST_F(GrenadeTest, AThrowLightsTheFuseAndThePhasesFollowTheirTimes) {
    auto* g = Make<grenade>("grenade", {128, 40, 128}, {{"fuse", "1"}});
    g->Throw({0, 0, 0}, EntityHandle());
    EXPECT_EQ(g->mState.value, kGrenadeBurning) << "new, armed and burning in one throw";
    const float thrown = app.gameTime;
    // The timer holds the game time at which the phase ends, not the time left.
    EXPECT_FLOAT_EQ(g->mTimer.value, thrown + 1.0f);
    // The second condition ends the loop at twice the fuse if the grenade never goes off.
    while (g->mState.value == kGrenadeBurning && app.gameTime < thrown + 2.0f)
        Step();
    ASSERT_EQ(g->mState.value, kGrenadeExploding);
    // The state is looked at once a step, so the change can be seen up to one frame late.
    EXPECT_NEAR(app.gameTime - thrown, 1.0f, testworld::kFrame + 0.001f);
    EXPECT_EQ(g->mVisible.value, 0);
    const float exploded = app.gameTime;
    // The same timer now holds the end of the blast phase.
    EXPECT_NEAR(g->mTimer.value - exploded, g->mExplDuration.value, 0.001f);
    while (g->mState.value == kGrenadeExploding && app.gameTime < exploded + 2.0f)
        Step();
    EXPECT_EQ(g->mState.value, kGrenadeSpent);
    EXPECT_NEAR(app.gameTime - exploded, 0.5f, testworld::kFrame + 0.001f) << "the blast phase";

    auto* placed = Make<grenade>("grenade", {64, 40, 64});
    auto* armed = Make<grenade>("grenade", {64, 40, 192});
    // Set by hand, without Throw, to show that the armed state alone does not light the fuse.
    armed->mState.value = kGrenadeArmed;
    Step(100);
    EXPECT_EQ(placed->mState.value, kGrenadeNew) << "a grenade never thrown never burns";
    EXPECT_EQ(armed->mState.value, kGrenadeArmed);
}

TEST_F(GrenadeTest, ASpentPlainGrenadeStaysAndTheOthersAreRemoved) {
    struct Case {
        const char* className;
        bool stays;
    };
    for (const Case& c : {Case{"grenade", true}, Case{"flashbang", false}, Case{"fraggrenade", false}}) {
        // A fuse of 0 keeps the run short: the forty steps below have to cover only the blast
        // phase.
        auto* g = Make<grenade>(c.className, {128, 40, 128}, {{"fuse", "0"}, {"radius", "0"}});
        ASSERT_NE(g, nullptr) << c.className;
        g->Throw({0, 0, 0}, EntityHandle());
        for (int i = 0; i < 40 && g->mState.value != kGrenadeSpent; ++i)
            Step();
        ASSERT_EQ(g->mState.value, kGrenadeSpent) << c.className;
        // IsGone compares the pointer without following it, so it may be asked again after the
        // grenade has been removed. It must be asked before the next case makes an entity, which
        // could get the same address.
        EXPECT_FALSE(IsGone(g)) << c.className << ": spent in this frame, gone at the next";
        Step();
        EXPECT_EQ(IsGone(g), !c.stays) << c.className;
        server.EndTick();
    }
}

TEST_F(GrenadeTest, AContactGrenadeGoesOffAtItsFirstHit) {
    // With a fuse of 60 only the contact can set the grenade off within the twenty steps.
    auto* g = Make<grenade>("grenade", {128, 20, 128}, {{"contact", "1"}, {"fuse", "60"}});
    EXPECT_NE(g->traceFlags & 0x1100000u, 0u) << "actors met by their boxes";
    g->Throw({0, -200, 0}, EntityHandle());
    for (int i = 0; i < 20 && g->mState.value == kGrenadeBurning; ++i)
        Step();
    EXPECT_EQ(g->mState.value, kGrenadeExploding);
    EXPECT_EQ(g->mNumBounces.value, 0) << "no bounce";

    // An actor is a hit like any other.
    auto* other = Make<grenade>("grenade", {64, 40, 64}, {{"contact", "1"}, {"fuse", "60"}});
    // Thrown without speed, only to reach the burning state; Bounce is then called directly in
    // place of a real collision.
    other->Throw({0, 0, 0}, EntityHandle());
    other->Bounce({1, 0, 0}, 100.0f);
    EXPECT_EQ(other->mState.value, kGrenadeExploding);
}

class ClusterTest : public GrenadeTest {
protected:
    // The templates have to be in the table before the rooms load, which is when the fixture calls
    // this. The throwable gets thrown as a fragment, while the plain actor is only created.
    void AddTables() override {
        AddLines("EntTemplates.dat", "Entities",
                 "    TestShard   throwable   (gravity=1)\n    TestStone   actor   (Mass=1)\n");
    }
};

TEST_F(ClusterTest, AClusterAtRestThrowsItsFragmentsUpwardWithinTheSpread) {
    Char* thrower = Person("VSK", 1, {40, 0, 40}, 1);
    EntityHandle owner;
    owner.SetFromEntity(thrower);
    auto* g =
        Make<grenade>("grenade", {128, 40, 128},
                      {{"spawn", "TestShard"}, {"spawnspeed", "100"}, {"spawnspread", "20"}, {"spawncount", "5"}});
    g->Throw({0, 0, 0}, owner);
    // Explode is called directly, so the grenade is brought to rest by hand first; the fragments
    // then have only their own speed of 100.
    g->mPosVel.value = {0, 0, 0};
    g->Explode();
    int fragments = 0;
    for (int32_t slot = 0; slot < server.main.Count(); ++slot) {
        EntityRecord* r = server.main.At(slot);
        // The cluster grenade is a throwable too and is skipped; what else passes the cast is a
        // fragment.
        auto* t = r ? dynamic_cast<throwable*>(r->entity) : nullptr;
        if (!t || t == g) continue;
        ++fragments;
        // Divided by the speed, y is the cosine of the tilt from straight up. For a spread of 20
        // degrees that is 0.940, so with the tolerance y must be at least about 93 of 100.
        const GVector v = t->mPosVel.value;
        EXPECT_NEAR(v.Length(), 100.0f, 0.5f);
        EXPECT_GE(v.y / 100.0f, std::cos(20.0f * 0.017453292f) - 0.01f)
            << "upward, tipped about X by at most the spread";
        EXPECT_EQ(t->ownerCollides, 1) << "a fragment can hit the thrower";
        EXPECT_EQ(t->mOwner.GetServerEntity(), thrower);
    }
    EXPECT_EQ(fragments, 5);

    auto* stones = Make<grenade>("grenade", {128, 40, 128}, {{"spawn", "TestStone"}, {"spawncount", "2"}});
    stones->Throw({0, 0, 0}, EntityHandle());
    stones->Explode();
    EXPECT_EQ(CountOf("actor"), 3) << "the hall door and two stones: made, not thrown";
}

TEST_F(GrenadeTest, TheSpinningGrenadesTumbleInFlightAndHangStillWhileGoingOff) {
    for (const char* className : {"flashbang", "csgrenade", "fraggrenade"}) {
        auto* g = Make<grenade>(className, {128, 60, 128}, {{"fuse", "5"}});
        ASSERT_NE(g, nullptr) << className;
        g->mRotationAxis.value = {1, 0, 0};
        g->Throw({50, 0, 0}, EntityHandle());
        EXPECT_LE(std::fabs(g->mAngleVel.value), 12.0f) << className;
        // A known spin replaces the random one, so that the stop after the slow bounce cannot pass
        // by chance.
        g->mAngleVel.value = 5.0f;
        g->mPosVel.value = {1, 1, 0};
        g->PlayBounceSound();
        EXPECT_EQ(g->mAngleVel.value, 0.0f) << className << ": |v|^2 of 2 stops the spin";
        EXPECT_FLOAT_EQ(g->mRotationAxis.value.x, 1.0f) << className << ": back on the throw's axis";
        // A squared speed of 400 is not slow, so this bounce tips the axis instead of ending the
        // spin. Tipping about X turns only y and z, which is why x has to stay.
        g->mPosVel.value = {0, 0, 20};
        g->PlayBounceSound();
        EXPECT_NEAR(g->mRotationAxis.value.x, 1.0f, 1e-5f) << className << ": x stays when tipped about X";
        g->Explode();
        // The speed is given after the explosion, so the zero length below shows that the step
        // itself stops the grenade.
        g->mPosVel.value = {30, 30, 0};
        Step();
        EXPECT_FLOAT_EQ(g->mPosVel.value.Length(), 0.0f) << className;
        EXPECT_EQ(g->mCollideWorld.value, 0) << className;
    }
}

TEST_F(GrenadeTest, TheFlashWeighsDistanceFacingAndCover) {
    struct Case {
        float heading;
        bool covered;
        float expected;
    };
    // At distance 10 this is 10 * (1 - 10 / 512), about 9.80. A turned back halves it to 4.90, and
    // cover halves that again to 2.45.
    const float facing = 10.0f * (1.0f - 10.0f / kRange);
    for (const Case& c :
         {Case{0.0f, false, facing}, Case{3.1415927f, false, facing * 0.5f}, Case{3.1415927f, true, facing * 0.25f}}) {
        Flash f = FlashBefore({64, 0, 64}, c.heading);
        const GVector eye = f.k->GetViewPoint();
        pane = {};
        pane.up = c.covered;
        // Halfway between the eye and the flash, which is 10 away. The pane is placed in every
        // case but stops rays only when it is up.
        pane.paneZ = eye.z + 5.0f;
        pane.minX = 0;
        pane.maxX = 256;
        SetWorldCollision(&pane);
        f.bang->Explode();
        EXPECT_NEAR(f.k->mFlashbangLevel.value, c.expected, 0.01f) << c.heading << " " << c.covered;
        // The next case puts its character on the same spot, so this one has to leave first.
        f.k->Remove();
        server.EndTick();
    }
}

TEST_F(GrenadeTest, CoverInAnotherCellOrBeyond144ShieldsCompletely) {
    // Behind the hall door's solid, the flash in the back room.
    Char* near = Person("BG1", 3, {240, 0, 128});
    const GVector eye = near->GetViewPoint();
    // About 50 from the character, well under 144, so it is the other cell that makes the cover
    // complete. Distance alone would leave about 9.
    auto* other = Make<flashbang>("flashbang", {290, eye.y, eye.z});
    other->Explode();
    EXPECT_EQ(near->mFlashbangLevel.value, 0.0f) << "covered, another cell";

    Char* far = Person("BG1", 3, {60, 0, 40});
    pane.up = true;
    // Between the character at z = 40 and the flash at z = 190. By distance alone, 150 of 512
    // would still give about 7.
    pane.paneZ = 100.0f;
    pane.minX = 0;
    pane.maxX = 256;
    auto* bang = Make<flashbang>("flashbang", {60, far->GetViewPoint().y, 190});
    bang->Explode();
    EXPECT_EQ(far->mFlashbangLevel.value, 0.0f) << "covered at 150";
}

TEST_F(GrenadeTest, TwoFlashesCapAtTenAndOneReachesAtMost64) {
    Flash f = FlashBefore({64, 0, 64}, 0.0f);
    f.bang->Explode();
    // Each flash is worth about 9.80 here, so the sum of 19.6 shows the cap.
    Make<flashbang>("flashbang", f.bang->mPos.value)->Explode();
    EXPECT_FLOAT_EQ(f.k->mFlashbangLevel.value, 10.0f);
    // This character already carries a level above zero and would be counted among those affected
    // below, making 65.
    f.k->Remove();
    server.EndTick();

    // Rows of ten, 22 apart in x and 30 in z, with nine in the last: five more than one flash can
    // reach.
    for (int i = 0; i < 69; ++i)
        Person("BG1", 3, {static_cast<float>(20 + (i % 10) * 22), 0, static_cast<float>(20 + (i / 10) * 30)});
    // The two flashes above were recorded as well; without this the size would be 3.
    ai.blasts.clear();
    auto* crowd = Make<flashbang>("flashbang", {128, 40, 128});
    crowd->Explode();
    ASSERT_EQ(ai.blasts.size(), 1u);
    EXPECT_EQ(ai.blasts[0].characters.size(), 64u);
    int affected = 0;
    // Counts over the whole server list, so the five who were left out must have a level of
    // exactly zero.
    for (int32_t slot = 0; slot < server.main.Count(); ++slot)
        if (Char* c = AsChar(server.main.At(slot) ? server.main.At(slot)->entity : nullptr))
            affected += c->mFlashbangLevel.value > 0.0f ? 1 : 0;
    EXPECT_EQ(affected, 64);
}

TEST_F(GrenadeTest, TheFlashTellsTheAITheScoreAndABlastRoom) {
    Char* thrower = Person("VSK", 1, {20, 0, 20}, 1);
    Char* k = Person("BG1", 3, {200, 0, 200});
    EntityHandle owner;
    owner.SetFromEntity(thrower);
    auto* bang = Make<flashbang>("flashbang", {128, 40, 128});
    // The throw is here to give the grenade its owner, whom the score event must name.
    bang->Throw({0, 0, 0}, owner);
    // Set before the explosion, which is what reads the room's air.
    dynamic_cast<cell*>(FindServer("cell", "hall"))->mAtmosphere.value = 1;
    bang->Explode();
    ASSERT_EQ(effects.serverEffects.size(), 1u);
    EXPECT_EQ(effects.serverEffects[0], "flashbang_exp");
    ASSERT_EQ(effects.events.size(), 1u);
    EXPECT_EQ(effects.events[0].code, 11);
    EXPECT_EQ(effects.events[0].concerned, thrower);
    ASSERT_EQ(ai.blasts.size(), 1u);
    // The thrower is in the room too and is not left out of the blast.
    EXPECT_EQ(ai.blasts[0].characters.size(), 2u);
    EXPECT_EQ(k->mHealth.value, 0) << "the room's air goes up with the blast";
}

class NoRangeTest : public GrenadeTest {
protected:
    // Replaces the range by zero before the rooms load.
    void AddTables() override { AddLines("config.dat", "Strings", "    FlashbangAffectRange 0\n"); }
};

// The flash is 10 before the eyes, where the usual range gives about 9.80. The recorded blast has
// to be there with an empty list, not be missing.
TEST_F(NoRangeTest, ARangeOfZeroReachesNoOneButTheBlastStillRuns) {
    Flash f = FlashBefore({64, 0, 64}, 0.0f);
    f.bang->Explode();
    EXPECT_EQ(f.k->mFlashbangLevel.value, 0.0f);
    EXPECT_EQ(effects.serverEffects.size(), 1u);
    ASSERT_EQ(ai.blasts.size(), 1u);
    EXPECT_TRUE(ai.blasts[0].characters.empty());
}
