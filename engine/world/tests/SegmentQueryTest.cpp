// Shadow rays through the plane tree: chosen segments with known answers, and
// sweeps of many segments (many of them on or near the tree's planes) that the
// walk must answer as the plain recursive rule does.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "tools/scenec/GridBuilding.h"

namespace {

constexpr uint32_t kNoGroup = 0xFFFFFFFF;
constexpr float kBand = 0.01f;

// The rule written as plainly as it can be: the walk under test must agree with it on every segment.
int PlainShadowed(const GSolid& solid, const GVector& a, const GVector& b, uint32_t index, uint32_t ignoredGroup) {
    if (index >= solid.nodes.Size()) return 0;
    const GBspNode& node = solid.nodes[index];
    if (node.IsLeaf()) {
        if (!(node.contents & kContentBlocksShadows)) return 0;
        if (ignoredGroup != kNoGroup && ignoredGroup == node.group) return 0;
        return (node.contents & kContentPassesShadows) ? 0 : 1;
    }
    if (node.plane >= solid.planes.Size()) return 0;
    const GPlane& plane = solid.planes[node.plane];
    const float d1 = plane.Distance(a), d2 = plane.Distance(b);
    if (d1 >= -kBand && d2 >= -kBand) return PlainShadowed(solid, a, b, node.front, ignoredGroup);
    if (d1 < kBand && d2 < kBand) return PlainShadowed(solid, a, b, node.back, ignoredGroup);
    const float t = d1 / (d1 - d2);
    const GVector m{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    const bool frontFirst = d1 >= d2;
    if (PlainShadowed(solid, a, m, frontFirst ? node.front : node.back, ignoredGroup)) return 1;
    return PlainShadowed(solid, m, b, frontFirst ? node.back : node.front, ignoredGroup);
}

// Deterministic points in and around a box, a share of them moved onto a plane of the tree or just off it.
class SegmentMaker {
public:
    SegmentMaker(const GSolid& solid, GVector min, GVector max) : solid_(solid), min_(min), max_(max) {}

    GVector Point() {
        GVector p{Between(min_.x, max_.x), Between(min_.y, max_.y), Between(min_.z, max_.z)};
        if (Next() % 2 == 0) return p;
        // Offsets that sit on, inside and just outside the plane band.
        static const float kOffsets[] = {0.0f, 0.005f, -0.005f, 0.01f, -0.01f, 0.0101f, -0.0101f, 0.02f, -0.02f};
        const GBspNode& node = solid_.nodes[Next() % solid_.nodes.Size()];
        if (node.IsLeaf()) return p;
        const GPlane& plane = solid_.planes[node.plane];
        const float offset = kOffsets[Next() % std::size(kOffsets)];
        // On a plane along an axis the distance can be set exactly, thresholds included.
        const GVector& n = plane.normal;
        if (n.y == 0 && n.z == 0 && std::fabs(n.x) == 1) return {(offset - plane.d) * n.x, p.y, p.z};
        if (n.x == 0 && n.z == 0 && std::fabs(n.y) == 1) return {p.x, (offset - plane.d) * n.y, p.z};
        if (n.x == 0 && n.y == 0 && std::fabs(n.z) == 1) return {p.x, p.y, (offset - plane.d) * n.z};
        const float shift = offset - plane.Distance(p);
        return {p.x + shift * n.x, p.y + shift * n.y, p.z + shift * n.z};
    }

private:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    float Between(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 10007) / 10006.0f; }

    const GSolid& solid_;
    GVector min_, max_;
    uint32_t state_ = 12345;
};

class SegmentQueryTest : public WorldTest {
protected:
    void LoadBuilding(const std::string& source) {
        ASSERT_TRUE(Load(Compile(source), scene));
        world = scene.World();
        ASSERT_NE(world, nullptr);
    }
    int Shadowed(const GVector& a, const GVector& b, uint32_t group = kNoGroup) const {
        return world->IsSegmentShadowed(a, b, world->root, group);
    }
    // Compares the walk with the plain rule on many segments from the root and from inner nodes;
    // returns how many were shadowed so a caller can see both answers were exercised.
    int ExpectSameAsPlainRule(GVector min, GVector max, int count, uint32_t group) {
        SegmentMaker maker(*world, min, max);
        int shadowed = 0;
        for (int i = 0; i < count; ++i) {
            const GVector a = maker.Point(), b = maker.Point();
            const uint32_t start = i % 8 ? world->root : static_cast<uint32_t>(i / 8) % world->nodes.Size();
            const int expected = PlainShadowed(*world, a, b, start, group);
            EXPECT_EQ(world->IsSegmentShadowed(a, b, start, group), expected)
                << "segment " << i << " (" << a.x << ' ' << a.y << ' ' << a.z << ") to (" << b.x << ' ' << b.y << ' '
                << b.z << ") from node " << start;
            shadowed += expected;
        }
        return shadowed;
    }

