// The actor's contacts, ray tests and looks.
#include <cmath>

#include "CharacterTestSupport.h"
#include "engine/GRenderable.h"
#include "game/entity/Movement.h"

namespace {

// Bodies made here touch across when their centres are less than 20 apart, the sum of two radii of
// 10.
class ActorContactsTest : public CharacterTest {
protected:
    // An upright body of radius 10 and height 20 up and down, at x.
    actor* Body(float x, float mass) {
        return SpawnActor({{"Origin", std::to_string(x) + " 0 0"},
                           {"BoundRadius", "10"},
                           {"BoundHeight", "20"},
                           {"Mass", std::to_string(mass)}});
    }
};

} // namespace

// At 12 apart, two radii of 10 overlap by 8, and a margin of 0.001 makes it 8.001. Equal masses
// take 4.0005 each; a body that would take all of it stops at 5.
TEST_F(ActorContactsTest, SeparationSharesTheOverlapByMass) {
    struct Case {
        float massA, massB;
        float movedA, movedB; // how far each moves apart (x of a towards -, b towards +)
    };
    // The bodies overlap by 8.001; a step is capped at half the mover's radius (5).
    const Case cases[] = {
        {100, 150, 0, 0},           // both immovable
        {100, 50, 0, 5},            // the light one takes all, capped
        {50, 50, 4.0005f, 4.0005f}, // equal: half each
        {0, 0, 0, 5},               // massless: only the other moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.massA) + " vs " + std::to_string(c.massB));
        // Bodies of earlier cases stay in the world, but the calls below name their pair directly,
        // so they do not interfere.
        actor* a = Body(0, c.massA);
        actor* b = Body(12, c.massB);
        float d2 = 0;
        GVector contact;
        // Must hold before going on, because SeparateFrom() works from the distance and contact
        // filled in here.
        ASSERT_EQ(a->TouchActor(*b, d2, contact), 1);
        // The distance is squared: 12 times 12.
        EXPECT_EQ(d2, 144.0f);
        a->SeparateFrom(*b, d2, contact);
        // Negated because a is pushed towards negative x.
        EXPECT_NEAR(-a->mPos.value.x, c.movedA, 1e-3f);
        EXPECT_NEAR(b->mPos.value.x - 12, c.movedB, 1e-3f);
    }
}

TEST_F(ActorContactsTest, PushingAwayMovesOnlyTheLighterMoverAlongItsAxes) {
    actor* heavy = Body(0, 100);
    actor* light = Body(12, 50);
    heavy->PushAwayFrom(*light);
    EXPECT_EQ(heavy->mPos.value.x, 0.0f);
    light->PushAwayFrom(*heavy);
    EXPECT_NEAR(light->mPos.value.x, 17.0f, 1e-4f) << "the overlap capped at half the radius";
    actor* pinned = Body(30, 50);
    // With 0 for x the body may not move along that axis. It stands 13 from the light one, so they
    // do overlap, and only the axis holds it in place.
    pinned->mMoveAxes.value = {0, 1, 1};
    pinned->PushAwayFrom(*light);
    EXPECT_EQ(pinned->mPos.value.x, 30.0f);
}

// Each body reaches 20 up and 20 down, so centres 41 apart in height miss and 39 apart touch. A
// miss also sets the distance to kTraceNoHit.
TEST_F(ActorContactsTest, BodiesAtDifferentHeightsDoNotTouch) {
    actor* a = Body(0, 50);
    actor* b = Body(5, 50);
    b->mPos.value.y = 41;
    float d2 = 0;
    GVector contact;
    EXPECT_EQ(a->TouchActor(*b, d2, contact), 0);
    EXPECT_EQ(d2, kTraceNoHit);
    b->mPos.value.y = 39;
    EXPECT_EQ(a->TouchActor(*b, d2, contact), 1);
}

TEST_F(ActorContactsTest, ACylinderTakesItsHeightUpThenDown) {
    actor* a = Body(0, 50);
    float d2 = 0;
    GVector contact;
    // A point 30 above the top reaches down 31: contact; 29: none.
    EXPECT_EQ(a->TouchCylinder({5, 50, 0}, 2, 0, 31, d2, contact), 1);
    // Only the distance across counts, 5 squared; the height is left out.
    EXPECT_EQ(d2, 25.0f);
    EXPECT_NEAR(contact.x, 3.0f, 1e-5f) << "the point moved towards the actor by the radius";
    // The reaches are swapped: 31 upwards leads away from the actor, and 29 downwards falls short
    // of its top at 20.
    EXPECT_EQ(a->TouchCylinder({5, 50, 0}, 2, 31, 29, d2, contact), 0);
    GVector out;
    a->GetPushOutPoint(out, {5, 50, 0}, 2, 25, contact);
    // The two radii, 10 and 2, plus the margin of 0.001.
    EXPECT_NEAR(out.x, 12.001f, 1e-4f);
}

