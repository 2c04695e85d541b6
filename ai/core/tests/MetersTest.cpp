// The meters: proportional pushes with a chance for the fraction, dice rolls
// against them, and their per-tick upkeep on a character.
#include "MotionTestSupport.h"
#include "ai/core/AIMeter.h"

namespace {

// Pins down the arithmetic of the meters and how many random numbers they use. The shared
// generator is seeded, its draws are noted, and it is seeded again with the same value before the
// meter runs, so each outcome can be predicted. This helper leaves the generator one draw past the
// seed, which is why a GameRand call right after it gives the second number. The later tests bind
// a suspect's brain to a character and call UpdateMeters with chosen times, then read the meters,
// their time stamps and the character's compliance level.
int32_t FirstDrawOf(uint32_t seed) {
    GameSrand(seed);
    return GameRand();
}

// A rising push takes its percentage of the room up to 100, a falling one of the value itself. For
// 40 + 7 the room is 60 and 7 per cent of it 4.2, giving 44 with a 20 per cent chance of 45. For
// 50 - 7 the step is 3.5, giving 47 or, half the time, 46.
TEST(AIMeterTest, APushMovesByTheRoomLeftAndTheFractionIsTheChanceOfOneMore) {
    struct Case {
        int16_t start, amount;
        // The names follow the roll and not the size: in a falling push low is the larger number,
        // as in 47 and 46.
        int16_t low, high; // the result without and with the extra step
        int chance;        // per cent of the extra step
    } cases[] = {
        {40, 10, 46, 46, 0}, {40, 7, 44, 45, 20}, {0, 100, 100, 100, 0}, {100, 60, 100, 100, 0},
        {100, -100, 0, 0, 0}, {50, -7, 47, 46, 50}, {0, -30, 0, 0, 0},
        // No push still takes its draw, and an out-of-range value is clamped.
        {40, 0, 40, 40, 0}, {0, 0, 0, 0, 0}, {300, 0, 100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
        int extra = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const int32_t r = FirstDrawOf(seed) % 100;
            const int32_t following = GameRand();
            GameSrand(seed);
            AIMeter m;
            // The value is written directly, past the clamp in Set, so that the start of 300 gets
            // in.
            m.value = uint16_t(c.start);
            m.AdjustMeter(c.amount);
            // With a chance of 20, a roll of 19 still brings the extra step and a roll of 20 does
            // not.
            const int16_t expected = r < c.chance ? c.high : c.low;
            ASSERT_EQ(m.Get(), expected) << "seed " << seed;
            ASSERT_EQ(GameRand(), following) << "one draw per push, seed " << seed;
            if (m.Get() != c.low) ++extra;
        }
        if (c.chance > 0) {
            // Over 200 seeds the expected count is twice the chance: about 40 for 20 per cent,
            // where 21 to 59 pass.
            EXPECT_GT(extra, c.chance * 2 - 20);
            EXPECT_LT(extra, c.chance * 2 + 20);
        }
    }
    AIMeter a, b;
    a.value = b.value = 70;
    // 13 per cent of 70 is 9.1, so the result hangs on the draw and both meters need the same
    // seed.
    GameSrand(5);
    a.Lower(13);
    GameSrand(5);
    b.AdjustMeter(-13);
    EXPECT_EQ(a.Get(), b.Get());
}

TEST(AIMeterTest, SetClampsAndTestRollsAgainstTheValue) {
    AIMeter m;
    m.Set(150);
    EXPECT_EQ(m.Get(), 100);
    m.Set(-3);
    EXPECT_EQ(m.Get(), 0);
    m.value = 300;
    m.Clamp();
    EXPECT_EQ(m.Get(), 100);

    for (uint32_t seed = 1; seed <= 100; ++seed) {
        const int32_t first = FirstDrawOf(seed);
        AIMeter full, empty;
        full.value = 100;
        GameSrand(seed);
        EXPECT_TRUE(full.Test(0));
        GameSrand(seed);
        EXPECT_FALSE(empty.Test(-1));
        GameSrand(seed);
        // A roll passes when it is not above the value, so an empty meter still succeeds on a roll
        // of 0.
        EXPECT_EQ(empty.Test(0), first % 100 == 0);
        GameSrand(seed);
        // A full meter passes any ordinary roll, so the refusal comes from the -128 itself.
        EXPECT_FALSE(full.Test(-128));
        EXPECT_EQ(GameRand(), first) << "-128 draws nothing";
    }
    // More draws make a positive test harder and a negative one easier.
    int hard = 0, easy = 0, one = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        AIMeter half;
        half.value = 50;
        // The three tests of a round start from the same seed, so their counts differ by the
        // argument and not by luck.
        GameSrand(seed);
        hard += half.Test(3);
        GameSrand(seed);
        one += half.Test(0);
        GameSrand(seed);
        easy += half.Test(-3);
    }
    EXPECT_LT(hard, one);
    EXPECT_GT(easy, one);
}

class MeterUpkeepTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        c = Spawn("BG1", 3, 50, 36);
        brain.Init(c, kBrainSuspect, 0);
    }
    Char* c = nullptr;
    AISuspect brain;
};

TEST_F(MeterUpkeepTest, GasIsComparedAtTheExactLevelButSetInWholeLevels) {
    // The gas step draws once (the reaction delay) when it applies; the skill's pushes draw the same each time.
    struct Case {
        float level;
        uint8_t immune;
        int gasDraws;
    } cases[] = {{5.0f, 0, 0}, {5.9f, 0, 1}, {9.0f, 1, 0}};
    c->mCSGasLevel.value = 0.0f;
    brain.gas.value = 50;
    // The draws of an update without gas are the baseline that the cases add to.
    const int base = DrawsDuring([&] { brain.UpdateMeters(0.5f); });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.level);
        brain.gas.value = 50;
        brain.gasTime = 0.0f;
        c->mCSGasLevel.value = k.level;
        c->mImmuneToCSGas.value = k.immune;
        // A level stands for ten points. 5.9 is 59, above the meter's 50, so the step applies, but
        // it sets whole level 5, which is 50 again. 5.0 is not above 50 and draws nothing. The
        // extra draw is therefore the visible sign.
        EXPECT_EQ(DrawsDuring([&] { brain.UpdateMeters(0.5f); }), base + k.gasDraws); // too early for a reaction
        EXPECT_EQ(brain.gas.Get(), 50);
    }
}

TEST_F(MeterUpkeepTest, AGassedSuspectWithoutCourageReactsAndTheImmuneNever) {
    c->mCSGasLevel.value = 9.0f;
    brain.UpdateMeters(10.0f);
    EXPECT_EQ(brain.gas.Get(), 90);
    EXPECT_GT(brain.stress.Get(), 0);
    EXPECT_EQ(brain.alerted, 1);
    // The update at 10 seconds puts the next thought 3 seconds later.
    EXPECT_FLOAT_EQ(brain.nextThinkTime, 13.0f);
    EXPECT_FLOAT_EQ(brain.gasTime, 10.0f);

    AISuspect immune;
    immune.Init(c, kBrainSuspect, 1);
    // Both brains share this character, whose gas level is still 9.0, so the immunity is what
    // keeps the second meter at 0.
    c->mImmuneToCSGas.value = 1;
    immune.flash.value = 50;
    immune.UpdateMeters(10.0f);
    EXPECT_EQ(immune.gas.Get(), 0);
    EXPECT_EQ(immune.alerted, 0);
    EXPECT_LT(immune.flash.Get(), 50) << "flash still wears off";
    EXPECT_FLOAT_EQ(immune.flashTime, 10.0f);
}

TEST_F(MeterUpkeepTest, StressWearsOffAndTheComplianceLevelFollowsTheDisturbances) {
    brain.stress.value = 60;
    brain.courage.value = 40;
    brain.UpdateMeters(3.0f);
    EXPECT_EQ(brain.stress.Get(), 60) << "not before StressDelay";
    // Stress untouched at 3.0 and lower at 4.5 puts the end of the delay between those times.
    brain.UpdateMeters(4.5f);
    EXPECT_LT(brain.stress.Get(), 60);
    EXPECT_FLOAT_EQ(brain.stressTime, 4.5f);

    struct Case {
        int8_t count;
        uint8_t level;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {7, 3}, {-1, 1}};
    for (const Case& k : cases) {
        brain.disturbanceCount = k.count;
        // The time stays at 5.0, so the level follows the count alone. A negative count is treated
        // like 0.
        brain.UpdateMeters(5.0f);
        EXPECT_EQ(c->mComplianceLevel.value, k.level) << int(k.count);
    }
    // A roster officer's flash does not wear off here.
    AIOfficer officer;
    Char* o = Spawn("VSK", 1, 20, 20, "officer");
    // Spawn leaves an officer's id unset, and ids below 10 belong to the roster.
    o->mCharID.value = 2;
    officer.Init(o, kBrainOfficer, 0);
    officer.flash.value = 50;
    // At this same time the immune suspect's flash fell from 50.
    officer.UpdateMeters(10.0f);
    EXPECT_EQ(officer.flash.Get(), 50);
}

} // namespace
