// The 3-D sprite kinds and the sprite variable that owns them, drawn through a
// recording rasteriser: what each kind sends, and when it sends nothing.
#include <cmath>

#include "SpriteVarsSupport.h"
#include "game/entity/NetVarSprite.h"

namespace {

// Quads that reached the rasteriser, drawn at once or deferred.
int Quads(const GRasterizer& r) {
    return r.polysClipped;
}

// Takes the first two vertices as the ends of one horizontal edge; the absolute value makes their
// order irrelevant.
float ScreenWidth(const GScreenVertex* v) {
    return std::fabs(v[1].x - v[0].x);
}

} // namespace

TEST_F(SpriteVarTest, TheShownIndexKeepsItsObject) {
    NetVarSprite var;
    var.SetSprite(Row("glow"));
    ASSERT_NE(var.Object(), nullptr);
    sprite3d* first = var.Object();
    var.SetColor(1.0f, 0.0f, 0.0f);
    var.NextFrame();
    // Setting the index already shown must not rebuild the object, or the colour set above would
    // be lost.
    var.SetSprite(Row("glow"));
    EXPECT_EQ(var.Object(), first);
    // The mask drops the top byte, leaving full red as 0xFF0000.
    EXPECT_EQ(first->colour & 0xFFFFFF, 0xFF0000u);
    var.SetSprite(Row("panel"));
    EXPECT_NE(dynamic_cast<sprite3dXform*>(var.Object()), nullptr) << "a new index makes a new object";
    char text[128];
    var.ToText(text, sizeof text);
    EXPECT_STREQ(text, "Sprite name=panel, sprite index=3, tex name=panel, tex index=0");
}

TEST_F(SpriteVarTest, TheRowTypeChoosesTheKind) {
    SpriteData row;
    row.halfWidth = row.halfHeight = 1.0f;
    const struct {
        int32_t type;
        // Types without a kind of their own, here 42 and -1, fall back to a facing sprite instead
        // of failing.
        int32_t quads; // 0: a facing sprite
    } cases[] = {{kSpriteVolumeC2, 2}, {kSpriteVolumeC3, 3}, {42, 0}, {-1, 0}};
    for (const auto& c : cases) {
        row.type = c.type;
        // The caller owns what MakeSprite3D returns.
        std::unique_ptr<sprite3d> made(MakeSprite3D(&row, 1));
        auto* volume = dynamic_cast<sprite3dVolumeC*>(made.get());
        if (c.quads) {
            ASSERT_NE(volume, nullptr) << c.type;
            EXPECT_EQ(volume->quadCount, c.quads);
        } else {
            EXPECT_NE(dynamic_cast<sprite3dFacing*>(made.get()), nullptr) << c.type;
        }
    }
}

TEST_F(SpriteVarTest, AnUnknownIndexOrNoTableMakesNoObject) {
    // With no table even index 1 has no row, so the calls below must cope with a variable that has
    // no object.
    SetGameTables(nullptr);
    NetVarSprite var;
    var.SetSprite(1);
    EXPECT_EQ(var.Object(), nullptr);
    GRenderable* out = nullptr;
    EXPECT_EQ(var.GetRenderObject(&out, 1), 0);
    EXPECT_EQ(var.NextFrame(), 0);
}

// The frame pass may skip the variable exactly while it has no object to animate.
TEST_F(SpriteVarTest, TheVariableIsFrameIdleExactlyWhileItHasNoObject) {
    NetVarSprite var;
    const int32_t anim = Row("anim"), glow = Row("glow");
    // Without the table no index has a row.
    const struct {
        int32_t index;
        bool table;
        // The third step drops a live object because its row is gone. The fourth repeats the same
        // index with the table back and must get an object, so an unchanged index alone is no
        // reason to skip making one. The fifth repeats it with the object in place.
        bool object;
    } steps[] = {{anim, true, true}, {glow, true, true}, {anim, false, false}, {anim, true, true}, {anim, true, true}};
    EXPECT_TRUE(var.IsFrameIdle(true) && var.IsFrameIdle(false)) << "new";
    for (const auto& step : steps) {
        SetGameTables(step.table ? tables.get() : nullptr);
        var.SetSprite(step.index);
        ASSERT_EQ(var.Object() != nullptr, step.object) << step.index;
        EXPECT_EQ(var.IsFrameIdle(true), !step.object) << step.index;
        EXPECT_EQ(var.IsFrameIdle(false), !step.object) << step.index;
    }
}

