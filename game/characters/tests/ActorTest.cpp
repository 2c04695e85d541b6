// The physical actor: its variables, spawn keys, physics and ground following.
#include <cmath>
#include <limits>

#include "CharacterTestSupport.h"
#include "engine/world/GDSolid.h"
#include "game/characters/ActorMath.h"
#include "game/data/ConsoleVariables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/VarServices.h"

namespace {

// A subclass that makes the inherited position local.
class LocalPosActor : public actor {
public:
    // Adds mPos again in the subclass with the listed mode, after the actor's own constructor has
    // run. The position then stays a local variable and has no owner list to be sent through,
    // while its place in the variable list does not change.
    LocalPosActor() {
        sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&LocalPosActor::mPos>(*this, "mPos", kModeListed, 0); });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<1> sClass{"localposactor", 9300, "actor"};
};
// The name and id repeat those given to sClass, and this entry is what lets the tests spawn the
// class by name through the server.
PluginRegistration<GameEntity, LocalPosActor> gLocalPos(kPluginEntity, "localposactor", 9300);

// One free-standing movable solid as scene solid 1.
class SolidServices : public VarServices {
public:
    // Any number but 1 yields null. The pointer handed out is borrowed: the unique_ptr below keeps
    // ownership, so the solid lives as long as this services object.
    GDSolid* SceneSolid(uint32_t number) override { return number == 1 ? solid.get() : nullptr; }
    std::unique_ptr<GDSolid> solid = std::make_unique<GDSolid>("crate", nullptr);
};

class ActorTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // A single floor at height 0 for x from -1000 to 1000. Tests that need no ground place the
        // actor outside that range, and tests that need steps assign a new list, which drops this
        // floor.
        world.floors.push_back({-1000, 1000, 0.0f});
    }
    // A mover on the floor, standing 10 up, radius 8.
    actor* Mover(Keys extra = {}) {
        Keys keys{{"Origin", "0 10 0"}, {"BoundRadius", "8"}, {"HeightOffGround", "10"}, {"Mass", "50"}};
        // Extra keys are appended and do not replace the defaults, so a repeated key such as
        // BoundRadius is in the list twice, the default first.
        keys.insert(keys.end(), extra.begin(), extra.end());
        return SpawnActor(keys);
    }
};

} // namespace

// The three arrays of four take indices 0 to 11 and the 36 class fields take 12 to 47, which makes
// 48. A field added or moved shifts the later indices, so the first and last are pinned here.
TEST_F(ActorTest, TheArraysTakeTheFirstTwelveIndicesThenTheThirtySixFields) {
    actor* a = SpawnActor({});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Record()->variables.Count(), 48);
    for (int32_t i = 0; i < kActorSkins; ++i) {
        EXPECT_EQ(a->mSkins[i].Index(), i);
        EXPECT_EQ(a->mSkins[i].Mode(), kModeListed);
        EXPECT_EQ(a->mSkinIndex[i].Index(), 4 + i);
        EXPECT_EQ(a->mSkinLinks[i].Index(), 8 + i);
        EXPECT_TRUE(a->mSkinLinks[i].IsReliable());
        EXPECT_EQ(a->mSkinIndex[i].value, kNoSkin);
    }
    EXPECT_EQ(a->mPos.Index(), 12);
    EXPECT_EQ(a->mPos.Mode(), kModeServerToClient);
    EXPECT_FALSE(a->mPos.IsReliable());
    EXPECT_EQ(a->mLastPos.Mode(), kModeListed);
    EXPECT_EQ(a->mRotationAxis.Index(), 17);
    EXPECT_TRUE(a->mRotationAxis.IsReliable());
    EXPECT_EQ(a->mFricMult.Index(), 47);
    EXPECT_EQ(actor::sClass.Info()->fieldCount, 36);
    EXPECT_STREQ(a->GetClassName(), "actor");
    EXPECT_EQ(a->GetClassId(), 1000);
}