TEST_F(ActorContactsTest, TheWorldPushesTheActorOutAlongTheDirection) {
    world.wallX = 15;
    actor* a = Body(8, 50);
    float d2 = 0;
    GVector contact;
    ASSERT_EQ(a->TestWorldCylinder(d2, contact), 1);
    // The wall at 15 is 7 away from the actor at 8, and 7 squared is 49.
    EXPECT_EQ(d2, 49.0f);
    a->PushOut(d2, contact, {-1, 0, 0});
    // The radius of 10 reaches 3 past the wall; with the margin the actor moves back 3.001, from 8
    // to 4.999.
    EXPECT_NEAR(a->mPos.value.x, 4.999f, 1e-4f);
}

TEST_F(ActorContactsTest, TheCollisionSweepSeparatesOverlappingBodies) {
    actor* a = Body(0, 50);
    actor* b = Body(30, 50);
    // Moved after the spawn, because the pass sweeps only bodies that have moved since their last
    // position; a is kept still by the next line.
    b->mPos.value.x = 12;
    a->mLastPos.value = a->mPos.value;
    ServerCollisionPass();
    EXPECT_GT(b->mPos.value.x - a->mPos.value.x, 19.0f) << "pushed apart by the sweep";
}

// A hit needs the trace flags that belong to the look as well as mCollideActors. Two of the looks
// are not hit even with every flag set.
TEST_F(ActorContactsTest, RayTestsNeedTheFlagsOfTheLook) {
    actor* a = Body(0, 50);
    a->mRender.value = kLookSkins;
    const GVector start{-50, 0, 0}, end{50, 0, 0};
    struct Case {
        uint8_t look, collide;
        uint32_t flags;
        bool hit;
    };
    const Case cases[] = {
        {kLookSkins, 1, kTraceSkins | kTraceBoxes, true},
        {kLookSkins, 0, kTraceSkins | kTraceBoxes, false},
        {kLookSkins, 1, kTraceBoxes | kTraceSolids, false},
        {kLookNone, 1, 0xFFFFFFFF, false},
        {kLookSprite, 1, 0xFFFFFFFF, false},
        {kLookSolid, 1, kTraceSkins | kTraceBoxes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.look) + " " + std::to_string(c.flags));
        a->mRender.value = c.look;
        a->mCollideActors.value = c.collide;
        TraceResult result;
        a->RayTest(start, end, c.flags, result, 0);
        EXPECT_EQ(result.IsHit(), c.hit);
        if (c.hit) {
            EXPECT_EQ(result.hitEntity, a);
            // From -50 to the near side of the box at -10 is 40, and 40 squared is 1600.
            EXPECT_NEAR(result.distance, 1600.0f, 1e-2f) << "squared, from the start to the box";
        }
    }
}

// The valid indices are 0 to 3, so 4 is the first one refused.
TEST_F(ActorContactsTest, SetSkinBeyondTheFourSkinsIsFatal) {
    actor* a = Body(0, 50);
    EXPECT_EQ(FatalTextOf([&] { a->SetSkin(4, "figure"); }), "Server entity '': Invalid skin index 4");
}

// A skin index of 0 stands for no skin, and the link is ignored until an index is set.
TEST_F(ActorContactsTest, LinkingASkinWithoutAnIndexChangesNothing) {
    actor* a = Body(0, 50);
    a->LinkSkin(1, 1);
    EXPECT_EQ(a->mSkinLinks[1].value, 0);
    a->mSkinIndex[1].value = 3;
    a->LinkSkin(1, 1);
    EXPECT_EQ(a->mSkinLinks[1].value, 1);
}

TEST_F(ActorContactsTest, RenderObjectsAreTheBoundShapesWithinTheCapacityAndNothingWhileHidden) {
    actor* a = Body(0, 50);
    a->mShowBounds.value = 1;
    GRenderable* out[8] = {};
    EXPECT_EQ(a->GetRenderObjects(out, 8), 3);
    // Three shapes are there, but the count stops at the capacity passed in, so the array is not
    // overrun.
    EXPECT_EQ(a->GetRenderObjects(out, 2), 2);
    a->mVisible.value = 0;
    EXPECT_EQ(a->GetRenderObjects(out, 8), 0);
}

TEST_F(ActorContactsTest, AReceivedSpriteIndexBeyondTheTableShowsNothing) {
    actor* a = Body(0, 50);
    a->mRender.value = kLookSprite;
    // Written straight into the variable, as a received value would be, so no setter can refuse it
    // first.
    a->mSpriteIndex.value = 60000;
    // The look is rebuilt from the index here, which must leave nothing to draw.
    a->UpdateRenderObject(0.04f);
    GRenderable* out[4] = {};
    EXPECT_EQ(a->GetRenderObjects(out, 4), 0);
}