TEST_F(SpriteVarTest, TheFrameAnimationRoundsAndLoops) {
    NetVarSprite var;
    var.SetSprite(Row("anim"));
    ASSERT_TRUE(var.IsAnimating());
    // The row gives 0.1 seconds a frame and four frames. Nothing advances here, so the start of
    // the count stays at 0 and the next update sees the full 0.35 seconds, not just its own 0.25.
    app.gameTime = 0.1f;
    var.Update(0.1f, false);
    EXPECT_EQ(var.GetFrame(), 0) << "exactly one frame time is not more than one";
    app.gameTime = 0.35f;
    var.Update(0.25f, false);
    EXPECT_EQ(var.GetFrame(), 4 % 4) << "3.5 frames round to 4, past the end loops to 0";
    // The last advance was at 0.35, so 0.25 seconds have passed: 2.5 frames round to 3, and 0 + 3
    // is frame 3.
    app.gameTime = 0.6f;
    var.Update(0.25f, false);
    EXPECT_EQ(var.GetFrame(), 3);
}

TEST_F(SpriteVarTest, AFacingSpriteShowsOnlyWithinItsCone) {
    NetVarSprite var;
    var.SetSprite(Row("glow"));
    var.SetPosition({0, 0, 20});
    FakeRasterizer* fake = UseFake();
    GRenderContext& context = Context();
    const struct {
        float degrees;
        int quads;
    } cases[] = {{0, 1}, {30, 1}, {60, 0}, {90, 0}};
    for (const auto& c : cases) {
        // At 0 degrees the facing is +z, the same way the viewer looks; at 90 it is +x. With the
        // 0.5 passed below, the sprite still shows at 30 degrees and is gone at 60.
        const float a = c.degrees * kPi / 180.0f;
        // The viewer at the origin looks along +z at the sprite; its facing is turned from that.
        var.SetFacing({std::sin(a), 0, std::cos(a)}, 0.5f, 0.0f);
        // The quad count runs on from case to case, so each case is judged by the difference.
        const int before = Quads(*fake);
        var.Object()->Render(&context, nullptr, 0);
        EXPECT_EQ(Quads(*fake) - before, c.quads) << c.degrees << " degrees";
    }
}

TEST_F(SpriteVarTest, ACoronaOutOfRangeIsHiddenAtOnceAndNearItShrinksToItsFloor) {
    NetVarSprite corona, facing;
    corona.SetSprite(Row("corona"));
    // The row "none" is a plain facing sprite with the same 2 by 2 size as the corona's row, which
    // makes the widths comparable at the end.
    facing.SetSprite(Row("none"));
    auto* c = dynamic_cast<sprite3dCorona*>(corona.Object());
    ASSERT_NE(c, nullptr);
    // Lit by hand, so that the render out of range has both a fade and a visible flag to clear. It
    // must not fade out gradually.
    c->fade = 1.0f;
    c->visible = 1;
    corona.SetPosition({0, 0, 25});
    FakeRasterizer* fake = UseFake();
    c->Render(&Context(), nullptr, 0);
    EXPECT_EQ(c->fade, 0.0f);
    EXPECT_EQ(c->visible, 0);
    EXPECT_EQ(fake->deferredCount, 0);

    // 2 units from an eye that the view puts 20 units back.
    GRenderContext& near = Context(kIdentityTransform, {0, 0, 20});
    corona.SetPosition({0, 0, 22});
    c->Render(&near, nullptr, 0);
    EXPECT_EQ(c->visible, 1) << "traced clear";
    EXPECT_EQ(fake->deferredCount, 0) << "no fade yet";
    // The first near render only found the corona visible. The fade grows in Update, and 0.2
    // seconds are enough to take it from 0 to 1.
    app.gameTime = 1.0f;
    corona.Update(0.2f, false);
    EXPECT_EQ(c->fade, 1.0f);
    c->Render(&near, nullptr, 0);
    ASSERT_EQ(fake->deferredCount, 1);
    // The same row size at scale 0.4 as a plain facing sprite gives the same quad.
    facing.SetPosition({0, 0, 22});
    facing.SetScale(0.4f);
    facing.Object()->Render(&near, nullptr, 0);
    ASSERT_FALSE(fake->draws.empty());
    // The corona is blended and waits in the deferred list, while the plain sprite was drawn at
    // once and is the newest entry in draws.
    EXPECT_NEAR(ScreenWidth(fake->deferred[0].vertices), ScreenWidth(fake->draws.back().vertices.data()), 0.01f);
}