// The name given to a command or a lookup is the member's name less its m: ShowBounds reaches
// mShowBounds.
TEST_F(ActorTest, FieldsAreAddressedWithoutTheirLeadingM) {
    actor* a = SpawnActor({});
    EXPECT_EQ(a->RunCommandText("set ShowBounds 1", nullptr), 1);
    EXPECT_EQ(a->mShowBounds.value, 1);
    char text[64];
    ASSERT_EQ(GetFieldText(a->GetClassInfo(), *a, "BoundRadius", text, sizeof text), 1);
}

TEST_F(ActorTest, ASubclassMakingThePositionLocalKeepsItsIndex) {
    GameEntity* e = server.Spawn("localposactor");
    actor* a = AsActor(e);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Record()->variables.Count(), 48);
    EXPECT_EQ(a->mPos.Index(), 12);
    EXPECT_EQ(a->mPos.Mode(), kModeListed);
    EXPECT_EQ(a->mPos.Owner(), nullptr) << "a local variable is never sent";
    EXPECT_TRUE(a->IsKindOf("actor"));
}

// AsActor must agree with dynamic_cast, which serves as the reference answer. IsPlainActor is
// narrower: it accepts the actor class itself and rejects a subclass.
TEST_F(ActorTest, AnEntityIsAnActorByItsClassInWhateverOrderAsked) {
    GameEntity* plain = server.Spawn("actor");
    GameEntity* local = server.Spawn("localposactor");
    // Built directly and not spawned, so it is an entity that is no actor and for which the cast
    // gives null.
    GameEntity none;
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(local, nullptr);
    // The entities both alternate and repeat, so an answer carried over from the entity asked
    // before would show as a mismatch.
    for (GameEntity* e : {plain, local, &none, local, plain, &none, &none, local}) {
        SCOPED_TRACE(e->GetClassName());
        EXPECT_EQ(AsActor(e), dynamic_cast<actor*>(e));
        EXPECT_EQ(IsPlainActor(*e), e == plain);
    }
    EXPECT_EQ(AsActor(nullptr), nullptr);
}

TEST_F(ActorTest, TheClientCopyListsTheSameVariablesAsTheServer) {
    actor* a = SpawnActor({});
    GameEntity* copy = ClientCopyOf(*a);
    ASSERT_NE(copy, nullptr);
    const NetVarList& s = a->Record()->variables;
    const NetVarList& c = copy->Record()->variables;
    // Must stop the test on a difference, since the loop below reads both lists by the server's
    // count.
    ASSERT_EQ(s.Count(), c.Count());
    for (int32_t i = 0; i < s.Count(); ++i) {
        EXPECT_EQ(s.At(i)->GetTypeCode(), c.At(i)->GetTypeCode()) << i;
        EXPECT_EQ(s.At(i)->Mode(), c.At(i)->Mode()) << i;
    }
}

// The value is compared with one and not merely tested for being nonzero, which is why 2 switches
// the flag off just as 0 does.
TEST_F(ActorTest, SwitchKeysAreOnWhenAbsentOrOneAndOffOtherwise) {
    struct Case {
        const char* value;
        uint8_t expected;
    };
    for (const Case& c : {Case{nullptr, 1}, Case{"1", 1}, Case{"2", 0}, Case{"0", 0}, Case{"", 1}}) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        Keys keys;
        if (c.value) keys = {{"CollideWorld", c.value}, {"CollideActors", c.value}, {"Visible", c.value}};
        actor* a = SpawnActor(keys);
        EXPECT_EQ(a->mCollideWorld.value, c.expected);
        EXPECT_EQ(a->mCollideActors.value, c.expected);
        EXPECT_EQ(a->mVisible.value, c.expected);
    }
}

