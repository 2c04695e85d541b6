// The client's effect classes on the frozen clock: the lights' envelopes, the
// laser line and the tracer's flight, the bursts and sparks, the smoke
// emitter, the thrown debris, the decal and the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "EffectTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/Memory.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/level/DecalSoundEffects.h"
#include "game/level/LaserTracerEffects.h"
#include "game/level/LightEffects.h"
#include "game/level/SmokeEffect.h"
#include "game/level/SpriteBursts.h"
#include "game/level/ThrownDebris.h"

namespace fxtest {
namespace {

// Also passed as the direction where a test wants none: a zero vector has no heading to normalise.
constexpr GVector kOrigin{0, 0, 0};
constexpr GVector kUp{0, 1, 0};

// The cast is unchecked, so T must be the class whose name was given to Make.
template <class T> T& As(std::unique_ptr<Effect>& effect) {
    return *static_cast<T*>(effect.get());
}

// Adds nothing to the world; it gives these tests their suite name and the decal tests a base to
// extend.
class EffectClassesTest : public EffectWorld {};

// ---- lights ----

TEST_F(EffectClassesTest, ABareFlashRisesDecaysHoldsAndReleases) {
    auto effect = Make("LightFlash", {1, 2, 3}, kOrigin, "");
    LightFlash& flash = As<LightFlash>(effect);
    // Each row holds the values after its step. The second step completes the attack at 0.05 s, so
    // it shows the peak already under the decay stage. The release runs out at 3.55 s with the
    // effect still alive; only the update after that reports the end.
    struct Step {
        float dt;
        float colour, range;
        int32_t alive;
        uint8_t stage;
    };
    // Attack 0.05, decay 0.5, sustain 1, release 2: white at 240 down to black at 0.
    const Step steps[] = {
        {0.025f, 0.5f, 120.0f, 1, LightFlash::kAttack}, {0.025f, 1.0f, 240.0f, 1, LightFlash::kDecay},
        {0.25f, 0.5f, 120.0f, 1, LightFlash::kDecay},   {0.25f, 0.0f, 0.0f, 1, LightFlash::kSustain},
        {1.0f, 0.0f, 0.0f, 1, LightFlash::kRelease},    {2.0f, 0.0f, 0.0f, 1, LightFlash::kFinished},
        {0.025f, 0.0f, 0.0f, 0, LightFlash::kFinished},
    };
    float t = 0.0f;
    for (const Step& s : steps) {
        t += s.dt;
        EXPECT_EQ(Advance(*effect, s.dt), s.alive) << "at " << t;
        EXPECT_EQ(flash.CurrentStage(), s.stage) << "at " << t;
        EXPECT_NEAR(flash.Colour().x, s.colour, 1e-4f) << "at " << t;
        EXPECT_NEAR(flash.Colour().z, s.colour, 1e-4f) << "at " << t;
        EXPECT_NEAR(flash.Range(), s.range, 1e-3f) << "at " << t;
    }
}

TEST_F(EffectClassesTest, AZeroStagePassesAtOnceAndALongFrameMovesOneStage) {
    // The empty attack uses none of the 0.25 s, so the decay is a quarter through its one second
    // when the next update, of no length, shows it: 240 * 0.75 = 180.
    auto zero = Make("LightFlash", kOrigin, kOrigin, "attack=0, decay=1");
    Advance(*zero, 0.25f);
    EXPECT_EQ(As<LightFlash>(zero).CurrentStage(), LightFlash::kDecay);
    Advance(*zero, 0.0f);
    EXPECT_NEAR(As<LightFlash>(zero).Range(), 240.0f * 0.75f, 1e-3f) << "the decay starts with the time left over";

    auto slow = Make("LightFlash", kOrigin, kOrigin, "");
    // Three seconds would cover both the attack of 0.05 s and the decay of 0.5 s, yet the light
    // stops at the start of the decay with its full range. The zero-length update then moves it on
    // using the time left over.
    Advance(*slow, 3.0f);
    EXPECT_EQ(As<LightFlash>(slow).CurrentStage(), LightFlash::kDecay) << "one stage per update";
    EXPECT_FLOAT_EQ(As<LightFlash>(slow).Range(), 240.0f);
    Advance(*slow, 0.0f);
    EXPECT_EQ(As<LightFlash>(slow).CurrentStage(), LightFlash::kSustain);
}

TEST_F(EffectClassesTest, AFlickerSwingsBetweenItsHoldStatesAndReleasesFromTheFirst) {
    auto effect = Make("LightFlicker", kOrigin, kOrigin,
                       "attack=0, decay=0, sustain=1, release=1, holdcolor=1 1 1, holdrange=100");
    LightFlicker& flicker = As<LightFlicker>(effect);
    // One update for each empty stage, attack and then decay, since an update moves at most one
    // stage. No time passes, so the sustain starts at the first hold state.
    Advance(*effect, 0.0f);
    Advance(*effect, 0.0f);
    ASSERT_EQ(flicker.CurrentStage(), LightFlash::kSustain);
    struct Step {
        float dt, range;
    };
    // 0.025 s from the first hold state (100) to the second (0), and 0.025 s back.
    const Step steps[] = {{0.0125f, 50.0f}, {0.0125f, 0.0f}, {0.0125f, 50.0f}, {0.0125f, 100.0f}, {0.0125f, 50.0f}};
    for (const Step& s : steps) {
        Advance(*effect, s.dt);
        EXPECT_NEAR(flicker.Range(), s.range, 1e-3f);
    }
    // Into the release at the second hold state: it fades from the first.
    Advance(*effect, 0.0125f);
    ASSERT_NEAR(flicker.Range(), 0.0f, 1e-3f);
    // Six steps of 0.0125 s have used 0.075 s of the sustain; the remaining 0.925 s bring it to
    // its full second and into the release.
    Advance(*effect, 1.0f - 6 * 0.0125f);
    ASSERT_EQ(flicker.CurrentStage(), LightFlash::kRelease);
    // Half of the one-second release leaves half of the first state's 100. A fade that began at
    // the second state's 0 would stay at 0.
    Advance(*effect, 0.5f);
    EXPECT_NEAR(flicker.Range(), 50.0f, 0.5f);
}

TEST_F(EffectClassesTest, ASteadyLightWithoutRangeIsDarkAndNeverEnds) {
    auto effect = Make("LightEffect", {4, 5, 6}, kOrigin, "color=1 0.5 0");
    // RunToEnd gives the time at which the effect ended, or -1 when it is still alive at the
    // limit, here after 600 seconds.
    EXPECT_EQ(RunToEnd(*effect, 1.0f, 600.0f), -1.0f);
    EXPECT_EQ(As<LightEffect>(effect).Range(), 0.0f);
    EXPECT_EQ(effect->LastingKind(), Effect::kLastingLight);
    EXPECT_FLOAT_EQ(As<LightEffect>(effect).Colour().y, 0.5f);
}

// ---- laser and tracer ----

TEST_F(EffectClassesTest, TheLaserRunsToTheGivenPointOrAlongItsLength) {
    struct Case {
        const char* parameters;
        GVector direction, end;
    };
    // Without len the direction argument is itself the end point. With len it only gives the
    // heading: {0, 0, 2} is brought to unit length first, so z ends at 1 + 5 = 6 and not at 1 + 10
    // = 11. A zero direction leaves the end on the start.
    const Case cases[] = {
        {"color=1 0 0", {10, 20, 30}, {10, 20, 30}},
        {"len=5", {0, 0, 2}, {1, 1, 6}},
        {"len=5", {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        auto effect = Make("LaserEffect", {1, 1, 1}, c.direction, c.parameters);
        const Lines3D& lines = As<LaserEffect>(effect).Lines().Lines();
        ASSERT_EQ(lines.Points().size(), 2u) << c.parameters;
        EXPECT_FLOAT_EQ(lines.Points()[1].x, c.end.x) << c.parameters;
        EXPECT_FLOAT_EQ(lines.Points()[1].z, c.end.z) << c.parameters;
    }
}

TEST_F(EffectClassesTest, LaserColoursPackClampedIntoTheirOwnBytes) {
    struct Case {
        GVector colour;
        uint32_t word;
    };
    // The word is alpha, red, green, blue from the top byte down, with alpha full. A half becomes
    // 0x80, as 127.5 rounds up. Values outside 0 to 1 are clamped before packing, because 2 or -1
    // would otherwise spill into the neighbouring bytes.
    const Case cases[] = {
        {{1, 0, 0}, 0xFFFF0000u},
        {{0, 0.5f, 1}, 0xFF0080FFu},
        {{2, -1, 1.5f}, 0xFFFF00FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaserEffect::PackColour(c.colour), c.word) << c.colour.x << " " << c.colour.y;
}

TEST_F(EffectClassesTest, TheLaserLastsItsDuration) {
    auto effect = Make("LaserEffect", kOrigin, kUp, "duration=0.5");
    GRenderable* out[2];
    EXPECT_EQ(effect->GetRenderObjects(out, 2), 1);
    // The second argument is the room in the array; with none, the effect must report nothing
    // rather than write past it.
    EXPECT_EQ(effect->GetRenderObjects(out, 0), 0);
    EXPECT_NEAR(RunToEnd(*effect, 0.1f, 5.0f), 0.5f, 0.01f);
}

TEST_F(EffectClassesTest, ATracerEndsWhereTheWallIs) {
    // The wall is 30 units away and the speed 100, so the flight takes 0.3 s and ends before the
    // duration of 1 s. The direction has length 2 on purpose: unless it is normalised, the tracer
    // would arrive in half that time.
    planes.WallAt(30.0f);
    auto effect = Make("TracerEffect", kOrigin, {2, 0, 0}, "speed=100, duration=1");
    EXPECT_NEAR(As<TracerEffect>(effect).EndTime(), 0.3f, 1e-4f);
    EXPECT_NEAR(RunToEnd(*effect, 0.05f, 2.0f), 0.3f, 0.026f);

    auto open = Make("TracerEffect", kOrigin, {0, 0, 1}, "speed=100, duration=1");
    // EndTime is a moment on the game clock, not a length. The first tracer's run has moved the
    // clock on from zero, so the current time is taken off here.
    EXPECT_NEAR(As<TracerEffect>(open).EndTime() - app.gameTime, 1.0f, 1e-4f) << "no wall in its way";
}

TEST_F(EffectClassesTest, AnUnknownTracerSpriteIsTheTracerPlacedByItsTransform) {
    int32_t tracer = 0;
    ASSERT_NE(GetSpriteData("tracer", &tracer), nullptr);
    auto effect = Make("TracerEffect", {5, 6, 7}, {1, 0, 0}, "sprite=no_such_sprite, speed=100");
    TracerEffect& t = As<TracerEffect>(effect);
    EXPECT_EQ(t.Sprite().GetSpriteIndex(), tracer);
    // 0.05 s at 100 units a second moves it 5 units along x, from 5 to 10. The fourth row of the
    // matrix holds the translation, and z keeps its 7.
    Advance(*effect, 0.05f);
    EXPECT_FLOAT_EQ(t.Position().x, 10.0f);
    EXPECT_NEAR(t.Transform().value.m[3][0], 10.0f, 1e-4f) << "the oriented sprite moves with its transform";
    EXPECT_NEAR(t.Transform().value.m[3][2], 7.0f, 1e-4f);
}

// ---- bursts and sparks ----

TEST_F(EffectClassesTest, CountIsAByteCappedAt100With0MeaningTwenty) {
    struct Case {
        const char* parameters;
        uint8_t count;
    };
    // The value is cut to a byte before the other rules apply: 300 wraps to 44 and passes under
    // the cap, and 256 wraps to 0, which then means 20. 150 fits a byte and is capped. A burst
    // without the key has 50.
    const Case cases[] = {{"count=300", 44}, {"count=256", 20}, {"count=150", 100}, {"count=7", 7}, {"", 50}};
    for (const Case& c : cases) {
        auto burst = Make("SpriteExp", kOrigin, kUp, c.parameters);
        EXPECT_EQ(As<SpriteExp>(burst).Count(), c.count) << c.parameters;
    }
    // Without the key, sparks come to 20 and not to a burst's 50.
    auto sparks = Make("Sparks", kOrigin, kUp, "");
    EXPECT_EQ(As<Sparks>(sparks).Count(), 20);
}

TEST_F(EffectClassesTest, NoSpreadPutsEveryEndOnTheLine) {
    auto effect = Make("SpriteExp", {1, 2, 3}, {0, 0, 4}, "spread=0, count=30");
    const SpriteExp& burst = As<SpriteExp>(effect);
    // With no cone, chance only sets how far along +z each end lies, from 128 to 512 units past
    // the start at z = 3. The direction's length of 4 must not scale that reach.
    for (int32_t i = 0; i < burst.Count(); ++i) {
        const GVector& end = burst.Particle(i).end;
        EXPECT_FLOAT_EQ(end.x, 1.0f);
        EXPECT_FLOAT_EQ(end.y, 2.0f);
        EXPECT_GE(end.z, 3.0f + 128.0f);
        EXPECT_LE(end.z, 3.0f + 512.0f);
    }
}

TEST_F(EffectClassesTest, AReversedBurstRunsFromItsEndsToTheStart) {
    auto effect = Make("SpriteExp", kOrigin, kUp, "reverse=1, count=5, minlife=1, maxlife=1");
    const SpriteExp& burst = As<SpriteExp>(effect);
    // Equal least and greatest lives put the five particles on one schedule. At an even speed over
    // one second, a path of 512 units has covered about half a unit after 0.001 s and has under 5
    // units left at 0.991 s, which is what the two limits allow for.
    Advance(*effect, 0.001f);
    for (int32_t i = 0; i < burst.Count(); ++i)
        EXPECT_LT(burst.Particle(i).current.Distance(burst.Particle(i).end), 2.0f);
    Advance(*effect, 0.99f);
    for (int32_t i = 0; i < burst.Count(); ++i)
        EXPECT_LT(burst.Particle(i).current.Distance(kOrigin), 8.0f);
}

TEST_F(EffectClassesTest, TracedEndPointsTryAgainAndKeepTheLastInANarrowRoom) {
    // Walls 10 units away on every side, nearer than the least range.
    planes.Floor(-10.0f);
    // A plane holds the points whose dot product with its normal equals its distance, so {0, -1,
    // 0} with -10 is the ceiling at y = 10. The two planes pushed last stand at z = 10 and z = -10
    // and close the box.
    planes.planes.push_back({{0, -1, 0}, -10.0f, 0});
    planes.WallAt(10.0f);
    planes.WallAt(-10.0f, false);
    planes.planes.push_back({{0, 0, -1}, -10.0f, 0});
    planes.planes.push_back({{0, 0, 1}, -10.0f, 0});
    // Counting starts before Make, because the end points are chosen and the first update is run
    // while the effect is being made.
    planes.traces = 0;
    auto effect = Make("SpriteExp", kOrigin, kUp, "trace=3, count=1, minrange=128, maxrange=512");
    EXPECT_EQ(planes.traces, 3 + 1) << "three tries, then the first update's own trace";
    const GVector& end = As<SpriteExp>(effect).Particle(0).end;
    // Chance decides which wall is hit. In a box reaching 10 units each way, a point on any wall
    // has 10 as its largest coordinate, so the largest one is compared.
    const float reach = std::max({std::fabs(end.x), std::fabs(end.y), std::fabs(end.z)});
    EXPECT_NEAR(reach, 10.0f, 1e-3f) << "the last try's wall point";
}

TEST_F(EffectClassesTest, AnUpwardBurstStillOpensItsCone) {
    auto effect = Make("SpriteExp", kOrigin, kUp, "spread=90, count=40");
    const SpriteExp& burst = As<SpriteExp>(effect);
    // The burst points along +y, so the distance of an end from its axis is the length of its x
    // and z parts. 20 units is little beside a reach of at least 128.
    float widest = 0.0f;
    for (int32_t i = 0; i < burst.Count(); ++i)
        widest = std::max(widest, std::hypot(burst.Particle(i).end.x, burst.Particle(i).end.z));
    EXPECT_GT(widest, 20.0f) << "a reference along the direction would put every end on the axis";
}

TEST_F(EffectClassesTest, ASparkOffAFloorKeepsItsHeadingWithAQuarterOfItsSpeed) {
    planes.Floor(0.0f);
    SparkParticle spark;
    spark.SetUp({0, 0.2f, 0}, 0, 0xFFFFFF);
    // The speed is 50, so a quarter is 12.5. In 0.01 s the spark would drop 0.4 units from a
    // height of 0.2 and cross the floor, which makes this single step a bounce. The long timers
    // keep its frames and its life from ending it first.
    spark.velocity = {30, -40, 0};
    spark.frameTimer = 10.0f;
    spark.life = 10.0f;
    const float dt = 0.01f;
    ASSERT_EQ(spark.Update(dt), 1);
    EXPECT_FLOAT_EQ(spark.position.y, 0.2f) << "it goes back to where it was";
    // Gravity and slowing act in the same step, after the bounce. Adding back the 0.96 that
    // gravity took from y leaves the bounced velocity, whose length is 12.5 less 0.12 of slowing.
    const float fall = dt * 96.0f;
    const GVector leaving{spark.velocity.x, spark.velocity.y + fall, spark.velocity.z};
    EXPECT_NEAR(leaving.Length(), 12.5f - dt * 12.0f, 1e-3f);
    EXPECT_NEAR(leaving.x / leaving.y, 30.0f / 40.0f, 1e-4f) << "the same heading, now upwards";
    EXPECT_EQ(leaving.z, 0.0f);
}

TEST_F(EffectClassesTest, ASparkDiesAtItsLastFrameOrItsLife) {
    SparkParticle frames;
    frames.SetUp(kOrigin, 1, 0xFFFFFF);
    frames.life = 100.0f;
    // The timer starts afresh at each frame instead of carrying the overshoot: 0.1 s takes two
    // updates of 0.06 s, so four frames take eight, and the eighth returns 0 uncounted. The limit
    // of 1000 keeps a spark that never dies from hanging the test.
    frames.frameTime = frames.frameTimer = 0.1f;
    int updates = 0;
    while (frames.Update(0.06f) && updates < 1000)
        ++updates;
    EXPECT_EQ(updates, 7) << "four frames, a step every other update, and the last one's end";

    SparkParticle life;
    life.SetUp(kOrigin, 0, 0xFFFFFF);
    life.frameTime = life.frameTimer = 100.0f;
    // Four updates leave 0.05 s of life and the fifth ends it. The half step keeps the count clear
    // of rounding.
    life.life = 0.45f;
    updates = 0;
    while (life.Update(0.1f) && updates < 1000)
        ++updates;
    EXPECT_EQ(updates, 4);
}

TEST_F(EffectClassesTest, BurstsAllocateNothingWhileTheyUpdate) {
    planes.Floor(0.0f);
    auto sparks = Make("Sparks", {0, 20, 0}, kUp, "count=100, size=1");
    auto burst = Make("SpriteExp", {0, 20, 0}, kUp, "count=100, trace=2");
    auto smoke = Make("SmokeEffect", {0, 20, 0}, kUp, "rate=0.01");
    // Read after the three effects are made, so what they allocate at the start doesn't count and
    // only the updates are measured.
    const size_t before = GetAllocatedBytes();
    for (int i = 0; i < 100; ++i) {
        // The clock moves once per round and the three effects are updated on it together, for
        // four seconds, so that bounces, traces and new puffs fall within the measurement.
        app.gameTime += 0.04f;
        sparks->Update(0.04f);
        burst->Update(0.04f);
        smoke->Update(0.04f);
    }
    EXPECT_EQ(GetAllocatedBytes(), before);
}

// ---- smoke ----

TEST_F(EffectClassesTest, DefaultSmokePuffsEverySecondForTenSecondsAndEndsAtFourteen) {
    auto effect = Make("SmokeEffect", kOrigin, kUp, "");
    SmokeEffect& smoke = As<SmokeEffect>(effect);
    int released = 0, mostLive = 0;
    float biggest = 0.0f;
    float ended = -1.0f;
    // Up to 16 seconds in steps of an eighth, which floats hold exactly, so the end time can be
    // compared without a margin.
    for (int frame = 1; frame <= 16 * 8; ++frame) {
        const int32_t before = smoke.Used();
        const bool alive = Advance(*effect, 0.125f) != 0;
        // Used grows only when a slot is taken for the first time. A puff that goes into a freed
        // slot doesn't change it, which is why ten seconds of puffs count as 2 here.
        if (smoke.Used() > before) ++released;
        int live = 0;
        for (int32_t i = 0; i < SmokeEffect::kPuffs; ++i)
            if (smoke.Puff(i).active) {
                ++live;
                biggest = std::max(biggest, smoke.Puff(i).sprite.Object()->scale);
            }
        mostLive = std::max(mostLive, live);
        if (!alive) {
            ended = frame * 0.125f;
            break;
        }
    }
    EXPECT_EQ(released, 2) << "slots are reused: the third puff takes the first's";
    EXPECT_EQ(mostLive, 2) << "one puff a second, each living two";
    // The last look at a puff comes a frame before its end, at 1.875 of 2 s. With even growth that
    // shows 93.75 of the full 100, hence the wide margin.
    EXPECT_NEAR(biggest, 100.0f, 7.0f);
    // Ten seconds of puffing and then twice a puff's life of two seconds.
    EXPECT_FLOAT_EQ(ended, 14.0f);
}

TEST_F(EffectClassesTest, SmokeKeysShapeThePuffs) {
    // A random rate draws each interval from 0 to its size in hundredths.
    auto random = Make("SmokeEffect", kOrigin, kUp, "rate=-0.5");
    for (int i = 0; i < 20; ++i) {
        // The step is longer than the longest possible interval of 0.5 s, so each update uses up
        // the timer and draws a new one.
        Advance(*random, 0.6f);
        const float timer = As<SmokeEffect>(random).EmitTimer();
        EXPECT_GE(timer, 0.0f);
        EXPECT_LE(timer, 0.5f);
        EXPECT_NEAR(timer * 100.0f, std::round(timer * 100.0f), 1e-3f);
    }
    // Growth factor 2: a quarter of the size at half life.
    auto curve = Make("SmokeEffect", kOrigin, kUp, "factor=2, duration=0.5");
    // The empty update releases the first puff at age zero. A second later it is halfway through
    // its life, and 0.5 squared is a quarter of 100.
    Advance(*curve, 0.0f);
    Advance(*curve, 1.0f);
    EXPECT_NEAR(As<SmokeEffect>(curve).Puff(0).sprite.Object()->scale, 25.0f, 1e-3f);
    // No direction: the puffs rise along +y.
    auto still = Make("SmokeEffect", kOrigin, kOrigin, "");
    EXPECT_FLOAT_EQ(As<SmokeEffect>(still).Direction().y, 1.0f);
    // No duration: no puffs, and the end after twice a puff's life.
    auto none = Make("SmokeEffect", kOrigin, kUp, "duration=0, speed=3");
    // The speed key is a puff's life in seconds here, so twice 3 gives 6.
    EXPECT_NEAR(RunToEnd(*none, 0.25f, 20.0f), 6.0f, 1e-3f);
    EXPECT_EQ(As<SmokeEffect>(none).Used(), 0);
}

TEST_F(EffectClassesTest, ThirtyLivePuffsLeaveNoSlotForAThirtyFirst) {
    auto effect = Make("SmokeEffect", kOrigin, kUp, "rate=0.01, speed=10");
    // Forty steps as long as the interval ask for more puffs than there are slots within 0.4 s.
    // Each puff lives ten seconds, so no slot comes free meanwhile and the extra ones have to be
    // dropped.
    for (int i = 0; i < 40; ++i)
        Advance(*effect, 0.01f);
    const SmokeEffect& smoke = As<SmokeEffect>(effect);
    EXPECT_EQ(smoke.Used(), SmokeEffect::kPuffs);
    for (int32_t i = 0; i < SmokeEffect::kPuffs; ++i)
        EXPECT_TRUE(smoke.Puff(i).active);
}

// ---- thrown debris ----

TEST_F(EffectClassesTest, WithoutElasticityDebrisStopsAtItsFirstContactAndRests) {
    planes.Floor(0.0f);
    auto effect = Make("ShellCasing", {0, 10, 0}, {30, 0, 0}, "Elasticity=0, BoundRadius=1, LifeTime=60");
    const ThrownDebrisEffect& shell = As<ThrownDebrisEffect>(effect);
    for (int i = 0; i < 100 && !shell.IsResting(); ++i)
        Advance(*effect, 0.02f);
    ASSERT_TRUE(shell.IsResting());
    // It rests on its bounding sphere, not on its centre, so with a radius of 1 it stays above the
    // floor.
    EXPECT_GT(shell.Position().y, 0.0f);
    EXPECT_LT(shell.Position().y, 2.0f);
    const GVector rest = shell.Position();
    Advance(*effect, 1.0f);
    // The casing was thrown along x at 30 units a second, so x would show at once if it were still
    // moving.
    EXPECT_FLOAT_EQ(shell.Position().x, rest.x) << "a resting casing stays put";
}

TEST_F(EffectClassesTest, DebrisRattlingBetweenWallsRestsByItsEleventhBounce) {
    planes.WallAt(2.0f);
    planes.WallAt(-2.0f, false);
    // Full elasticity takes no speed away at a bounce and there is no floor to settle on, so the
    // limit on bounces has to bring it to rest.
    auto effect = Make("ThrowSkinEffect", kOrigin, {400, 0, 0}, "Elasticity=1, BoundRadius=0.5, LifeTime=60");
    const ThrownDebrisEffect& debris = As<ThrownDebrisEffect>(effect);
    for (int i = 0; i < 200 && !debris.IsResting(); ++i)
        Advance(*effect, 0.02f);
    EXPECT_TRUE(debris.IsResting());
    EXPECT_EQ(debris.BounceCount(), ThrownDebrisEffect::kMaxBounces);
}

TEST_F(EffectClassesTest, BounceSoundNamesWithAStarLoadEveryDigitThatExists) {
    // The counts below rest on the sound table having these rows, so a missing table stops the
    // test here.
    ASSERT_TRUE(HasSoundData("shell_bounce1"));
    auto star = Make("ShellCasing", kOrigin, kOrigin, "BounceSound=shell_bounce*");
    EXPECT_EQ(As<ThrownDebrisEffect>(star).BounceSoundCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(As<ThrownDebrisEffect>(star).BounceSound(i), 0);
    auto unknown = Make("ShellCasing", kOrigin, kOrigin, "BounceSound=no_such_sound");
    // A name without a star keeps its one entry even when the table doesn't have it, and that
    // entry is 0. Code that plays a bounce sound therefore has to expect 0.
    ASSERT_EQ(As<ThrownDebrisEffect>(unknown).BounceSoundCount(), 1);
    EXPECT_EQ(As<ThrownDebrisEffect>(unknown).BounceSound(0), 0);
}

TEST_F(EffectClassesTest, BouncesSoundOnlyWhenHardAndApart) {
    struct Case {
        float drop, radius;
        size_t sounds;
    };
    // Dropped straight onto the floor, it bounces on the same spot until it rests.
    const Case cases[] = {
        {4.0f, 0.5f, 1},   // the first impact is hard; the later ones fall within twice the radius
        {4.0f, 4.0f, 0},   // even the first lands within twice the radius of the start
        {0.15f, 0.05f, 0}, // never harder than 12 units a second
    };
    for (const Case& c : cases) {
        // The cases share one world, so the sounds and the floor of the case before are cleared
        // first.
        services.sounds.clear();
        planes.planes.clear();
        planes.Floor(0.0f);
        char parameters[96];
        std::snprintf(parameters, sizeof parameters, "Elasticity=0.5, BoundRadius=%g, BounceSound=shell_bounce*",
                      c.radius);
        // The radius is added to the height so that the sphere's underside falls exactly the drop.
        // In the first case that is 4 units, beyond twice the radius of 0.5; in the second it is
        // again 4, but within twice 4.
        auto effect = Make("ShellCasing", {0, c.drop + c.radius, 0}, kOrigin, parameters);
        const ThrownDebrisEffect& shell = As<ThrownDebrisEffect>(effect);
        for (int i = 0; i < 2000 && !shell.IsResting(); ++i)
            Advance(*effect, 0.005f);
        EXPECT_TRUE(shell.IsResting()) << c.drop << " " << c.radius;
        EXPECT_EQ(Sounds().size(), c.sounds) << c.drop << " " << c.radius;
    }
}

TEST_F(EffectClassesTest, DebrisLivesItsLifeTimeOrForever) {
    // The axes key asks for x, and the magazine's own vertical axis must win over it.
    auto timed = Make("MagazineEffect", kOrigin, kOrigin, "LifeTime=5, axes=1 0 0");
    EXPECT_NEAR(RunToEnd(*timed, 0.1f, 20.0f), 5.0f, 0.11f);
    EXPECT_FLOAT_EQ(As<ThrownDebrisEffect>(timed).Axes().y, 1.0f) << "a magazine spins about the vertical";
    EXPECT_EQ(timed->LastingKind(), Effect::kNotLasting);
    // Without LifeTime there is no end: the casing counts as lasting and is still alive after two
    // minutes.
    auto lasting = Make("ShellCasing", kOrigin, kOrigin, "");
    EXPECT_EQ(lasting->LastingKind(), Effect::kLastingDebris);
    EXPECT_EQ(RunToEnd(*lasting, 1.0f, 120.0f), -1.0f);
}

TEST_F(EffectClassesTest, AThrowSoundPlaysOnceAtTheStart) {
    auto effect = Make("ThrowSkinEffect", {1, 2, 3}, kOrigin, "ThrowSound=shell_bounce2, LifeTime=1");
    // The run goes on past the one-second life, so a sound repeated by later updates would show in
    // the count.
    RunToEnd(*effect, 0.1f, 2.0f);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_FLOAT_EQ(Sounds()[0].position.z, 3.0f);
}

// ---- decal and sound ----

class DecalEffectTest : public EffectClassesTest {
protected:
    void SetUp() override {
        EffectClassesTest::SetUp();
        SetWorldCollision(nullptr);
        // A fatal failure in SetUp makes the test framework skip the test's body, so no decal is
        // tried without a scene.
        ASSERT_TRUE(LoadScene());
    }
    // Looks the decal up by its handle, so it can still be asked after the effect that made it is
    // gone.
    bool InScene(uint32_t decal) { return gEngineGlobals->game->GetSceneDecal(scene, decal) != nullptr; }
    // A mark just over the hall's floor, shallow enough that its corners stay in the hall.
    static constexpr GVector kFloorPoint{128, 1, 128};
    static constexpr GVector kDown{0, -1, 0};
};

TEST_F(DecalEffectTest, AutoDeleteRemovesTheDecalAtItsLifeOrItsLastFrame) {
    struct Case {
        const char* parameters;
        float end;
    };
    // "spark0" has four frames of 0.1 s: its last frame shows at 0.3 s.
    const Case cases[] = {
        {"sprite=spark0, auto_delete=1, life=0.2, depth=0.5", 0.2f},
        {"sprite=spark0, auto_delete=1, life=2, depth=0.5", 0.3f},
    };
    for (const Case& c : cases) {
        auto effect = Make("DecalEffect", kFloorPoint, kDown, c.parameters);
        // The handle is copied now because the run to the end removes the decal it names.
        const uint32_t decal = As<DecalEffect>(effect).Decal().decal;
        ASSERT_NE(decal, 0u) << c.parameters;
        // Whichever limit comes first ends the effect: the life of 0.2 s in one case, the last
        // frame in the other. The margin is just over one step, as the end is only noticed at an
        // update.
        EXPECT_NEAR(RunToEnd(*effect, 0.05f, 5.0f), c.end, 0.051f) << c.parameters;
        EXPECT_FALSE(InScene(decal)) << c.parameters;
    }
}

TEST_F(DecalEffectTest, WithoutAutoDeleteTheDecalOutlivesTheEffect) {
    auto effect = Make("DecalEffect", kFloorPoint, kDown, "sprite=hole_concrete, depth=0.5");
    const uint32_t decal = As<DecalEffect>(effect).Decal().decal;
    ASSERT_NE(decal, 0u);
    EXPECT_EQ(Advance(*effect, 0.04f), 0) << "one frame: done at once";
    // Destroying the effect must leave the mark in the scene, which is why its handle was copied
    // out above.
    effect.reset();
    EXPECT_TRUE(InScene(decal));
}

TEST_F(DecalEffectTest, ATargetThatIsNoHandleMarksTheWorld) {
    auto effect = Make("DecalEffect", kFloorPoint, kDown, "sprite=hole_concrete, depth=0.5, target=nonsense");
    // A non-zero handle shows that a mark was made although the target text names no entity.
    EXPECT_NE(As<DecalEffect>(effect).Decal().decal, 0u);
}

// The test building has no sound device, so what is heard is not asked here.
TEST_F(EffectClassesTest, OnlyALoopingSoundWithoutDurationLastsAndNoSoundEndsAtOnce) {
    ASSERT_TRUE(HasSoundData("cannery_hum"));
    // The sound loops, but its duration gives it an end, so it must not be listed among the
    // lasting effects.
    auto looping = Make("SoundEffect", kOrigin, kOrigin, "sound=cannery_hum, duration=3");
    EXPECT_EQ(looping->LastingKind(), Effect::kNotLasting);
    auto forever = Make("SoundEffect", kOrigin, kOrigin, "sound=cannery_hum");
    EXPECT_EQ(forever->LastingKind(), Effect::kLastingSound);
    // With no sound key there is nothing to wait for, and the first update already reports the
    // end.
    auto silent = Make("SoundEffect", kOrigin, kOrigin, "");
    EXPECT_EQ(Advance(*silent, 0.04f), 0);
}

} // namespace
} // namespace fxtest