TEST_F(SpriteVarTest, ABlockedCoronaFadesOutInAFractionOfASecond) {
    NetVarSprite corona;
    corona.SetSprite(Row("corona"));
    auto* c = dynamic_cast<sprite3dCorona*>(corona.Object());
    corona.SetPosition({0, 0, 10});
    UseFake();
    GRenderContext& context = Context();
    float t = 0.0f;
    // Render comes before Update because the trace that sets the visible flag runs in Render, and
    // Update then moves the fade towards it.
    const auto frame = [&](float step) {
        t += step;
        app.gameTime = t;
        c->Render(&context, nullptr, 0);
        corona.Update(step, false);
    };
    for (int i = 0; i < 30; ++i)
        frame(0.02f);
    EXPECT_EQ(c->fade, 1.0f) << "stays lit while visible";
    EXPECT_EQ(services.lastFlags, sprite3dCorona::kTraceFlags);
    services.blocked = true;
    // Traces are spaced out in time, so the block is noticed only at the next one. Small steps
    // keep the fade that has already run by then short.
    while (c->visible)
        frame(0.01f);
    // Some light is left after this tenth of a second, and the next 0.05 seconds take it to 0.
    frame(0.1f);
    EXPECT_GT(c->fade, 0.0f);
    frame(0.05f);
    EXPECT_NEAR(c->fade, 0.0f, 1e-5f);
}

TEST_F(SpriteVarTest, ACoronaTracesAtMostEightTimesASecondWhateverTheFrameRate) {
    for (int rate : {60, 240}) {
        NetVarSprite corona;
        corona.SetSprite(Row("corona"));
        corona.SetPosition({0, 0, 10});
        UseFake();
        GRenderContext& context = Context();
        services.traces = 0;
        for (int i = 0; i < rate; ++i) {
            // The frames cover one second from 5.0, the last falling one step short of 6. The
            // lower bound of 7 catches a corona that hardly traces at all, which the upper bound
            // alone would let through.
            app.gameTime = 5.0f + static_cast<float>(i) / static_cast<float>(rate);
            corona.Object()->Render(&context, nullptr, 0);
        }
        EXPECT_LE(services.traces, 8) << rate << " frames a second";
        EXPECT_GE(services.traces, 7) << rate << " frames a second";
    }
}

TEST_F(SpriteVarTest, TextSpritesDrawNothingEmptyAndKeepTheirSurfaceOverCase) {
    UseFont("Baz_12pt_WHITE");
    NetVarSprite var;
    var.SetSprite(Row("label"));
    auto* text = dynamic_cast<sprite3dText*>(var.Object());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->surface, 0u);
    var.SetPosition({0, 0, 20});
    FakeRasterizer* fake = UseFake();
    // The object has its surface from the start, but with no text set it sends no quad.
    text->Render(&Context(), nullptr, 0);
    EXPECT_EQ(Quads(*fake), 0);
    text->SetText("Hello");
    // The text differs from the last one only in case, so the surface is not drawn again and the
    // first spelling stays.
    text->SetText("HELLO");
    EXPECT_EQ(text->rebuilds, 1);
    EXPECT_EQ(text->text, "Hello");
    text->SetText("Bye");
    EXPECT_EQ(text->rebuilds, 2);
    text->Render(&Context(), nullptr, 0);
    EXPECT_EQ(Quads(*fake), 1);
}

