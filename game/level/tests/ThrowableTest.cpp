// Thrown objects in the test building: flight, bounces, rest, sounds and the client's copy.
#include <cmath>

#include "ItemWorldSupport.h"
#include "engine/anim/GSkeleton.h"
#include "game/characters/Char.h"

using namespace testworld;

namespace {

// Throws objects in the loaded test rooms and checks their flight, bounces, rest and sounds and
// the position the client shows. SetUp fills the sound table before the rooms load, and ThrownAt
// gives a test an object in the air that has already been thrown. Some tests then call Bounce or
// PlayBounceSound themselves to fix the impact speed, while others run frames with Step or
// StepUntilRest and read the position, velocity and falling fields. The client tests find the copy
// after a step and drive its UpdateRenderObject by hand. Sounds and trail effects land in the
// shared effects record, which has to be cleared before the action being counted.
class ThrowableTest : public ItemWorld {
protected:
    void SetUp() override {
        ItemWorld::SetUp();
        // "tick1" to "tick9" for the numbered bounce sounds.
        std::string ticks;
        // The tick* case further down expects 9 variants from these rows, so the bound and that
        // number change together.
        for (int n = 1; n <= 9; ++n)
            ticks += "    tick" + std::to_string(n) + " silence.wav\n";
        AddLines("sounds.dat", "Sounds", ticks);
        ASSERT_TRUE(LoadRooms());
    }
    // Spawned in mid-air over the hall and thrown with the velocity.
    throwable* ThrownAt(const GVector& velocity, Keys keys = {}) {
        // Put in front of the test's keys: where the first of two equal keys counts, an Origin of
        // the test's own would lose to this one.
        keys.insert(keys.begin(), {"Origin", "128 40 128"});
        throwable* t = Thrown(std::move(keys));
        // The empty handle means that nobody threw it, so no entity gets the owner's exemption. A
        // failed spawn comes back as null, and the tests assert on that before they use it.
        if (t) t->Throw(velocity, EntityHandle());
        return t;
    }
};

// One floor hit: after is speed times elasticity, as in 50 * 0.5 = 25, and drops to 0 when the
// product is below 10, which is when rests is true.
struct BounceCase {
    float elasticity;
    float speed;
    float after;
    bool rests;
};

} // namespace

TEST_F(ThrowableTest, AFloorHitKeepsTheElasticitysShareAndRestsBelowTen) {
    const BounceCase cases[] = {{0.5f, 50.0f, 25.0f, false},
                                {0.5f, 25.0f, 12.5f, false},
                                {0.5f, 18.0f, 0.0f, true}, // 9 would rest: it rests
                                {0.0f, 50.0f, 0.0f, true}};
    for (const BounceCase& c : cases) {
        throwable* t = ThrownAt({0, -c.speed, 0}, {{"elasticity", std::to_string(c.elasticity)}});
        ASSERT_NE(t, nullptr);
        // The normal and the impact speed are given by hand and no frame runs after the throw, so
        // gravity cannot change the numbers. 25 * 0.5 = 12.5 flies on, 18 * 0.5 = 9 does not.
        t->Bounce({0, 1, 0}, c.speed);
        EXPECT_NEAR(t->mPosVel.value.Length(), c.after, 0.01f) << c.speed;
        EXPECT_EQ(t->mFalling.value == 0, c.rests) << c.speed;
    }
}

TEST_F(ThrowableTest, WithoutElasticityADropRestsOnTheFloorAtItsFirstHit) {
    // With no starting velocity only gravity moves it, and elasticity 0 keeps nothing of the hit,
    // so the first bounce has to be the last.
    throwable* t = ThrownAt({0, 0, 0}, {{"elasticity", "0"}});
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(StepUntilRest(*t));
    EXPECT_EQ(t->mNumBounces.value, 1);
    // It stops where the frame that reached the floor began, within one frame's fall.
    EXPECT_GE(t->mPos.value.y, kHallFloor);
    EXPECT_LE(t->mPos.value.y, kHallFloor + 8.0f);
    // The client's copy steers towards mServerPos, so this has to name the resting place too, or
    // the copy would settle somewhere else.
    EXPECT_FLOAT_EQ(t->mServerPos.value.y, t->mPos.value.y);
}