    SceneFileContents scene;
    GWSolid* world = nullptr;
};

struct SegmentCase {
    const char* what;
    GVector a, b;
    int shadowed;
};

// West room x 0..256, east room x 272..528, the wall between them x 256..272, its doorway z 96..160 up to y 96.
const SegmentCase kTwoRoomCases[] = {
    {"inside one room", {40, 60, 40}, {200, 100, 220}, 0},
    {"through the doorway", {128, 48, 128}, {400, 48, 128}, 0},
    {"through the wall between the rooms", {128, 110, 128}, {400, 110, 128}, 1},
    {"through the wall beside the doorway", {128, 64, 40}, {400, 64, 40}, 1},
    {"starting inside the wall", {264, 110, 128}, {200, 110, 128}, 1},
    {"ending inside the wall", {128, 110, 128}, {264, 110, 128}, 1},
    {"from a floor texel up to a lamp", {100, 0, 100}, {128, 100, 128}, 0},
    {"lying in the floor plane", {20, 0, 20}, {230, 0, 230}, 0},
    {"just below the floor inside the band", {20, -0.005f, 20}, {230, -0.005f, 230}, 0},
    {"at the edge of the band below the floor", {20, -0.01f, 20}, {230, -0.01f, 230}, 0},
    {"just below the floor beyond the band", {20, -0.02f, 20}, {230, -0.02f, 230}, 1},
    {"from the edge of the band above the floor down into it", {20, 0.01f, 20}, {230, -0.02f, 230}, 1},
    {"ending just inside the wall's band", {128, 110, 128}, {256.005f, 110, 128}, 0},
    {"ending just beyond the wall's band", {128, 110, 128}, {256.02f, 110, 128}, 1},
    {"zero length in the room", {128, 64, 128}, {128, 64, 128}, 0},
    {"zero length in the wall", {264, 64, 40}, {264, 64, 40}, 1},
    {"outside the building", {-50, 64, 128}, {-20, 64, 128}, 1},
};

TEST_F(SegmentQueryTest, ChosenSegmentsInTwoRooms) {
    LoadBuilding(kTwoRooms);
    for (const SegmentCase& c : kTwoRoomCases) {
        EXPECT_EQ(Shadowed(c.a, c.b), c.shadowed) << c.what;
        EXPECT_EQ(Shadowed(c.b, c.a), c.shadowed) << c.what << ", reversed";
    }
}

TEST_F(SegmentQueryTest, IgnoredGroupAndPassingLeavesLetTheRayThrough) {
    LoadBuilding(kTwoRooms);
    const GVector a{128, 110, 128}, b{400, 110, 128};
    for (uint32_t i = 0; i < world->nodeCount; ++i)
        if (world->nodes[i].IsLeaf() && (world->nodes[i].contents & kContentBlocksShadows)) world->nodes[i].group = 7;
    EXPECT_EQ(Shadowed(a, b, 7), 0) << "every blocking leaf is in the ignored group";
    EXPECT_EQ(Shadowed(a, b, 6), 1) << "another group is ignored";
    EXPECT_EQ(Shadowed(a, b, 0x10007), 1) << "the whole group value is compared, not its low bits";
    for (uint32_t i = 0; i < world->nodeCount; ++i)
        if (world->nodes[i].IsLeaf() && world->nodes[i].contents) world->nodes[i].contents |= kContentPassesShadows;
    EXPECT_EQ(Shadowed(a, b), 0);
}

TEST_F(SegmentQueryTest, NodesOutsideTheTreeOrLoopingShadowNothing) {
    LoadBuilding(kTwoRooms);
    const GVector a{264, 110, 128}, b{264, 110, 129};
    EXPECT_EQ(world->IsSegmentShadowed(a, b, world->nodeCount, kNoGroup), 0);
    EXPECT_EQ(world->IsSegmentShadowed(a, b, 0xFFFF, kNoGroup), 0);
    // A node edited to lead back to itself on both sides: the walk gives up instead of spinning.
    uint32_t inner = 0;
    while (world->nodes[inner].IsLeaf())
        ++inner;
    world->nodes[inner].front = world->nodes[inner].back = static_cast<uint16_t>(inner);
    EXPECT_EQ(world->IsSegmentShadowed(a, b, inner, kNoGroup), 0);
    EXPECT_EQ(world->IsSegmentShadowed({0, 0, 0}, {500, 100, 250}, inner, kNoGroup), 0);
}

TEST_F(SegmentQueryTest, TwoRoomsAgreeWithThePlainRule) {
    LoadBuilding(kTwoRooms);
    // Leaves of three groups, so that ignoring one lets some rays through and not others.
    for (uint32_t i = 0; i < world->nodeCount; ++i)
        if (world->nodes[i].IsLeaf()) world->nodes[i].group = static_cast<uint16_t>(i % 3);
    for (uint32_t group : {kNoGroup, 1u}) {
        const int shadowed = ExpectSameAsPlainRule({-20, -20, -20}, {548, 148, 276}, 20000, group);
        EXPECT_GT(shadowed, 1000) << group;
        EXPECT_LT(shadowed, 19000) << group;
    }
}

TEST_F(SegmentQueryTest, GridBuildingAgreesWithThePlainRule) {
    LoadBuilding(scenec::GridBuildingSource(3, 3));
    GVector min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    for (uint32_t v = 0; v < world->vertexCount; ++v) {
        const GVector& p = world->vertices[v];
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    const int shadowed = ExpectSameAsPlainRule(min, max, 20000, kNoGroup);
    EXPECT_GT(shadowed, 1000);
    EXPECT_LT(shadowed, 19000);
}

} // namespace
