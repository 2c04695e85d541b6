// Ray queries through the plane tree of a compiled building.
#include <cmath>

#include "WorldTestSupport.h"
#include "engine/math/Intersect.h"

namespace {

constexpr uint32_t kWalls = 0x80; // the test building's walls: solid, and a wall to the grid

class RayCastTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
        world = scene.World();
        ASSERT_NE(world, nullptr);
    }
    GSolidHit Cast(const GVector& a, const GVector& b, uint32_t mask = kWalls) {
        GSolidHit hit;
        world->RayCast(hit, a, b, 1e8f, mask);
        return hit;
    }

    SceneFileContents scene;
    GWSolid* world = nullptr;
};

TEST_F(RayCastTest, HitsTheWallInFrontWithItsNormalTowardTheStart) {
    const GSolidHit hit = Cast({128, 64, 128}, {128, 64, -100});
    ASSERT_TRUE(hit.IsHit());
    EXPECT_EQ(hit.startSolid, 0u);
    EXPECT_NEAR(hit.point.z, 0.0f, 0.02f);
    EXPECT_NEAR(hit.distanceSquared, 128.0f * 128.0f, 5.0f);
    EXPECT_EQ(hit.contents, kWalls);
    // The tree's plane there faces +z, away from the solid; the start lies in front of it.
    EXPECT_FLOAT_EQ(hit.normal.z, 1.0f);
}

TEST_F(RayCastTest, NormalFacesTheStartOnEitherSideOfThePlane) {
    // From inside the east room westwards onto the east face of the wall between the rooms.
    const GSolidHit hit = Cast({400, 110, 128}, {100, 110, 128});
    ASSERT_TRUE(hit.IsHit());
    EXPECT_NEAR(hit.point.x, 272.0f, 0.02f);
    EXPECT_FLOAT_EQ(hit.normal.x, 1.0f);
    const GSolidHit back = Cast({128, 110, 128}, {400, 110, 128});
    ASSERT_TRUE(back.IsHit());
    EXPECT_NEAR(back.point.x, 256.0f, 0.02f);
    EXPECT_FLOAT_EQ(back.normal.x, -1.0f);
}

TEST_F(RayCastTest, StartInsideSolidReportsStartSolidAtDistanceZero) {
    const GSolidHit hit = Cast({264, 110, 128}, {400, 110, 128});
    ASSERT_TRUE(hit.IsHit());
    EXPECT_EQ(hit.startSolid, 1u);
    EXPECT_EQ(hit.distanceSquared, 0.0f);
    EXPECT_FLOAT_EQ(hit.point.x, 264.0f);
    EXPECT_EQ(hit.normal.x, 0.0f);
    EXPECT_EQ(hit.normal.y, 0.0f);
    EXPECT_EQ(hit.normal.z, 0.0f);
}

TEST_F(RayCastTest, MaskWithoutTheLeafsBitsNeverHits) {
    for (uint32_t mask : {0u, 0x01u, 0x100u, 0x77u}) {
        const GSolidHit hit = Cast({128, 64, 128}, {128, 64, -100}, mask);
        EXPECT_FALSE(hit.IsHit()) << mask;
        EXPECT_EQ(hit.contents, mask) << "the miss carries the mask";
    }
    EXPECT_TRUE(Cast({128, 64, 128}, {128, 64, -100}, 0x80).IsHit());
}

TEST_F(RayCastTest, OpenLeavesAreNeverHit) {
    // Through the doorway from room to room: nothing but open space on the way.
    EXPECT_FALSE(Cast({128, 48, 128}, {400, 48, 128}).IsHit());
}