TEST_F(ThrowableTest, WithoutGravityItFliesStraightAndDoesNotSpin) {
    // AngleVel asks for a spin on purpose; the unchanged angle at the end then shows that missing
    // gravity suppresses it.
    throwable* t = ThrownAt({100, 0, 0}, {{"gravity", "0"}, {"AngleVel", "90"}});
    ASSERT_NE(t, nullptr);
    const float angle = t->mAngle.value;
    Step(5);
    EXPECT_FLOAT_EQ(t->mPosVel.value.y, 0.0f);
    EXPECT_FLOAT_EQ(t->mPos.value.y, 40.0f);
    // It starts at x 128, so five steps have to carry it more than 12 units.
    EXPECT_GT(t->mPos.value.x, 140.0f);
    EXPECT_FLOAT_EQ(t->mAngle.value, angle);
}

TEST_F(ThrowableTest, ImpactsOfTwelveOrLessAreSilent) {
    // 12 is the limit itself and still silent; 13 has to be heard.
    for (float speed : {12.0f, 13.0f}) {
        // Cleared before the spawn, so the silent case also requires that spawning and throwing
        // add no sound.
        effects.sounds.clear();
        throwable* t = ThrownAt({speed, 0, 0}, {{"bouncesound", "clack"}});
        ASSERT_NE(t, nullptr);
        t->Bounce({-1, 0, 0}, speed);
        EXPECT_EQ(effects.sounds.size(), speed > 12.0f ? 1u : 0u) << speed;
    }
}

TEST_F(ThrowableTest, AStarCountsTheNumberedBounceSoundsOfTheTable) {
    // The base is the key without its star, and variants is how many numbered rows were found for
    // it. A star that finds none, as silence* does, falls back to the plain name, just like a key
    // without a star.
    const struct {
        const char* key;
        int variants;
        const char* base;
    } cases[] = {{"step*", 2, "step"}, {"silence*", 0, "silence"}, {"tick*", 9, "tick"}, {"clack", 0, "clack"}};
    for (const auto& c : cases) {
        throwable* t = Thrown({{"Origin", "128 40 128"}, {"bouncesound", c.key}});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mNumRandomBounces.value, c.variants) << c.key;
        EXPECT_STREQ(t->mBounceSound.value.Text(), c.base) << c.key;
        effects.sounds.clear();
        t->PlayBounceSound();
        ASSERT_EQ(effects.sounds.size(), 1u);
        // With variants the number played is not fixed, so only the start of the name is compared:
        // tick7 passes for tick.
        if (c.variants == 0)
            EXPECT_EQ(effects.sounds[0], c.base);
        else
            EXPECT_EQ(effects.sounds[0].substr(0, std::string(c.base).size()), c.base);
    }
}

TEST_F(ThrowableTest, TheEleventhBounceOrLeavingEveryRoomStopsIt) {
    throwable* bouncing = ThrownAt({0, 0, 0});
    ASSERT_NE(bouncing, nullptr);
    // Each hit is given the same speed of 100, so the bounces do not fade and it is their count
    // that ends the flight: ten leave it falling, the eleventh stops it.
    for (int i = 0; i < 10; ++i)
        bouncing->Bounce({-1, 0, 0}, 100.0f);
    EXPECT_EQ(bouncing->mFalling.value, 1);
    bouncing->Bounce({-1, 0, 0}, 100.0f);
    EXPECT_EQ(bouncing->mFalling.value, 0);
    EXPECT_FLOAT_EQ(bouncing->mPosVel.value.Length(), 0.0f);

    // Up through the hall's ceiling opening there is no room: thrown far out of the building.
    throwable* lost = Thrown({{"Origin", "128 40 -20"}, {"gravity", "0"}});
    ASSERT_NE(lost, nullptr);
    // Gravity is off, so the flight ends for want of a room at its next point and not on a floor.
    lost->Throw({0, 0, -200}, EntityHandle());
    Step(3);
    EXPECT_EQ(lost->mFalling.value, 0) << "no cell holds its next point";
}

TEST_F(ThrowableTest, TheThrowerIsNeverHitByHisOwnThrow) {
    // The hall's door stands in as the thrower: a solid in the path.
    actor* door = AsActor(FindServer("actor", "hall_door"));
    ASSERT_NE(door, nullptr);
    // The run with ownerCollides set is the control: it proves that the door really stands in the
    // path, without which the other run would pass for the wrong reason.
    for (const bool ownerCollides : {false, true}) {
        throwable* t = Thrown({{"Origin", "240 30 128"}, {"gravity", "0"}});
        ASSERT_NE(t, nullptr);
        t->ownerCollides = ownerCollides ? 1 : 0;
        EntityHandle owner;
        owner.SetFromEntity(door);
        t->Throw({200, 0, 0}, owner);
        Step(10);
        EXPECT_EQ(t->lastHit == door, ownerCollides) << "owner collides " << ownerCollides;
        // From x 240 ten steps at this speed reach beyond 266 unless the door stops the object
        // first.
        EXPECT_EQ(t->mPos.value.x > 266.0f, !ownerCollides) << "owner collides " << ownerCollides;
    }
}

