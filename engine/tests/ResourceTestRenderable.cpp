/*
 * Checks the ray test, the starting state and the cell list of the renderable base class with
 * small subclasses. RayTest takes the best squared distance so far by reference and accepts a hit
 * only when it is strictly closer; it then writes the hit point and the new best, and otherwise
 * leaves both alone. Calls that share one best value thus end with the nearest hit.
 */
#include <gtest/gtest.h>

#include "engine/EngineGlobals.h"
#include "engine/GRenderable.h"

namespace {

class Box : public GRenderable {
public:
    Box() : GRenderable("box") {
        boundsMin = {0, 0, 0};
        boundsMax = {10, 10, 10};
    }
    const char* TypeName() const override { return "box"; }
};

class RenderableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineGlobals(); }
    void TearDown() override { ResetEngineGlobals(); }
};

} // namespace

TEST_F(RenderableTest, RayTestKeepsOnlyHitsCloserThanTheBestSoFar) {
    // From x = -5 to the face at x = 0 is a distance of 5, kept as 25, so a best of 24 or 25
    // refuses the hit. A start inside counts as distance 0 at the start point, which even then
    // does not beat a best of 0.
    const struct {
        const char* what;
        GVector start, end;
        float best;
        int result;
        GVector hit;
        float bestAfter;
    } cases[] = {
        {"enters the near face", {-5, 5, 5}, {15, 5, 5}, 1000, 1, {0, 5, 5}, 25},
        {"best distance 0", {-5, 5, 5}, {15, 5, 5}, 0, 0, {}, 0},
        {"start inside", {5, 5, 5}, {50, 5, 5}, 1, 1, {5, 5, 5}, 0},
        {"start inside, best 0", {5, 5, 5}, {50, 5, 5}, 0, 0, {}, 0},
        {"farther than the best", {-5, 5, 5}, {15, 5, 5}, 24, 0, {}, 24},
        {"equal to the best", {-5, 5, 5}, {15, 5, 5}, 25, 0, {}, 25},
        {"passes beside", {-5, 20, 5}, {15, 20, 5}, 1000, 0, {}, 1000},
        {"stops short", {-5, 5, 5}, {-1, 5, 5}, 1000, 0, {}, 1000},
    };
    for (const auto& c : cases) {
        Box box;
        // A point that no case expects as a hit, so any write on a miss shows up.
        const GVector untouched{-7, -7, -7};
        GVector hit = untouched;
        float best = c.best;
        EXPECT_EQ(box.RayTest(c.start, c.end, hit, best), c.result) << c.what;
        EXPECT_FLOAT_EQ(best, c.bestAfter) << c.what;
        const GVector expected = c.result ? c.hit : untouched;
        EXPECT_FLOAT_EQ(hit.x, expected.x) << c.what;
        EXPECT_FLOAT_EQ(hit.y, expected.y) << c.what;
        EXPECT_FLOAT_EQ(hit.z, expected.z) << c.what;
    }
}

TEST_F(RenderableTest, RayTestLoadsTheObjectAndStampsItsUse) {
    Box box;
    gEngineGlobals->frameNumber = 321;
    GVector hit;
    float best = 1e6f;
    box.RayTest({-5, 5, 5}, {15, 5, 5}, hit, best);
    EXPECT_TRUE(box.IsLoaded());
    EXPECT_EQ(box.lastUsedFrame, 321u);
}

TEST_F(RenderableTest, ANewRenderableIsDrawableInEveryClassAndItsEmptyBoxIsNeverHit) {
    class Fresh : public GRenderable {
    public:
        Fresh() : GRenderable("fresh") {}
        const char* TypeName() const override { return "fresh"; }
    } fresh;
    // Compared with the whole mask, so a single missing class bit fails the test.
    EXPECT_EQ(fresh.flags & GRenderable::kClassBits, GRenderable::kClassBits);
    EXPECT_TRUE(fresh.flags & GRenderable::kDrawable);
    GVector hit;
    float best = 1e30f;
    EXPECT_EQ(fresh.RayTest({-1e9f, 0, 0}, {1e9f, 0, 0}, hit, best), 0);
    // The ray starts at the origin, so bounds that were merely zero, a box shrunk to that point,
    // could be hit.
    EXPECT_EQ(fresh.RayTest({0, 0, 0}, {1, 1, 1}, hit, best), 0);
}

TEST_F(RenderableTest, SetCellsReplacesTheListInOrder) {
    // Cells are only ever compared by address here.
    alignas(8) char storage[4][8];
    GCell* cells[4];
    for (int i = 0; i < 4; ++i)
        cells[i] = reinterpret_cast<GCell*>(storage[i]);
    Box box;
    box.SetCells(cells, 3);
    // The second list is the first shifted by one, so entries kept from the first call would show
    // up in the count or the order.
    box.SetCells(cells + 1, 3);
    ASSERT_EQ(box.cells.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box.cells.At(i), cells[i + 1]);
    // A null list with count 0 clears the cells.
    box.SetCells(nullptr, 0);
    EXPECT_EQ(box.cells.Count(), 0);
}