TEST_F(RayCastTest, SegmentAlongASplitPlaneFindsTheNearerHit) {
    bool floorSplits = false;
    for (uint32_t i = 0; i < world->nodeCount; ++i) {
        const GBspNode& node = world->nodes[i];
        if (!node.IsLeaf() && world->planes[node.plane].normal.y == 1.0f && world->planes[node.plane].d == 0.0f)
            floorSplits = true;
    }
    ASSERT_TRUE(floorSplits);
    // The floor's plane (y = 0) splits the tree: a segment lying in it walks both sides whole,
    // and the nearer solid (the floor below, at the start) wins over the far wall.
    const GSolidHit along = Cast({128, 0, 128}, {128, 0, -100});
    ASSERT_TRUE(along.IsHit());
    EXPECT_NEAR(along.distanceSquared, 0.0f, 1e-3f);
    // Just above the band the floor is not seen; the wall ahead is.
    const GSolidHit above = Cast({128, 0.02f, 128}, {128, 0.02f, -100});
    ASSERT_TRUE(above.IsHit());
    EXPECT_NEAR(above.point.z, 0.0f, 0.02f);
}

TEST_F(RayCastTest, PointJustBehindASplitPlaneCountsAsInFront) {
    // 0.005 below the floor is still the room; 0.02 below is the solid under it.
    EXPECT_NE(world->FindCellAt({128, -0.005f, 128}), nullptr);
    EXPECT_EQ(world->FindCellAt({128, -0.02f, 128}), nullptr);
}

// The tree and the faces tell the same story: for rays from inside a room the
// first face crossed lies where the tree says the solid begins.
TEST_F(RayCastTest, AgreesWithTheFacesOnRaysFromInsideTheRooms) {
    int compared = 0;
    for (int i = 0; i < 200; ++i) {
        const float a = 0.1f + static_cast<float>(i) * 0.37f;
        const float b = static_cast<float>(i % 17) * 0.19f - 1.5f;
        const GVector start{64.0f + static_cast<float>(i % 5) * 30.0f, 20.0f + static_cast<float>(i % 7) * 12.0f,
                            40.0f + static_cast<float>(i % 11) * 16.0f};
        const GVector end{start.x + 1000 * std::cos(a) * std::cos(b), start.y + 1000 * std::sin(b),
                          start.z + 1000 * std::sin(a) * std::cos(b)};
        const GSolidHit hit = Cast(start, end);
        float best = 1e8f;
        GVector corners[kMaxFaceCorners];
        for (uint32_t f = 0; f < world->faceCount; ++f) {
            const int n = world->FaceCorners(f, corners);
            GVector crossing;
            if (SegmentPolygonIntersect(start, end, corners, n, world->FacePlane(f), crossing)) {
                GVector d;
                best = std::fmin(best, crossing.Subtract(start, d).LengthSquared());
            }
        }
        ASSERT_TRUE(hit.IsHit()) << i;
        ASSERT_LT(best, 1e8f) << i;
        EXPECT_NEAR(std::sqrt(hit.distanceSquared), std::sqrt(best), 0.05f) << i;
        ++compared;
    }
    EXPECT_EQ(compared, 200);
}

TEST_F(RayCastTest, ShadowRaysStopAtBlockingLeavesUnlessTheyLetShadowsThrough) {
    const GVector a{128, 64, 128}, b{400, 64, 20};
    EXPECT_EQ(world->IsSegmentShadowed(a, b, world->root, 0xFFFFFFFF), 1);
    EXPECT_EQ(world->IsSegmentShadowed({128, 48, 128}, {400, 48, 128}, world->root, 0xFFFFFFFF), 0);
    // Every solid leaf of this building has group 0: ignoring group 0 passes them all.
    EXPECT_EQ(world->IsSegmentShadowed(a, b, world->root, 0), 0);
    for (uint32_t i = 0; i < world->nodeCount; ++i)
        if (world->nodes[i].IsLeaf() && world->nodes[i].contents) world->nodes[i].contents |= kContentPassesShadows;
    EXPECT_EQ(world->IsSegmentShadowed(a, b, world->root, 0xFFFFFFFF), 0);
}

} // namespace