TEST_F(ActorTest, SpawnKeysSetTheBodyAndItsBounds) {
    actor* a = SpawnActor({{"Origin", "5 40 6"},
                           {"PosVel", "1 2 3"},
                           {"Angle", "90"},
                           {"BoundHeight", "30"},
                           {"BoundHeightA", "99"},
                           {"BoundRadius", "12"},
                           {"BoundBoxHeight", "20"},
                           {"RotationAxis", "0 0 5"},
                           {"Expires", "3.5"}});
    EXPECT_EQ(a->mPos.value.x, 5);
    EXPECT_EQ(a->mPosVel.value.z, 3);
    // The key is in degrees and the field in radians: 90 becomes a quarter turn, which is half of
    // kHalfTurn.
    EXPECT_NEAR(a->mAngle.value, kHalfTurn / 2, 1e-5f);
    // BoundHeight fills both halves with 30 even though BoundHeightA comes later in the key list
    // with 99, so the order of the keys does not decide.
    EXPECT_EQ(a->mBoundHeightA.value, 30) << "BoundHeight wins over the two halves";
    EXPECT_EQ(a->mBoundHeightB.value, 30);
    EXPECT_EQ(a->mBoundRadius.value, 12);
    EXPECT_EQ(a->mRotationAxis.value.z, 1.0f) << "normalised";
    EXPECT_EQ(a->mMass.value, 0.0f) << "no Mass key";
    EXPECT_EQ(a->mExpires.value, 3.5f);
    EXPECT_EQ(a->mLastPos.value.x, 6.0f) << "one off on every axis, so the first render update sees a move";
}

// With the key, the actor is put at floor height plus the key's value, so the y of 100 is replaced
// by 0 + 30. Without it, y is kept and the height is measured down to the floor, 70 - 0.
TEST_F(ActorTest, HeightOffGroundStandsTheActorOverTheFloorOrIsMeasured) {
    actor* placed = SpawnActor({{"Origin", "0 100 0"}, {"HeightOffGround", "30"}});
    EXPECT_EQ(placed->mPos.value.y, 30.0f);
    EXPECT_EQ(placed->mHeightOffGround.value, 30.0f);
    actor* measured = SpawnActor({{"Origin", "0 70 0"}});
    EXPECT_EQ(measured->mHeightOffGround.value, 70.0f);
    // This x lies past the floor's edge at 1000, so nothing is found below. The next actor is
    // above the floor, but at 6000 it is beyond the search's reach. Both end with a height of 0,
    // which also means they do not follow the ground.
    actor* floating = SpawnActor({{"Origin", "5000 70 0"}});
    EXPECT_EQ(floating->mHeightOffGround.value, 0.0f) << "no floor within 5000";
    actor* deep = SpawnActor({{"Origin", "0 6000 0"}});
    EXPECT_EQ(deep->mHeightOffGround.value, 0.0f);
}

TEST_F(ActorTest, ASolidActorKeepsOriginAsPivotAndTakesItsBoundsFromTheSolid) {
    SolidServices services;
    services.solid->centre = {100, 20, 0};
    services.solid->boundsMin = {90, 0, -10};
    services.solid->boundsMax = {110, 40, 10};
    // Must be in place before the spawn, because the solid is looked up while the actor is being
    // set up.
    SetVarServices(&services);
    KeyValueList pairs;
    pairs.Append("classname", "actor");
    pairs.Append("Origin", "95 0 0");
    EntityRecord* record = server.SpawnEntity(1, 0, EntityParams(&pairs));
    actor* a = AsActor(record->entity);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mRender.value, kLookSolid);
    EXPECT_EQ(a->mSolidHandle.value, 1);
    EXPECT_EQ(a->mPos.value.x, 100.0f) << "the solid's origin";
    EXPECT_EQ(a->mOrigin.value.x, 95.0f) << "the pivot";
    // The box reaches 10, 20 and 10 from its centre along x, y and z. The radius takes the largest
    // of these, not the horizontal reach, and the height values are the 20 from centre to top or
    // bottom.
    EXPECT_EQ(a->mBoundRadius.value, 20.0f);
    EXPECT_EQ(a->mBoundHeightA.value, 20.0f);
    EXPECT_EQ(a->mBoundHeightB.value, 20.0f);
    EXPECT_EQ(a->mBoundBoxHeight.value, 20.0f);
    SetVarServices(nullptr);
}