TEST_F(SpriteVarTest, PlacedKindsDrawTheirQuadsAndHonourTheirCone) {
    GTransform ahead = kIdentityTransform;
    ahead.Translate(0, 0, 20);
    const struct {
        const char* row;
        float angle;
        // The volume kinds send more quads than their quadCount: 3 for a count of 2, and 5 for a
        // count of 3. The last case shows that a narrow cone does not hide a panel seen head-on.
        int quads;
    } cases[] = {{"vol3", kPi / 2, 5}, {"vol2", kPi / 2, 3}, {"panel", kPi / 2, 1}, {"panel", 0.1f, 1}};
    for (const auto& c : cases) {
        NetVarSprite var;
        var.SetSprite(Row(c.row));
        var.SetTransform(ahead);
        var.SetAngle(c.angle);
        FakeRasterizer* fake = UseFake();
        var.Object()->Render(&Context(), nullptr, 0);
        EXPECT_EQ(Quads(*fake), c.quads) << c.row << " at " << c.angle;
    }
    // Seen edge-on, a quad with a narrow cone is not drawn.
    NetVarSprite edge;
    edge.SetSprite(Row("panel"));
    // A quarter turn about y puts the panel's plane along the line of sight, straight ahead at 20
    // units.
    GTransform side = kIdentityTransform;
    side.RotateY(kPi / 2);
    side.Translate(0, 0, 20);
    edge.SetTransform(side);
    edge.SetAngle(0.1f);
    FakeRasterizer* fake = UseFake();
    edge.Object()->Render(&Context(), nullptr, 0);
    EXPECT_EQ(Quads(*fake), 0);
}

TEST_F(SpriteVarTest, AShadowLiesOnTheSurfaceBelowAndShowsOnlyFromAbove) {
    NetVarSprite var;
    var.SetSprite(Row("shadow"));
    auto* shadow = dynamic_cast<sprite3dShadow*>(var.Object());
    ASSERT_NE(shadow, nullptr);
    const struct {
        bool blocked;
        float height; // of the sprite
        float y;      // of the plane it lies in
        // The eye must be above the plane: one at -10 is seen from above and drawn, one at 5 would
        // be seen from beneath and is not.
        int drawn;    // seen from the eye at height 0
    } cases[] = {{true, 50.0f, -10.0f, 1}, {false, 5.0f, 5.0f, 0}};
    float x = 0.0f;
    for (const auto& c : cases) {
        services.blocked = c.blocked;
        // Each case moves a whole unit in x, so that the shadow traces afresh. With a hit, the
        // services report the end of the trace, 60 below the sprite: 50 - 60 = -10. Without one,
        // the shadow lies at the sprite's own height.
        var.SetPosition({x += 1.0f, c.height, 20});
        EXPECT_EQ(services.lastFlags, sprite3dShadow::kTraceFlags);
        EXPECT_NEAR(shadow->planeNormal.y, 1.0f, 1e-5f);
        for (const GVector& corner : shadow->corners)
            EXPECT_NEAR(corner.y, c.y, 1e-4f);
        FakeRasterizer* fake = UseFake();
        var.Object()->Render(&Context(), nullptr, 0);
        // Both lists are added up, so the check holds whether the shadow is drawn at once or
        // deferred.
        EXPECT_EQ(static_cast<int>(fake->draws.size()) + fake->deferredCount, c.drawn) << c.y;
    }
    const int traces = services.traces;
    var.SetPosition({x + 0.0005f, 5.0f, 20});
    EXPECT_EQ(services.traces, traces) << "a tiny move keeps its place";
}

TEST_F(SpriteVarTest, AMirrorOnlyCoronaShowsOnlyInAMirrorView) {
    NetVarSprite var;
    var.SetSprite(Row("corona"));
    var.SetMirrorOnly(true);
    var.SetPosition({0, 0, 10});
    auto* c = dynamic_cast<sprite3dCorona*>(var.Object());
    // A full fade lets the corona draw in the same render that first finds it visible, without an
    // Update in between.
    c->fade = 1.0f;
    FakeRasterizer* fake = UseFake();
    GRenderContext& main = Context();
    c->Render(&main, nullptr, 0);
    EXPECT_EQ(fake->deferredCount, 0);
    EXPECT_EQ(services.traces, 0) << "a mirror-only corona never traces in the main view";
    GRenderContext& mirror = Context();
    mirror.mirrored = 1;
    c->Render(&mirror, nullptr, 0);
    EXPECT_EQ(c->visible, 1);
    EXPECT_EQ(fake->deferredCount, 1);
    var.SetMirrorOnly(false);
    // The count is still the one from the mirror draw before, so nothing was added.
    c->Render(&mirror, nullptr, 0);
    EXPECT_EQ(fake->deferredCount, 1) << "an ordinary corona stays out of mirrors";
}
