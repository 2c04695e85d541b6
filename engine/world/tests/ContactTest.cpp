// Sphere and upright-box contact with the faces of a collision tree.
#include <cmath>

#include "FaceSoup.h"
#include "WorldTestSupport.h"

namespace {

// A face through the origin whose normal is (0, sin t, cos t): t = 0 a wall facing +z, t = 90° a floor.
FaceSoup& Tilted(FaceSoup& soup, float normalY, uint16_t flags = 0) {
    // The cosine follows from the sine and is never negative, so the face leans towards +z or lies
    // level. normalY must stay within -1 to 1, or the root is NaN.
    const float s = normalY, c = std::sqrt(1 - s * s);
    // Half edges of a 100 x 100 square centred on the origin. For normalY 1, t is (0, 0, -50) and
    // the first three corners (-50, 0, 50), (50, 0, 50), (50, 0, -50) give +y as normal; for -1, t
    // flips and the face is a ceiling.
    const GVector x{50, 0, 0}, t{0, 50 * c, -50 * s};
    return soup.Face({{-x.x - t.x, -t.y, -t.z}, {x.x - t.x, -t.y, -t.z}, {x.x + t.x, t.y, t.z}, {-x.x + t.x, t.y, t.z}},
                     flags);
}

// Sphere and Box build a new solid for each query and call the node's test directly, without going
// through SphereTest or BoxTest.
class ContactTest : public WorldTest {
protected:
    int Sphere(const FaceSoup& soup, const GVector& centre, float radius, float& distance, GVector& point) {
        GSolid solid("solid", nullptr);
        GCollisionNode node;
        soup.Build(solid, node);
        const GVector lo{centre.x - radius, centre.y - radius, centre.z - radius};
        const GVector hi{centre.x + radius, centre.y + radius, centre.z + radius};
        return solid.SphereTestNode(node, lo, hi, centre, radius, distance, point);
    }
    // half is the reach in x and z alike; above and below count from the centre, so the box may be
    // uneven in height.
    int Box(const FaceSoup& soup, const GVector& centre, float half, float above, float below, float& distance) {
        GSolid solid("solid", nullptr);
        GCollisionNode node;
        soup.Build(solid, node);
        const GVector lo{centre.x - half, centre.y - below, centre.z - half};
        const GVector hi{centre.x + half, centre.y + above, centre.z + half};
        GVector point;
        return solid.BoxTestNode(node, lo, hi, centre, half, above, below, distance, point);
    }
};

// Distances are squared: a height of 0.5 gives 0.25 and 0.999 gives 0.998. A miss reports 1e8.
TEST_F(ContactTest, SphereAgainstAFloorByTheCentresHeight) {
    FaceSoup floor;
    Tilted(floor, 1.0f);
    struct Case {
        float y;
        int contact;
        float distance;
    } cases[] = {
        {0.5f, 1, 0.25f},    // in reach, straight above
        {-0.005f, 1, 0.0f},  // just behind the face still touches it, at distance 0
        {-0.01f, 0, 1e8f},   // the threshold itself is behind
        {1.0f, 0, 1e8f},     // exactly touching is no contact
        {0.999f, 1, 0.998f}, // just inside the radius
    };
    for (const Case& c : cases) {
        // Starts at 0, so the 1e8 expected of a miss must have been written by the call.
        float distance = 0;
        GVector point{9, 9, 9};
        EXPECT_EQ(Sphere(floor, {0, c.y, 0}, 1.0f, distance, point), c.contact) << c.y;
        EXPECT_NEAR(distance, c.distance, 1e-3f) << c.y;
        if (c.contact) {
            EXPECT_NEAR(point.y, 0.0f, 1e-4f) << c.y;
        }
    }
}

TEST_F(ContactTest, SphereBesideAFaceTouchesItsNearestEdge) {
    FaceSoup floor;
    Tilted(floor, 1.0f);
    float distance = 0;
    GVector point;
    // The face ends at x = 50, so its nearest point is 1 aside and 0.5 below: 1 + 0.25 = 1.25,
    // under the squared radius of 4. From x = 53 it is 9.25.
    ASSERT_EQ(Sphere(floor, {51, 0.5f, 0}, 2.0f, distance, point), 1);
    EXPECT_NEAR(distance, 1.25f, 1e-3f);
    EXPECT_NEAR(point.x, 50.0f, 1e-3f);
    EXPECT_EQ(Sphere(floor, {53, 0.5f, 0}, 2.0f, distance, point), 0) << "the edge is out of reach";
}

TEST_F(ContactTest, NearestOfSeveralFacesWins) {
    FaceSoup room;
    Tilted(room, 1.0f);                                                              // floor at y = 0
    room.Face({{-50, -50, 0.5f}, {50, -50, 0.5f}, {50, 50, 0.5f}, {-50, 50, 0.5f}}); // wall at z = 0.5
    float distance = 0;
    GVector point;
    // The floor is listed first and also in reach, at 0.64 squared, so taking the first contact
    // found would fail here.
    ASSERT_EQ(Sphere(room, {0, 0.8f, 1.0f}, 1.0f, distance, point), 1);
    EXPECT_NEAR(distance, 0.25f, 1e-3f) << "the wall, 0.5 away, beats the floor at 0.8";
    EXPECT_NEAR(point.z, 0.5f, 1e-3f);
}

// The limit lies between 0.70 and 0.72, around sin 45° = 0.707, whichever way the face leans.
TEST_F(ContactTest, BoxTestsWallsUpTo45DegreesAndNeverFloors) {
    struct Case {
        float normalY;
        int contact;
    } cases[] = {{0.0f, 1}, {0.70f, 1}, {-0.70f, 1}, {0.72f, 0}, {-0.72f, 0}, {1.0f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        FaceSoup soup;
        Tilted(soup, c.normalY);
        const float s = c.normalY, k = std::sqrt(1 - s * s);
        float distance = 0;
        // The centre is 3 units out along the normal, thus on the front side: (0, 2.1, 2.14) for a
        // normalY of 0.70.
        EXPECT_EQ(Box(soup, {0, 3 * s, 3 * k}, 4.0f, 1.0f, 1.0f, distance), c.contact) << c.normalY;
    }
}

TEST_F(ContactTest, WallContactIsTheHorizontalDistance) {
    FaceSoup wall;
    Tilted(wall, 0.0f);
    float distance = 0;
    ASSERT_EQ(Box(wall, {0, 0, 3}, 4.0f, 10.0f, 10.0f, distance), 1);
    // 3 squared. The half width of 4 decides whether the wall is in reach but does not shorten the
    // distance.
    EXPECT_NEAR(distance, 9.0f, 1e-3f);
    EXPECT_EQ(Box(wall, {0, 0, 4}, 4.0f, 10.0f, 10.0f, distance), 0) << "touching is no contact";
    EXPECT_EQ(Box(wall, {0, 0, -3}, 4.0f, 10.0f, 10.0f, distance), 0) << "behind the wall";
}

TEST_F(ContactTest, FacesWithoutContactAreSkippedBySphereAndBox) {
    FaceSoup wall;
    Tilted(wall, 0.0f, kFaceNoContact);
    float distance = 0;
    GVector point;
    EXPECT_EQ(Sphere(wall, {0, 0, 0.5f}, 1.0f, distance, point), 0);
    EXPECT_EQ(Box(wall, {0, 0, 3}, 4.0f, 10.0f, 10.0f, distance), 0);
}

// At load a hidden face also loses contact; rays still see the solid through the tree.
TEST_F(ContactTest, HiddenFacesOfAFileSkipContactButNotRays) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    // The world solid's faces follow its 40-byte header; each record is 72 bytes and 4 colours.
    const uint32_t faces = bytes[152 + 24] | bytes[152 + 25] << 8;
    for (uint32_t i = 0; i < faces; ++i)
        bytes[152 + 40 + i * 88 + 40] |= kFaceHidden;
    SceneFileContents scene;
    ASSERT_TRUE(Load(bytes, scene));
    GWSolid* world = scene.World();
    // The bytes were given the hidden flag alone, so this one must come from loading.
    for (uint32_t i = 0; i < world->faceCount; ++i)
        ASSERT_TRUE(world->faces[i].flags & kFaceNoContact);
    float distance = 0;
    GVector point;
    EXPECT_EQ(world->SphereTest({128, 0.5f, 128}, 1.0f, distance, point), 0);
    EXPECT_EQ(world->BoxTest({128, 64, 2}, 4.0f, 10.0f, 10.0f, distance, point), 0);
    GSolidHit hit;
    EXPECT_TRUE(world->RayCast(hit, {128, 64, 128}, {128, -10, 128}, 1e8f, 0x88).IsHit());
}

TEST_F(ContactTest, WorldQueriesFindTheNearestWallOfTheRoom) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
    GWSolid* world = scene.World();
    float distance = 0;
    GVector point;
    ASSERT_EQ(world->SphereTest({128, 64, 3}, 5.0f, distance, point), 1);
    // 3 squared, from the wall at z = 0; the box below stands equally far from it.
    EXPECT_NEAR(distance, 9.0f, 1e-3f);
    EXPECT_NEAR(point.z, 0.0f, 1e-3f);
    ASSERT_EQ(world->BoxTest({128, 40, 3}, 5.0f, 30.0f, 30.0f, distance, point), 1);
    EXPECT_NEAR(distance, 9.0f, 1e-3f);
    EXPECT_EQ(world->SphereTest({128, 64, 128}, 5.0f, distance, point), 0) << "the middle of the room";
    EXPECT_EQ(distance, 1e8f);
}

TEST_F(ContactTest, WorldSphereInsideSolidWithNoFaceInReachIsAtDistanceZero) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
    // Starts at 1 so that the 0 must be written by the call. With no face to touch, the contact
    // point is the sphere's own centre.
    float distance = 1;
    GVector point;
    ASSERT_EQ(scene.World()->SphereTest({264, 110, 20}, 1.0f, distance, point), 1);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_FLOAT_EQ(point.x, 264.0f);
    EXPECT_FLOAT_EQ(point.y, 110.0f);
    EXPECT_EQ(scene.World()->SphereTest({1000, 64, 128}, 1.0f, distance, point), 1) << "the void is solid too";
}

} // namespace