TEST_F(ActorTest, ARadiusOfZeroNeverMovesAndAStepIsCappedAtHalfTheRadius) {
    actor* still = Mover({{"BoundRadius", "0"}, {"PosVel", "100 0 0"}});
    // Written straight into the field as well, so the check does not depend on how spawning treats
    // the two BoundRadius keys.
    still->mBoundRadius.value = 0;
    still->Update(0.1f);
    EXPECT_EQ(still->mPos.value.x, 0.0f);
    actor* fast = Mover({{"PosVel", "1000 0 0"}});
    fast->Update(0.1f);
    // The velocity asks for far more than the cap in a tenth of a second, so the step is cut to
    // half the radius: 8 / 2 = 4. By the same rule a radius of zero leaves no step at all.
    EXPECT_NEAR(fast->mPos.value.x, 4.0f, 1e-4f);
}

TEST_F(ActorTest, WithoutHeightOffGroundTheActorNeverFollowsTheGround) {
    actor* a = SpawnActor({{"Origin", "0 10 0"}, {"BoundRadius", "8"}, {"HeightOffGround", "0"}});
    // The argument is the place to arrive at, not an offset: from y 10 the result is 50, not 60.
    // The floor is then 50 below, yet a standing height of 0 means neither a snap nor a fall.
    a->MoveBy({1, 50, 0});
    EXPECT_EQ(a->mPos.value.y, 50.0f);
    EXPECT_EQ(a->mFalling.value, 0);
}

TEST_F(ActorTest, APlacementQueuesItsPlaceOnceAFrameAndWithoutTrackingCommitsIt) {
    // Tracked, the place joins the record's changed list at the first
    // placement of a frame only; untracked, every placement commits it as sent.
    actor* a = SpawnActor({{"Origin", "0 10 0"}, {"BoundRadius", "8"}, {"HeightOffGround", "0"}});
    EntityRecord* record = a->Record();
    // Stands in for the end of a frame. Spawning may have queued variables already, and the
    // placement below has to be the first one since the list was emptied.
    record->ClearChangedList();
    ASSERT_FALSE(a->mPos.IsQueued());
    a->MoveBy({1, 10, 0});
    ASSERT_TRUE(a->mPos.IsQueued());
    const int32_t queued = record->changed.Count();
    a->MoveBy({2, 10, 0});
    EXPECT_EQ(record->changed.Count(), queued);
    EXPECT_EQ(a->mPos.last.x, 0.0f) << "a tracked change waits to be sent";
    app.changeTracking = false;
    a->MoveBy({3, 10, 0});
    EXPECT_EQ(a->mPos.last.x, 3.0f) << "queued, untracked";
    record->ClearChangedList();
    a->MoveBy({4, 10, 0});
    EXPECT_EQ(a->mPos.last.x, 4.0f) << "not queued, untracked";
    EXPECT_FALSE(a->mPos.IsQueued());
    EXPECT_EQ(record->changed.Count(), 0);
    app.changeTracking = true;
    a->MoveBy({5, 10, 0});
    EXPECT_TRUE(a->mPos.IsQueued());
    EXPECT_EQ(a->mPos.last.x, 4.0f);
}

TEST_F(ActorTest, ASmallDropSnapsALargerOneFallsAndAStepUpRaisesAtOnce) {
    // Each strip gives its x range and its height. The last also carries a fourth value, and
    // standing there is expected to set standsOnStepSurface.
    world.floors = {{-1000, 10, 0.0f}, {10, 20, -4.0f}, {20, 30, -50.0f}, {30, 1000, 6.0f, 0x400}};
    actor* a = Mover();
    // The strip at x 15 lies at -4, so the standing place is -4 + 10 = 6. The drop of 4 is within
    // the limit of 5, half of the standing height of 10.
    a->MoveBy({15, 10, 0});
    EXPECT_EQ(a->mPos.value.y, 6.0f) << "4 down is within half the standing height";
    EXPECT_EQ(a->mFalling.value, 0);
    // Here the standing place would be -50 + 10 = -40, a drop of 46. The actor keeps its y and
    // starts falling, and gravity takes over in later updates.
    a->MoveBy({25, 6, 0});
    EXPECT_EQ(a->mPos.value.y, 6.0f);
    EXPECT_EQ(a->mFalling.value, 1);
    a->mPosVel.value = {0, -30, 0};
    // The floor at 6 calls for a y of 16, above the current 6. Going up has no half-height limit
    // in this case: the actor is lifted at once, and the landing clears both the fall and the
    // downward speed.
    a->MoveBy({35, 6, 0});
    EXPECT_EQ(a->mPos.value.y, 16.0f);
    EXPECT_EQ(a->mPosVel.value.y, 0.0f);
    EXPECT_EQ(a->mFalling.value, 0);
    EXPECT_EQ(a->standsOnStepSurface, 1);
}