TEST_F(ThrowableTest, TheClientCopyFollowsTheServersPosition) {
    throwable* t = ThrownAt({0, 0, 0});
    ASSERT_NE(t, nullptr);
    Step();
    auto* copy = dynamic_cast<throwable*>(ClientCopy(*t));
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->mPos.value.y, t->mPos.value.y, 0.01f) << "a new copy starts at the server's place";
    ASSERT_TRUE(StepUntilRest(*t));
    // The copy closes its gap by a share each frame, so it needs some more frames after the
    // server's object has come to rest.
    Step(30);
    EXPECT_NEAR(copy->mPos.value.y, t->mPos.value.y, 0.5f);
    // Far beyond 144 units it snaps; in between it moves a share of the way each frame.
    copy->mServerPos.value = {copy->mPos.value.x + 50, copy->mPos.value.y, copy->mPos.value.z};
    const float before = copy->mPos.value.x;
    // Called directly with no Step in between, since a step could bring the server's real position
    // and replace the one written above.
    copy->UpdateRenderObject(0.04f);
    // 6.6666665 * 0.04 is about 0.267, so of the 50 units the copy covers about 13.33 in this
    // frame.
    EXPECT_NEAR(copy->mPos.value.x - before, 50 * 6.6666665f * 0.04f, 0.01f);
    copy->mServerPos.value = {copy->mPos.value.x + 200, copy->mPos.value.y, copy->mPos.value.z};
    copy->UpdateRenderObject(0.04f);
    EXPECT_FLOAT_EQ(copy->mPos.value.x, copy->mServerPos.value.x);
}

TEST_F(ThrowableTest, AFlyEffectTrailsAtMostFourTimesAFrame) {
    throwable* t = ThrownAt({0, 0, 0}, {{"flyeffect", "sparks"}, {"effectdist", "12"}});
    ASSERT_NE(t, nullptr);
    Step();
    auto* copy = dynamic_cast<throwable*>(ClientCopy(*t));
    ASSERT_NE(copy, nullptr);
    effects.clientEffects.clear();
    copy->UpdateRenderObject(0.04f);
    // The way from the origin to about 128 40 128 is some 185 units, which at one effect every 12
    // units would ask for 15; the cap leaves 4.
    EXPECT_EQ(effects.clientEffects.size(), 4u) << "the trail starts at the world's origin, far away";
    // With the trail's end moved to the copy itself there is no distance left to fill.
    copy->trailPoint = copy->mPos.value;
    effects.clientEffects.clear();
    copy->UpdateRenderObject(0.04f);
    EXPECT_TRUE(effects.clientEffects.empty()) << "caught up";
}

TEST_F(ThrowableTest, WithoutGravityTheClientPointsTheModelAlongTheThrow) {
    throwable* t = ThrownAt({0, 0, 0}, {{"gravity", "0"}, {"Skin", "figure"}});
    ASSERT_NE(t, nullptr);
    // Replaces the zero velocity of the first throw. Its length is 100 (60, 80, 100), so its
    // direction is 0, -0.6, 0.8, the numbers expected below.
    t->Throw({0, -60, 80}, EntityHandle());
    Step();
    auto* copy = dynamic_cast<throwable*>(ClientCopy(*t));
    ASSERT_NE(copy, nullptr);
    copy->UpdateRenderObject(0.04f);
    ASSERT_NE(copy->mSkins[0].Skeleton(), nullptr);
    const GTransform& placement = copy->mSkins[0].Skeleton()->placement;
    GVector origin, nose;
    // Subtracting two transformed points removes the placement's offset and leaves only the
    // direction of the model's z axis.
    placement.TransformPoint(origin, {0, 0, 0});
    placement.TransformPoint(nose, {0, 0, 1});
    EXPECT_NEAR(nose.x - origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(nose.y - origin.y, -0.6f, 1e-3f);
    EXPECT_NEAR(nose.z - origin.z, 0.8f, 1e-3f);
}
