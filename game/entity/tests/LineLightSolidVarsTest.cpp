/*
 * Checks the network variables that wrap something drawable: line lists, placed solids and lights.
 * The line tests set points, render through a context with a fake rasterizer and count the
 * recorded draws, or read the stored points and bounds directly. The solid and light tests look at
 * the placement arithmetic and at what a variable does while it has nothing attached. Points are
 * taken in pairs throughout, so a line count is half the number of points.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VarRenderSupport.h"
#include "engine/scene/GLight.h"
#include "game/entity/NetVarBBox.h"
#include "game/entity/NetVarLight.h"
#include "game/entity/NetVarLines3D.h"
#include "game/entity/NetVarSolid.h"

namespace {

// All points lie at z = 20 with x from -3 to 3 and y from -2 to 2. The pattern repeats, so any
// count stays within the same small patch in front of the view.
std::vector<GVector> Row(int count) {
    std::vector<GVector> points;
    for (int i = 0; i < count; ++i)
        points.push_back({static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f, 20.0f});
    return points;
}

// Each matching record counts as one line: the comparison adds 1 or 0.
int LinesDrawn(const FakeRasterizer& fake) {
    int n = 0;
    for (const DrawRecord& d : fake.draws)
        n += d.type == kLineList;
    return n;
}

class LineListTest : public VarRenderTest {};

} // namespace

TEST_F(LineListTest, SetLinesKeepsTheFirstHundredPoints) {
    NetVarLines3D var;
    const std::vector<GVector> points = Row(150);
    var.SetLines({0, 0, 0}, points.data(), 150);
    // The last 50 of the 150 points are dropped without an error, and the 100 that remain make the
    // 50 lines counted below.
    ASSERT_EQ(var.Lines().Points().size(), 100u);
    EXPECT_FLOAT_EQ(var.Lines().Points()[99].x, points[99].x);
    FakeRasterizer* fake = UseFake();
    var.Lines().Render(&Context(), nullptr, 0);
    EXPECT_EQ(LinesDrawn(*fake), 50);
}

TEST_F(LineListTest, ADrawSendsAtMost1024Points) {
    Lines3D lines;
    const std::vector<GVector> points = Row(2000);
    lines.SetPoints(points.data(), 2000, {0, 0, 0});
    FakeRasterizer* fake = UseFake();
    lines.Render(&Context(), nullptr, 0);
    // All 2000 points would make 1000 lines; 1024 of them make 512.
    EXPECT_EQ(LinesDrawn(*fake), 512);
}

TEST_F(LineListTest, NothingIsDrawnOutsideTheView) {
    Lines3D lines;
    const std::vector<GVector> points = Row(10);
    // The offset moves the points from z = 20 to z = -80, out of the view.
    lines.SetPoints(points.data(), 10, {0, 0, -100});
    FakeRasterizer* fake = UseFake();
    lines.Render(&Context(), nullptr, 0);
    EXPECT_EQ(LinesDrawn(*fake), 0);
    EXPECT_EQ(lines.drawViewPass, 0u) << "not stamped as drawn";
}

TEST(LineListBounds, ASegmentIsWidenedByOneAndNoPointsStayEmpty) {
    Lines3D lines;
    lines.ComputeBounds();
    // A minimum above the maximum marks bounds that contain nothing.
    EXPECT_GT(lines.boundsMin.x, lines.boundsMax.x);
    const GVector segment[2] = {{0, 0, 0}, {2, 0, 0}};
    // SetPoints brings the bounds up to date itself; ComputeBounds is not called again. The
    // segment runs from 0 to 2 in x and gets -1 to 3, and the flat y and z directions get -1 to 1,
    // so the box always has some thickness.
    lines.SetPoints(segment, 2, {0, 0, 0});
    EXPECT_FLOAT_EQ(lines.boundsMin.x, -1.0f);
    EXPECT_FLOAT_EQ(lines.boundsMin.y, -1.0f);
    EXPECT_FLOAT_EQ(lines.boundsMin.z, -1.0f);
    EXPECT_FLOAT_EQ(lines.boundsMax.x, 3.0f);
    EXPECT_FLOAT_EQ(lines.boundsMax.y, 1.0f);
    EXPECT_FLOAT_EQ(lines.boundsMax.z, 1.0f);
    // The new offset replaces the old one: 0 + 10 - 1 gives 9.
    lines.SetPoints(segment, 2, {10, 0, 0});
    EXPECT_FLOAT_EQ(lines.boundsMin.x, 9.0f) << "the offset counts";
}

TEST(LineListShapes, TheBoxEdgesComeInTheirOrder) {
    NetVarBBox box;
    box.value = {{0, 0, 0}, {1, 2, 3}};
    NetVarLines3D var;
    var.SetBox({0, 0, 0}, box);
    const auto& p = var.Lines().Points();
    ASSERT_EQ(p.size(), 24u);
    // Corner numbers of the 12 edges, then the corners themselves.
    const int edges[24] = {0, 3, 3, 2, 2, 1, 1, 0, 4, 7, 7, 6, 6, 5, 5, 4, 4, 2, 5, 3, 7, 1, 6, 0};
    const GVector corners[8] = {{1, 2, 3}, {1, 2, 0}, {0, 2, 0}, {0, 2, 3}, {0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 0}};
    for (int i = 0; i < 24; ++i) {
        const GVector& c = corners[edges[i]];
        EXPECT_TRUE(p[i].x == c.x && p[i].y == c.y && p[i].z == c.z) << "point " << i;
    }
}

TEST(LineListShapes, TheCircleIsSixteenChordsRoundTheCentre) {
    NetVarLines3D var;
    var.SetCircle({5, 1, 0}, 2.0f);
    const auto& p = var.Lines().Points();
    // Sixteen chords with two ends each. The points are relative to the centre, which is kept
    // apart as the offset, so p[0] has z = 2 whatever the centre is.
    ASSERT_EQ(p.size(), 32u);
    EXPECT_NEAR(p[0].z, 2.0f, 1e-6f);
    EXPECT_NEAR(p[31].z, 2.0f, 1e-5f) << "closed";
    // Point 8 starts the fifth chord, after four chords of 22.5 degrees each.
    EXPECT_NEAR(p[8].x, 2.0f, 1e-5f) << "a quarter turn on";
    // An odd index is the end of a chord and the next even one the start of its neighbour. The two
    // must be exactly equal, or the circle would show gaps.
    for (int i = 1; i + 1 < 32; i += 2)
        EXPECT_TRUE(p[i].x == p[i + 1].x && p[i].z == p[i + 1].z) << "chords join at " << i;
    EXPECT_FLOAT_EQ(var.Lines().Offset().x, 5.0f);
}

TEST(SolidPlacement, ATinyAngleOnlyTranslates) {
    const GVector position{10, 0, 5}, pivot{1, 0, 0}, axis{0, 1, 0}, origin{2, 0, 1};
    const GTransform small = NetVarSolid::Placement(position, pivot, axis, 0.00005f, origin);
    // The move is position minus origin: (10 - 2, 0, 5 - 1) = (8, 0, 4). The rotation part must be
    // exactly the identity, so the tiny angle is ignored and not merely rounded.
    const GTransform expected = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {8, 0, 4}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(small.m[r][c], expected.m[r][c]) << r << "," << c;
    const GTransform turned = NetVarSolid::Placement(position, pivot, axis, 1.5707964f, origin);
    GVector p;
    turned.TransformPoint(p, pivot);
    EXPECT_NEAR(p.x, 9.0f, 1e-5f) << "the pivot stays put before the move";
    // This point lies one unit from the pivot along x. The quarter turn about y carries it to z =
    // -1, and the move of 4 brings it to 3.
    turned.TransformPoint(p, {2, 0, 0});
    EXPECT_NEAR(p.z, 3.0f, 1e-5f) << "turned about the pivot";
}

TEST(SolidVar, WithoutASolidItHoldsItsHandleAndDoesNothing) {
    NetVarSolid var;
    // The handle is kept and printed as text even though no solid stands behind it.
    var.SetHandle(3);
    EXPECT_EQ(var.Solid(), nullptr);
    GRenderable* out = nullptr;
    EXPECT_EQ(var.GetSolid(&out, 1), 0);
    char text[16];
    var.ToText(text, sizeof text);
    EXPECT_STREQ(text, "3");
}

TEST(LightVar, ASceneLightIsNeitherChangedNorDeleted) {
    GLight* scene = new GLight(nullptr);
    scene->origin = {1, 2, 3};
    scene->type = GLight::kSpot;
    scene->aim = {0, -1, 0};
    {
        // The inner block ends the variable's life before the light is looked at again, so its
        // destructor is part of the test.
        NetVarLight var;
        var.AttachLight(scene);
        // With a scene light attached, Set has no effect: the getters below still return the
        // light's own origin and aim.
        var.Set({9, 9, 9}, {1, 1, 1}, 50.0f, {0, 0, 1});
        GVector origin, aim;
        var.GetOrigin(origin);
        EXPECT_FLOAT_EQ(origin.x, 1.0f);
        var.GetSpotVector(aim);
        EXPECT_FLOAT_EQ(aim.y, -1.0f);
        EXPECT_TRUE(var.IsSpot());
        // Unlike Set, this does reach the scene light: bit 2 is the 4 expected in its flags.
        var.SetFlagBit2();
    }
    EXPECT_EQ(scene->flags, 4u) << "still alive, bit 2 set";
    // The variable never took ownership, so the test frees the light.
    delete scene;
}

TEST(LightVar, WithoutALightEverythingIsZero) {
    NetVarLight var;
    // Starting from ones shows that GetColor writes zeros and does not just leave its argument
    // alone.
    GVector v{1, 1, 1};
    var.GetColor(v);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    EXPECT_FALSE(var.IsSpot());
    EXPECT_EQ(var.GetFalloff(), 0.0f);
    var.Set({0, 0, 0}, {1, 1, 1}, 10.0f, {0, 0, 1});
    EXPECT_EQ(var.Light(), nullptr) << "no scene to make it in";
}