TEST_F(ActorTest, FallingChangesOnlyTheVerticalVelocity) {
    actor* a = Mover();
    a->mFalling.value = 1;
    a->mPosVel.value = {0.0005f, 0, 0};
    a->mPosAccel.value = {10, 0, 0};
    a->mPosTargetVel.value = {100, 0, 0};
    a->Update(0.5f);
    EXPECT_EQ(a->mPosVel.value.x, 0.0005f) << "no acceleration, no friction";
    // Default gravity is 384 per second squared, so half a second adds 384 * 0.5 = 192 downwards.
    EXPECT_NEAR(a->mPosVel.value.y, -192.0f, 1e-3f);
}

TEST_F(ActorTest, AComponentPassingItsTargetJumpsToIt) {
    actor* a = Mover();
    // Friction would alter the velocity as well. With its multiplier at zero the result comes from
    // acceleration and target alone.
    a->mFricMult.value = 0;
    a->mPosVel.value = {5, 0, 5};
    a->mPosAccel.value = {-100, 0, 100};
    a->mPosTargetVel.value = {20, 0, 7};
    // On x the step is -100 * 0.1 = -10, giving -5, which is below the target of 20 and so becomes
    // 20, though the velocity was heading away from it. On z, 5 + 10 = 15 passes 7 and becomes 7.
    a->Update(0.1f);
    EXPECT_EQ(a->mPosVel.value.x, 20.0f) << "the clamp acts in the direction of the addition";
    EXPECT_EQ(a->mPosVel.value.z, 7.0f);
}

// The target stops only a step that would carry the velocity past it: with no
// acceleration a velocity already beyond its target stays as it is.
TEST_F(ActorTest, TheTargetStopsOnlyAStepThatPassesIt) {
    struct Case {
        float velocity, acceleration, target, expected;
    } cases[] = {
        {5, 10, 20, 6},    // short of the target
        {5, 100, 7, 7},    // passing it upwards
        {5, -100, 20, 20}, // a step down that ends below the target
        {50, 0, 7, 50},    // no step, above the target
        {-50, 0, 7, -50},  // no step, below it
        {-0.0f, 0, 7, 0},  // a zero step still adds
    };
    for (const Case& c : cases) {
        actor* a = Mover();
        a->mFricMult.value = 0;
        a->mPosVel.value = {c.velocity, 0, c.velocity};
        a->mPosAccel.value = {c.acceleration, 0, c.acceleration};
        a->mPosTargetVel.value = {c.target, 0, c.target};
        // The turning speed gets the same numbers as the two horizontal components, because it has
        // to obey the same target rule.
        a->mAngleVel.value = c.velocity;
        a->mAngleAccel.value = c.acceleration;
        a->mAngleTargetVel.value = c.target;
        a->Update(0.1f);
        const float got[] = {a->mPosVel.value.x, a->mPosVel.value.z, a->mAngleVel.value};
        for (float v : got) {
            EXPECT_EQ(v, c.expected) << c.velocity << " + " << c.acceleration << " towards " << c.target;
            // EXPECT_EQ treats -0 and +0 as equal, so the sign is compared separately. Adding a
            // zero step to -0 gives +0, and skipping the addition would leave the sign bit set.
            EXPECT_EQ(std::signbit(v), std::signbit(c.expected)) << c.velocity << " + " << c.acceleration;
        }
    }
}

