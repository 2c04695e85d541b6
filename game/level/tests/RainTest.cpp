// Rain: its drop and splash counts, where drops fall (never under the
// blocker, splashing only on ground near the player's height), the splashes
// running short, the cases in which nothing moves or is drawn, and the level
// entity that asks for it.
#include <functional>
#include <memory>
#include <string>

#include "EffectTestSupport.h"
#include "engine/render/GRenderContext.h"
#include "game/data/SpriteDataTable.h"
#include "game/level/Rain.h"

namespace fxtest {
namespace {

// Drops start 100 above the player, at y 150, and look for ground down to 100 below him, at y -50.
// The heights expected in these tests follow from this 50.
constexpr GVector kPlayer{0, 50, 0};

// A world of columns: the blocker and the floor are functions of the column.
class ColumnWorld : public RainWorld {
public:
    // Only the column of the start point matters. The blocker's number and the end of the trace
    // are ignored, so a test decides by x and z alone.
    bool HitsBlocker(int32_t, const GVector& from, const GVector&) override { return blocked(from); }
    // Ground counts only when it lies between the two ends of the trace. For a trace from y 150 to
    // -50, a floor at 0 is hit and one at -250 is not, and then hit stays unwritten.
    bool HitsWorld(const GVector& from, const GVector& to, GVector& hit) override {
        const float y = floor(from);
        if (y > from.y || y < to.y) return false;
        hit = {from.x, y, from.z};
        return true;
    }
    // The position is written even when there is no player, so the return value alone says whether
    // it may be used.
    bool PlayerPosition(GVector& out) override {
        out = kPlayer;
        return hasPlayer;
    }
    std::function<bool(const GVector&)> blocked = [](const GVector&) { return false; };
    // The default floor is at y 0, within reach of the drops' traces, so a test that leaves it
    // alone gets splashes.
    std::function<float(const GVector&)> floor = [](const GVector&) { return kPlayer.y - 50.0f; };
    bool hasPlayer = true;
};

class RainTest : public EffectWorld {
protected:
    // Replacing the held effect destroys the one from the previous call, so a reference from an
    // earlier Start must not be used after the next. The column world is set once the effect is
    // made and before a frame runs.
    RainEffect& Start(const char* parameters) {
        effect = Make("RainEffect", {0, 0, 0}, {0, 0, 0}, parameters);
        auto& rain = *static_cast<RainEffect*>(effect.get());
        rain.Drops().SetWorld(&columns);
        return rain;
    }
    // The clock moves before the step, and Step receives the absolute game time. The time carries
    // over from one call to the next and from one effect to the next within a test.
    void Frames(RainDrops& drops, int frames) {
        for (int i = 0; i < frames; ++i) {
            app.gameTime += testworld::kFrame;
            drops.Step(app.gameTime);
        }
    }
    // The splash slots are a fixed set with an active flag, so a count of landings has to go
    // through them all.
    int ActiveSplashes(RainDrops& drops) {
        int n = 0;
        for (int32_t i = 0; i < drops.SplashCount(); ++i)
            n += drops.Splash(i).active ? 1 : 0;
        return n;
    }
    std::unique_ptr<Effect> effect;
    ColumnWorld columns;
};

TEST_F(RainTest, CountGivesTheDropsAndHalfAsManySplashes) {
    // A count of zero or below falls back to 100, and a large one is cut to 10000. Splashes are
    // half the drops in whole numbers: 7 drops have 3, and a single drop has none.
    struct Case {
        const char* parameters;
        int32_t drops, splashes;
    } cases[] = {
        {"", 100, 50},           {"count=0", 100, 50},      {"count=7", 7, 3},
        {"count=-4", 100, 50},   {"count=20000", 10000, 5000}, {"count=1", 1, 0},
    };
    for (const Case& c : cases) {
        RainDrops& drops = Start(c.parameters).Drops();
        EXPECT_EQ(drops.DropCount(), c.drops) << c.parameters;
        EXPECT_EQ(drops.SplashCount(), c.splashes) << c.parameters;
    }
}

TEST_F(RainTest, StartReadsColourBlockerAndSplashSprite) {
    // Empty parameters show the defaults: blue at 0.7, blocker 0 and the raindrop sprite. The
    // reference is finished with before the second Start replaces the effect.
    RainDrops& plain = Start("").Drops();
    EXPECT_FLOAT_EQ(plain.Colour().z, 0.7f);
    EXPECT_EQ(plain.Blocker(), 0);
    ASSERT_NE(plain.SplashSprite(), nullptr);
    EXPECT_STREQ(plain.SplashSprite()->name.Text(), "raindrop");
    RainDrops& set = Start("color=1 0 0, blocker=3, splash=water_drop").Drops();
    EXPECT_FLOAT_EQ(set.Colour().x, 1.0f);
    EXPECT_EQ(set.Blocker(), 3);
    EXPECT_STREQ(set.SplashSprite()->name.Text(), "water_drop");
}

TEST_F(RainTest, DropsFallAroundThePlayerInTheirColour) {
    RainDrops& drops = Start("count=200, color=1 0.5 0").Drops();
    Frames(drops, 30);
    for (int32_t i = 0; i < drops.DropCount(); ++i) {
        const RainDrop& d = drops.Drop(i);
        const float dx = d.start.x - kPlayer.x, dz = d.start.z - kPlayer.z;
        // The drops start in a ring 10 to 250 units around the player, measured across the ground
        // only. The small margins here and on the fall time allow for rounding.
        const float r = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(r, 9.9f);
        EXPECT_LE(r, 250.1f);
        EXPECT_FLOAT_EQ(d.start.y, kPlayer.y + 100.0f);
        EXPECT_GE(d.length, 1.0f);
        EXPECT_LE(d.length, 6.0f);
        // A fall takes between 0.1 and 0.5 seconds. The time is chosen per drop, so drops that
        // start together need not land together.
        const float fall = d.endTime - d.startTime;
        EXPECT_GE(fall, 0.099f);
        EXPECT_LE(fall, 0.501f);
        // The packed colour holds the opacity in the top byte, then red, green and blue. Opacity
        // is 140 whatever the colour parameter says, and a full red still gives at least 100.
        EXPECT_EQ(d.colour >> 24, 140u);
        EXPECT_EQ(d.colour & 0xFF, 0u) << "no blue in the colour";
        EXPECT_GE((d.colour >> 16) & 0xFF, 100u);
    }
}

TEST_F(RainTest, AColumnOverTheBlockerIsNeverUsed) {
    // The east half is covered, so a drop that picks a column there has to try again in a later
    // frame.
    columns.blocked = [](const GVector& p) { return p.x > kPlayer.x; };
    RainDrops& drops = Start("count=300, blocker=1").Drops();
    Frames(drops, 100);
    int placed = 0;
    for (int32_t i = 0; i < drops.DropCount(); ++i) {
        const RainDrop& d = drops.Drop(i);
        // An end time of 0 marks a drop that has not found a column yet. Its start is not
        // meaningful, so it is left out of the check.
        if (d.endTime == 0.0f) continue;
        ++placed;
        EXPECT_LE(d.start.x, kPlayer.x);
    }
    // Guards the loop above against passing because nothing was placed. A blocked drop keeps
    // trying, so well over half of the 300 must have fallen after 100 frames.
    EXPECT_GT(placed, 200);

    // Everywhere blocked: the drops keep trying and never fall or splash.
    columns.blocked = [](const GVector&) { return true; };
    // This second effect starts with fresh drops, so an end time of 0 after 50 frames means that
    // no try succeeded.
    RainDrops& covered = Start("count=50, blocker=1").Drops();
    Frames(covered, 50);
    for (int32_t i = 0; i < covered.DropCount(); ++i)
        EXPECT_EQ(covered.Drop(i).endTime, 0.0f);
    EXPECT_EQ(ActiveSplashes(covered), 0);
}

TEST_F(RainTest, APitDeeperThanAHundredGetsNoSplash) {
    // Ground 50 below the player west of him; to the east a pit 300 deep.
    columns.floor = [](const GVector& p) { return p.x < 0 ? kPlayer.y - 50.0f : kPlayer.y - 300.0f; };
    RainDrops& drops = Start("count=300").Drops();
    Frames(drops, 10);
    for (int32_t i = 0; i < drops.DropCount(); ++i) {
        const RainDrop& d = drops.Drop(i);
        if (d.endTime == 0.0f) continue;
        // To the west the trace meets the floor at y 0 and the drop is marked to splash. To the
        // east the floor is at -250, below the trace's end at -50, so the drop falls to that end
        // and gets no splash.
        if (d.start.x < 0) {
            EXPECT_EQ(d.splash, 1u);
            EXPECT_FLOAT_EQ(d.end.y, kPlayer.y - 50.0f);
        } else {
            EXPECT_EQ(d.splash, 0u);
            EXPECT_FLOAT_EQ(d.end.y, kPlayer.y - 100.0f);
        }
    }
}

TEST_F(RainTest, ExtraLandingsGetNoSplash) {
    // Seven drops have only three splash slots, so four landings must go without.
    RainDrops& drops = Start("count=7").Drops();
    Frames(drops, 1);
    // All seven land in the same moment.
    for (int32_t i = 0; i < drops.DropCount(); ++i) {
        RainDrop& d = drops.Drop(i);
        // The times are overwritten so that the drops are falling now and are due before the next
        // frame, whatever fall times they were given.
        d.startTime = app.gameTime;
        d.endTime = app.gameTime + 0.01f;
        d.splash = 1;
    }
    Frames(drops, 1);
    EXPECT_EQ(ActiveSplashes(drops), 3);
    const SpriteData* sprite = drops.SplashSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(drops.Splash(0).position.y, kPlayer.y - 50.0f + sprite->halfHeight) << "half its height up";
}

TEST_F(RainTest, WithoutAPlayerOrInTheMirrorPassNothingMoves) {
    columns.hasPlayer = false;
    RainDrops& drops = Start("count=10").Drops();
    Frames(drops, 10);
    for (int32_t i = 0; i < drops.DropCount(); ++i)
        EXPECT_EQ(drops.Drop(i).endTime, 0.0f);

    columns.hasPlayer = true;
    GRenderContext mirror;
    mirror.mirrored = 1;
    // The player is back, so only the mirror flag can keep the drops from being placed. Render is
    // called instead of Step because the flag belongs to the drawing pass.
    drops.Render(&mirror, nullptr, 0);
    for (int32_t i = 0; i < drops.DropCount(); ++i)
        EXPECT_EQ(drops.Drop(i).endTime, 0.0f) << "the pass flag draws nothing";
}

TEST_F(RainTest, OutsideEveryRoomTheEffectGivesNoRenderObject) {
    RainEffect& rain = Start("");
    // No room has been set for this effect, so it offers nothing to draw and reports 0 objects,
    // although it is running.
    GRenderable* out[4] = {};
    EXPECT_EQ(rain.GetRenderObjects(out, 4), 0);
    EXPECT_EQ(rain.Update(100.0f), 1) << "rain lasts";
    rain.Drops().ComputeBounds();
    // A minimum above the maximum is an inverted box, not a real extent. Code that reads these
    // bounds must treat it as having no limits.
    EXPECT_GT(rain.Drops().boundsMin.x, rain.Drops().boundsMax.x) << "never culled by bounds";
}

// What the level's server effects start.
class ServerEffects : public RecordingEffects {
public:
    void SpawnServerEffect(const char* name, const GVector*, const GVector*, const char* parameters) override {
        // The names and parameters may be null, and a std::string cannot be built from null, so
        // they are stored as empty text.
        started.push_back({name ? name : "", parameters ? parameters : ""});
    }
    std::vector<std::pair<std::string, std::string>> started;
};

TEST_F(RainTest, TheRainEntityStartsRainWithItsBlockerAndLeaves) {
    ServerEffects sent;
    SetEffectsView(&sent);
    // The count key does not reach the effect: the parameters checked below hold the blocker
    // alone.
    GameEntity* entity = server.Spawn("Rain", {{"count", "5"}});
    ASSERT_NE(entity, nullptr);
    entity->Init(4, 0, EntityParams(nullptr));
    EXPECT_STREQ(static_cast<Rain*>(entity)->Parameters(), "blocker=4");
    // The record is fetched before PostSpawn because the entity removes itself there. Afterwards
    // the test reads the record and no longer the entity.
    EntityRecord* record = entity->Record();
    entity->PostSpawn();
    ASSERT_EQ(sent.started.size(), 1u);
    EXPECT_EQ(sent.started[0].first, "rain");
    EXPECT_EQ(sent.started[0].second, "blocker=4");
    EXPECT_TRUE(record->deleted) << "it removes itself";
    // The recorder is a local, so the view must point back at the fixture's effects before it goes
    // out of scope.
    SetEffectsView(&effects);
}

} // namespace
} // namespace fxtest
