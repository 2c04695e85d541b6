// The movable solid: placement, and queries through its transform.
#include <cmath>
#include <cstring>

#include "WorldTestSupport.h"

namespace {

// Exercises a door that can be moved: its enlarged bounds, which transforms it accepts, and box,
// ray and sphere queries against it. Queries arrive in world coordinates, are answered against the
// door's unmoved faces, and come back in the world. Distances are squared, both as results and as
// limits.
class MovableSolidTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
        door = static_cast<GDSolid*>(scene.SolidAt(1));
        ASSERT_NE(door, nullptr);
    }
    // A quarter turn about z through the door's centre (264, 48, 128).
    static GTransform QuarterTurn() {
        // The order matters: the centre goes to the origin, the turn happens there, and the centre
        // goes back. Turning first would swing the door away about the world's origin.
        GTransform t = kIdentityTransform;
        t.Translate(-264, -48, -128);
        t.RotateZ(kPi / 2);
        t.Translate(264, 48, 128);
        return t;
    }

    SceneFileContents scene;
    GDSolid* door = nullptr;
};

TEST_F(MovableSolidTest, LocalBoundsAreTheVerticesEnlarged) {
    // Vertices span x 262..266: centre 264, half size 2 -> 2.1, plus one unit.
    EXPECT_NEAR(door->localMin.x, 264 - 2.1f - 1, 1e-4f);
    // The half height 48 grows by a twentieth to 50.4, and one more unit is added.
    EXPECT_NEAR(door->localMax.y, 48 + 50.4f + 1, 1e-3f);
    EXPECT_NEAR(door->centre.z, 128.0f, 1e-4f);
    EXPECT_EQ(door->collision.faceCount, door->faceCount);
}

TEST_F(MovableSolidTest, TransformWithinToleranceChangesNothing) {
    GTransform near = kIdentityTransform;
    for (auto& row : near.m)
        for (float& v : row)
            v += 0.0009f;
    const GVector before = door->boundsMax;
    door->SetTransform(near);
    EXPECT_TRUE(door->transform.IsIdentity());
    EXPECT_EQ(std::memcmp(&before, &door->boundsMax, sizeof before), 0);
    // The refused transform left the door at identity, so this entry is now 0.0009 + 0.0011 =
    // 0.002 away, past the tolerance. It is the shift along y.
    near.m[3][1] += 0.0011f;
    door->SetTransform(near);
    EXPECT_FALSE(door->transform.IsIdentity());
    EXPECT_GT(door->boundsMax.y, before.y);
}

TEST_F(MovableSolidTest, SingularTransformIsRefused) {
    GTransform flat = kIdentityTransform;
    // Flattens y, so the transform has no inverse and queries could not be taken into the door's
    // frame.
    flat.m[1][1] = 0;
    door->SetTransform(flat);
    EXPECT_TRUE(door->transform.IsIdentity());
}

TEST_F(MovableSolidTest, RotatedSolidStandsBoxesOnItsOwnY) {
    door->SetTransform(QuarterTurn());
    // 3 units off the door's big face (local x 262), at local mid height.
    GVector query;
    QuarterTurn().TransformPoint(query, {259, 48, 128});
    float distance = 0;
    GVector point;
    ASSERT_EQ(door->BoxTest(query, 4.0f, 10.0f, 10.0f, distance, point), 1);
    // The query point is 3 from the face, and the result is the square.
    EXPECT_NEAR(distance, 9.0f, 1e-2f);
    GVector expected;
    QuarterTurn().TransformPoint(expected, {262, 48, 128});
    EXPECT_NEAR(point.x, expected.x, 1e-2f);
    EXPECT_NEAR(point.y, expected.y, 1e-2f);
}

TEST_F(MovableSolidTest, RayBeyondTheLimitDoesNotHit) {
    const GVector start{100, 48, 128}, end{400, 48, 128};
    GSolidHit hit;
    door->RayCast(hit, start, end, 150.0f * 150.0f, 0x88);
    EXPECT_FALSE(hit.IsHit()) << "the bounds are entered beyond the limit";
    // The enlarged bounds begin at 262 - 1.1 = 260.9, which is 160.9 from the start, and the face
    // is at 162. This limit falls between them.
    door->RayCast(hit, start, end, 161.5f * 161.5f, 0x88);
    EXPECT_FALSE(hit.IsHit()) << "entered within the limit, but the face lies beyond it";
    door->RayCast(hit, start, end, 200.0f * 200.0f, 0x88);
    ASSERT_TRUE(hit.IsHit());
    EXPECT_NEAR(hit.point.x, 262.0f, 0.02f);
    EXPECT_FLOAT_EQ(hit.normal.x, -1.0f);
}

TEST_F(MovableSolidTest, RayHitComesBackInTheWorld) {
    door->SetTransform(QuarterTurn());
    // Turned, the door lies flat across y 46..50 at the doorway; straight down onto it.
    GSolidHit hit;
    door->RayCast(hit, {264, 90, 128}, {264, 0, 128}, 1e8f, 0x88);
    ASSERT_TRUE(hit.IsHit());
    EXPECT_NEAR(hit.point.y, 50.0f, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // From y 90 down to the turned face at y 50 is 40.
    EXPECT_NEAR(std::sqrt(hit.distanceSquared), 40.0f, 0.02f);
}

TEST_F(MovableSolidTest, SphereInsideTheSolidWithNoFaceInReachIsAtItsCentre) {
    float distance = 1;
    GVector point;
    // The nearest face is 2 away and the radius is 1, so no face is touched; being inside still
    // counts as a hit at distance 0.
    ASSERT_EQ(door->SphereTest({264, 48, 128}, 1.0f, distance, point), 1);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_FLOAT_EQ(point.x, 264.0f);
    EXPECT_EQ(door->SphereTest({100, 48, 128}, 1.0f, distance, point), 0) << "far from its bounds";
    ASSERT_EQ(door->SphereTest({259, 48, 128}, 5.0f, distance, point), 1);
    // The centre is 3 in front of the face at x 262, giving 9.
    EXPECT_NEAR(distance, 9.0f, 1e-3f);
}

} // namespace