TEST_F(ActorTest, GravityAndFrictionComeFromTheConsoleAndActAtTheNextTick) {
    TestConsole console;
    actor::LoadGravitySetting();
    EXPECT_STREQ(GetConsoleVariable("Gravity", "x"), "384.00");
    EXPECT_STREQ(GetConsoleVariable("Friction", "x"), "4.00");
    console.interpreter->SetVariable("Gravity", "100");
    console.interpreter->SetVariable("Friction", "0");
    actor* a = Mover();
    a->mPosVel.value = {0.5f, 0, 0};
    a->Update(0.1f);
    // The friction still in use is 4, so a tenth of a second takes away 4 * 0.1 = 0.4 of the speed
    // and 0.5 becomes 0.3. Setting the console variable alone has no effect on the actor.
    EXPECT_NEAR(a->mPosVel.value.x, 0.5f * (1 - 0.4f), 1e-5f) << "the old friction until the settings are read";
    actor::LoadGravitySetting();
    a->Update(0.1f);
    // The new friction of 0 is now loaded, so the 0.3 left by the previous update remains.
    EXPECT_NEAR(a->mPosVel.value.x, 0.3f, 1e-5f);
    a->mPosVel.value = {0, 0, 0};
    a->mFalling.value = 1;
    a->Update(0.1f);
    // The loaded gravity of 100 over 0.1 seconds gives -10, where the default would have given
    // -38.4.
    EXPECT_NEAR(a->mPosVel.value.y, -10.0f, 1e-4f);
}

TEST_F(ActorTest, SetAngleWrapsByWholeTurnsAndRefusesNonFiniteAngles) {
    actor* a = SpawnActor({});
    struct Case {
        float in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Wrapping keeps the sign: 7 becomes about 0.717 and -7 about -0.717. The case before the
    // not-a-number one leaves the angle at 1, so the expected 0 shows that a refused angle resets
    // the field and does not keep the old value.
    for (const Case& c : {Case{7, 7 - kFullTurn}, Case{-7, -7 + kFullTurn}, Case{1, 1}, Case{nan, 0}, Case{inf, 0}}) {
        a->SetAngle(c.in);
        EXPECT_NEAR(a->mAngle.value, c.out, 1e-5f) << c.in;
    }
    a->SetAngle(1e30f);
    // Near 1e30 neighbouring floats lie much further apart than a whole turn, so no exact
    // remainder can be expected, just a result within range.
    EXPECT_LE(std::fabs(a->mAngle.value), kFullTurn);
}

TEST(ActorMath, TheVectorRotationsTurnAsTheTransformsDo) {
    const float pitch = 0.3f, heading = 1.1f;
    GVector v{0, 0, 1};
    // Pitch must come before heading. It tips the forward vector to (0, -sin, cos) of the pitch,
    // and the heading then spreads the remaining cosine over x and z. The other order would give a
    // different vector.
    RotateVectorX(v, pitch);
    RotateVectorY(v, heading);
    EXPECT_NEAR(v.x, std::cos(pitch) * std::sin(heading), 1e-6f);
    EXPECT_NEAR(v.y, -std::sin(pitch), 1e-6f);
    EXPECT_NEAR(v.z, std::cos(pitch) * std::cos(heading), 1e-6f);
}

TEST_F(ActorTest, TheGroundTraceLooksAtTheWorldOnlyAndNotFromInside) {
    actor* a = SpawnActor({{"Origin", "0 10 0"}});
    // Spawning without HeightOffGround measures the ground with a trace of its own, so the record
    // is emptied before the masks are checked.
    world.masks.clear();
    // Despite its name the result is a height in the world, not a distance: from y 10 the floor
    // gives 0, not 10.
    EXPECT_EQ(a->GroundDistance({0, 10, 0}, 100), 0.0f);
    EXPECT_EQ(world.masks.back(), 0x9Cu);
    world.floors.push_back({-1000, 1000, 40.0f});
    // Also a height, held one unit under the surface found: 40 - 1 = 39. The upward trace uses a
    // narrower mask than the downward one.
    EXPECT_EQ(a->CeilingDistance({0, 10, 0}, 100), 39.0f);
    EXPECT_EQ(world.masks.back(), 0x88u);
    world.startInside = true;
    // The floor is still there, but a trace that begins inside something solid counts as no hit,
    // so callers have to test for kTraceNoHit before using the height.
    EXPECT_EQ(a->GroundDistance({0, 10, 0}, 100), kTraceNoHit);
}
