// Turning, the spine, aim and view, leaning and crouching, the animation
// choice and the move-to controller of a server character.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "CharTestSupport.h"
#include "game/characters/ActorMath.h"
#include "game/data/AnimDataTable.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "game/entity/GameError.h"

namespace {

// Multiplying degrees by this gives the radians that the headings, twists and leans below are held
// in, so 180 * kDeg is about 3.14159.
constexpr float kDeg = 0.017453292f;

// A function-local list, because the debug sink is a plain function pointer and has no fixture to
// write to. It outlives a single test, which is why SetUp empties it.
std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

void CaptureDebug(const char* line) {
    DebugLines().emplace_back(line);
}

// Builds one line of a body's animation table. The speed is the ninth number in the brackets,
// after eight zeros; std::to_string writes 50 as 50.000000.
std::string Row(const std::string& name, const char* region, const char* type, int priority, float speed) {
    return " " + name + " 0 " + region + " " + type + " " + std::to_string(priority) + " (0,0,0,0,0,0,0,0," +
           std::to_string(speed) + ") 0 0 0 0 0\n";
}

class CharMotionTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        // Both bodies get the same rows under their own prefix, so a case can swap VSK for BG1 and
        // differ only in how the code picks. The slow, fast and wounded rows have distinct forward
        // speeds (50, 150, 30, 90), so a velocity tells which row was used.
        for (const char* body : {"VSK", "BG1"}) {
            CharDataText d = StandardCharData(body);
            const std::string b = body;
            std::string rows;
            for (const char* dir : {"F", "B", "L", "R"}) {
                rows += Row(b + "_Move_" + dir + "_Slow", "lower", "walk", 20, 50);
                rows += Row(b + "_Move_" + dir + "_Fast", "lower", "run", 20, 150);
            }
            rows += Row(b + "_Move_F_Fast_W", "lower", "walk", 20, 90);
            rows += Row(b + "_Move_F_Slow_W", "lower", "walk", 20, 30);
            rows += Row("idle", "full", "0", 0, 0) + Row("idle_0", "full", "0", 0, 0);
            rows += Row("fidget_0", "full", "0", 0, 0) + Row("fidget_1", "full", "0", 0, 0);
            rows += Row("down_F", "full", "0", 0, 0) + Row("down_B", "full", "0", 0, 0);
            rows += Row("crouchdown", "full", "0", 10, 0) + Row("standup", "full", "0", 10, 0);
            // The rows go in just before the last two characters, which leaves a closing brace and
            // its newline at the end of the section. The text must hold at least two characters,
            // or the unsigned position wraps and insert throws.
            d.anims.insert(d.anims.size() - 2, rows);
            d.states.insert(d.states.size() - 2,
                            " standing aim Play(upper10)\n standing crouch StandToCrouch(crouchdown) "
                            "crouching\n crouching crouchstand CrouchToStand(standup) standing\n");
            SetData(body, d);
        }
        // The tables are made again only after both bodies' text has been replaced. Assigning the
        // new object frees the former one, so the global pointer has to be set again right after.
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        DebugLines().clear();
        SetEntityDebugSink(&CaptureDebug);
    }
    void TearDown() override {
        // The sink goes first, so lines written while the base fixture tears down are not
        // collected.
        SetEntityDebugSink(nullptr);
        CharTest::TearDown();
    }
    // Sets body angle, body heading and aim to 0, so the tests can state angles from a known start
    // whatever the spawn left there.
    Char* Spawn(const char* body = "BG1", Keys keys = {}) {
        Char* c = SpawnChar(body, std::move(keys));
        c->mAngle.value = c->mCharHeading.value = c->mAimHeading.value = 0;
        return c;
    }
    int32_t Anim(Char& c, const char* name) { return c.Body().FindAnim(name); }
    // Counts lines equal to the whole text; a line that merely contains it does not count.
    int CountLines(const std::string& text) const {
        return static_cast<int>(std::count(DebugLines().begin(), DebugLines().end(), text));
    }
};

} // namespace

// ---- turner ----

TEST_F(CharMotionTest, TheBodyTurnsAtItsSpeedTheShortWayAndSnapsWithinADegree) {
    // The body turns 200 degrees a second: 180 degrees take 0.9 seconds, and one step of 0.05
    // covers 10. Half a degree is within the snap range, so its first step finishes it. From 350
    // to 10 the short way is 20 degrees through 0, so the first step ends at 0 and the second at
    // 10.
    struct Case {
        float from, to;
        float seconds; // until done
        float afterOneStep;
    } cases[] = {
        {0, 180 * kDeg, 0.9f, 10 * kDeg},
        {0, 0.5f * kDeg, 0.0f, 0.5f * kDeg},
        {350 * kDeg, 10 * kDeg, 0.1f, 0.0f},
    };
    for (const Case& k : cases) {
        Char* c = Spawn();
        c->mAngle.value = k.from;
        c->mCharHeading.value = k.to;
        float t = 0;
        // This first step is not added to t, so the 180 degree case ends near 0.85; the tolerance
        // of 0.06 allows for that one step.
        int done = c->Body().Turner().TurnStep(0.05f);
        // Compared as an angle difference, so that 360 degrees and 0 count as the same place.
        EXPECT_NEAR(AngleDifference(c->mAngle.value, k.afterOneStep), 0.0f, 1e-3f) << k.from << " -> " << k.to;
        // The bound of 5 seconds ends the loop if the turner never reports that it is done.
        while (!done && t < 5) {
            t += 0.05f;
            done = c->Body().Turner().TurnStep(0.05f);
        }
        EXPECT_NEAR(t, k.seconds, 0.06f) << k.from << " -> " << k.to;
        EXPECT_FLOAT_EQ(c->mAngle.value, k.to);
    }
}

// A standing character's step skips the sine and cosine; where it ends is
// where the full step leaves it, to the bit, signed zeros included.
TEST_F(CharMotionTest, AStandingStepLeavesThePlaceAsItIs) {
    const struct Case {
        GVector at;
        float heading;
    } cases[] = {
        {{40, 0, 60}, 0.3f}, {{-0.0f, 0, 60}, 2.0f}, {{40, 0, 0.0f}, -2.5f}, {{-0.0f, 0, -0.0f}, 3.0f},
        {{-17.25f, 0, 1e6f}, 100.0f},
    };
    for (const Case& k : cases) {
        Char* c = Spawn();
        // A zero move vector and no falling make this a standing step. The last position is set to
        // the same place below, so no leftover movement can shift the character.
        c->Body().Legs().SetMove(0, 0, 0);
        c->mFalling.value = 0;
        c->mCharHeading.value = k.heading;
        c->mPos.value = k.at;
        c->SetLastPos(k.at);
        c->Body().Legs().MoveStep(0.04f);
        // The bytes are compared because == takes -0.0f and 0.0f for equal and would miss a lost
        // sign.
        EXPECT_EQ(std::memcmp(&c->mPos.value, &k.at, sizeof k.at), 0)
            << k.at.x << " " << k.at.z << ": " << c->mPos.value.x << " " << c->mPos.value.z;
    }
}

TEST_F(CharMotionTest, TheServersTurnIsNeverSent) {
    Char* c = Spawn();
    c->mCharHeading.value = 1.0f;
    c->Body().Turner().Update(0.05f);
    // Shows that the body did turn; without it the two checks below would also pass for a turner
    // that did nothing.
    EXPECT_NE(c->mAngle.value, 0.0f);
    EXPECT_EQ(c->mAngle.DirtyBits(), 0);
    EXPECT_FALSE(c->mAngle.IsChanged());
}

// ---- spine ----

TEST_F(CharMotionTest, TheSpineTwistsAtMostFiftyDegreesAndIsOnTargetOnlyOnceTheBodyFollows) {
    Char* c = Spawn();
    CharSpine& spine = c->Body().Spine();
    // The twist runs opposite to the aim, so an aim of -80 degrees twists toward +80 and is held
    // at 50. The 30 degrees left over keep the spine off target. Once the body stands at -40, the
    // remaining 40 fit within the limit and the same second of steps gets there.
    c->mAimHeading.value = -80 * kDeg;
    for (int i = 0; i < 20; ++i)
        spine.AimStep(0.05f);
    EXPECT_NEAR(spine.mTwist.value, 50 * kDeg, 1e-4f);
    EXPECT_EQ(spine.IsOnTarget(0.1f), 0);
    c->mAngle.value = -40 * kDeg; // the body has turned toward the aim
    c->mCharHeading.value = -40 * kDeg;
    for (int i = 0; i < 20; ++i)
        spine.AimStep(0.05f);
    EXPECT_EQ(spine.IsOnTarget(0.1f), 1);
}

TEST_F(CharMotionTest, KickDecaysAndLeanSwingsAtTheirSpeeds) {
    Char* c = Spawn();
    CharSpine& spine = c->Body().Spine();
    spine.SetKick(0.2f);
    float t = 0;
    // A kick of 0.2 radians is about 11.5 degrees, and at 10 degrees a second it is gone after
    // about 1.15 seconds.
    while (spine.mKick.value > 0 && t < 3) {
        spine.ClientUpdate(0.01f);
        t += 0.01f;
    }
    EXPECT_NEAR(t, 1.15f, 0.02f);

    spine.SetLeanMode(1);
    // At 160 degrees a second, 0.3 seconds would cover 48 degrees, so the lean reaches its limit
    // of 30 and stays there.
    for (int i = 0; i < 30; ++i)
        spine.ClientUpdate(0.01f);
    EXPECT_NEAR(spine.mLean.value, -30 * kDeg, 1e-4f);
    spine.SetLeanMode(2);
    // One step of 0.1 seconds moves 16 degrees, from -30 to -14: the lean swings on from where it
    // stands and does not restart at 0. Another 0.3 seconds would carry it to 34, and it is held
    // at 30.
    spine.ClientUpdate(0.1f);
    EXPECT_NEAR(spine.mLean.value, -14 * kDeg, 1e-3f) << "160 degrees a second, through 0";
    for (int i = 0; i < 30; ++i)
        spine.ClientUpdate(0.01f);
    EXPECT_NEAR(spine.mLean.value, 30 * kDeg, 1e-4f);
}

TEST_F(CharMotionTest, WithTheAimDisabledTheSpineUntwistsAndStandsUp) {
    Char* c = Spawn();
    CharSpine& spine = c->Body().Spine();
    c->mAimHeading.value = 0.5f;
    spine.mTwist.value = -0.5f;
    spine.SetLeanMode(2);
    // Disabling the aim undoes what the spine holds, both twist and lean mode, but leaves the
    // character's aim heading at 0.5.
    c->Body().aimEnabled = 0;
    for (int i = 0; i < 20; ++i)
        spine.ClientUpdate(0.05f);
    EXPECT_FLOAT_EQ(spine.mTwist.value, 0.0f);
    EXPECT_EQ(spine.mLeanMode.value, 0);
    EXPECT_FLOAT_EQ(c->mAimHeading.value, 0.5f);
}

// ---- aim and view ----

TEST_F(CharMotionTest, AnAimRequestTurnsAtOneTurnASecondUnlessCloseOrAPlayers) {
    Char* ai = Spawn();
    ai->SetNextAimHeading(0.04f, 0);
    EXPECT_FLOAT_EQ(ai->mAimHeading.value, 0.04f) << "within 0.05: at once";
    ai->mAimHeading.value = 0;
    // With no time elapsed, a quarter turn away, the aim must not move at all; the request above
    // was close enough to be taken at once even so.
    ai->SetNextAimHeading(kPi / 2, 0);
    EXPECT_FLOAT_EQ(ai->mAimHeading.value, 0.0f);
    int updates = 0;
    // The comparison is exact, so the aim has to land on the requested heading and not swing about
    // it. A quarter turn at one turn a second takes 0.25 seconds, or five updates; the check
    // allows one more or less.
    while (ai->mAimHeading.value != kPi / 2 && updates < 100) {
        ai->SetNextAimHeading(kPi / 2, 0.05f);
        ++updates;
    }
    EXPECT_NEAR(updates * 0.05f, 0.25f, 0.051f);
    Char* player = Spawn();
    // A character under a client's control takes the heading at once, with no time elapsed.
    player->mIsClientControlled.value = 1;
    player->SetNextAimHeading(kPi / 2, 0);
    EXPECT_FLOAT_EQ(player->mAimHeading.value, kPi / 2);
}

TEST_F(CharMotionTest, PitchIsLimitedAndInertiaStopsAtTwo) {
    Char* c = Spawn();
    // A pitch of 1.6 is past straight up; the limit of 1.5533430 is 89 degrees.
    c->AimAt(0, 1.6f);
    EXPECT_FLOAT_EQ(c->mNextAimPitch.value, 1.5533430f);
    c->mInertialMove.value = 0;
    // Both requests start from an aim of 0, so each asks for a turn of 1.0, and the inertia must
    // stand at 2.0 after them.
    c->SetNextAimHeading(1.0f, 0);
    c->mAimHeading.value = 0;
    c->SetNextAimHeading(1.0f, 0);
    EXPECT_FLOAT_EQ(c->mInertialMove.value, 2.0f);
}

TEST_F(CharMotionTest, LeaningShiftsAndTiltsTheViewAndNamesTheSide) {
    Char* c = Spawn();
    c->mAimHeading.value = 0; // facing +z: left is +x
    const GVector upright = c->GetViewPoint();
    EXPECT_EQ(c->DispatchCharEvent("llean"), 1);
    // The two numberings run crosswise: a left lean is side 2 here but lean mode 1 on the spine,
    // and a right lean is side 1.
    EXPECT_EQ(c->GetLeanSide(), 2);
    EXPECT_TRUE(c->IsLeaningLeft());
    EXPECT_EQ(c->Body().Spine().mLeanMode.value, 1);
    const GVector leaning = c->GetViewPoint();
    // The ten units are turned by a tilt of 5 degrees, which leaves 9.96 of them sideways and
    // lowers the view by 0.87.
    EXPECT_LT(leaning.x, upright.x - 9.0f) << "ten units to the side, turned by the tilt";
    EXPECT_NEAR(leaning.y, upright.y - 10.0f * std::sin(5 * kDeg), 1e-3f);
    EXPECT_EQ(c->DispatchCharEvent("rlean"), 1);
    EXPECT_EQ(c->GetLeanSide(), 1);
    EXPECT_EQ(c->DispatchCharEvent("nolean"), 1);
    EXPECT_EQ(c->GetLeanSide(), 0);
    EXPECT_FALSE(c->IsLeaning());
}

TEST_F(CharMotionTest, ACrouchThatCannotQueueGoesBackToTheStateBefore) {
    Char* c = Spawn();
    // The crouch row has priority 10, below the 60 playing here, so it cannot queue. The state
    // machine must then stay in standing with the view offset untouched, and the refusal is logged
    // once. When the playing row is cancelled, the same event goes through.
    c->Body().PlayByName("full60", nullptr, 0); // a higher priority than the crouch
    c->DispatchCharEvent("crouch");
    EXPECT_STREQ(c->StateMachine()->CurrentStateName(), "standing");
    EXPECT_EQ(CountLines("Crouch failed to queue, continuing in previous state"), 1);
    EXPECT_EQ(c->mViewOffset.value.y, 0.0f);
    c->Body().CancelLower(0);
    c->DispatchCharEvent("crouch");
    EXPECT_STREQ(c->StateMachine()->CurrentStateName(), "crouching");
    EXPECT_EQ(c->mViewOffset.value.y, c->mCrouchOffset.value);
    EXPECT_EQ(c->mAutoCrouchFlags.value & 1, 0);
}

TEST_F(CharMotionTest, TheTurnHandlerTakesTheTurnHeading) {
    Char* c = Spawn();
    c->mTurnToHeading.value = 2.0f;
    // The handler sets heading and angle together, so the body is there at once without a step of
    // the turner.
    c->HTurn("");
    EXPECT_FLOAT_EQ(c->mCharHeading.value, 2.0f);
    EXPECT_FLOAT_EQ(c->mAngle.value, 2.0f);
}

// ---- animation choice ----

TEST_F(CharMotionTest, TheMoveRowAndVelocityComeFromTheActionBits) {
    // Bits 1, 2, 4 and 8 are forward, back, left and right, and 0x10 picks the fast row. Opposite
    // directions together (3, 0xC) give no move. A diagonal uses the forward row with its velocity
    // turned 45 degrees, still 50 long. At health 40 the fast bit gives BG1 its slow wounded row
    // but VSK its fast one. Bit 0x20 scales the fast 150 by 1.5 to 225, or by 3 to 450 with cheat
    // 64.
    struct Case {
        const char* body;
        int health;
        int32_t bits;
        uint32_t cheats;
        const char* row; // null: no move
        GVector velocity;
    } cases[] = {
        {"BG1", 100, 5, 0, "BG1_Move_F_Slow", {-0.707f * 50, 0, 0.707f * 50}},
        {"BG1", 100, 3, 0, nullptr, {0, 0, 0}},
        {"BG1", 100, 0xC, 0, nullptr, {0, 0, 0}},
        {"BG1", 100, 0x8, 0, "BG1_Move_R_Slow", {50, 0, 0}},
        {"BG1", 40, 0x11, 0, "BG1_Move_F_Slow_W", {0, 0, 30}},
        {"VSK", 40, 0x11, 0, "VSK_Move_F_Fast_W", {0, 0, 90}},
        {"VSK", 100, 0x12, 0, "VSK_Move_B_Fast", {0, 0, -150}},
        {"BG1", 100, 0x31, 64, "BG1_Move_F_Fast", {0, 0, 450}},
        {"BG1", 100, 0x31, 0, "BG1_Move_F_Fast", {0, 0, 225}},
    };
    for (const Case& k : cases) {
        queries.cheats = k.cheats;
        Char* c = Spawn(k.body, {{"health", std::to_string(k.health)}});
        // Filled with nines so that a case without a move shows whether the velocity is really
        // written to zero.
        GVector v{9, 9, 9};
        const int32_t row = c->ChooseMoveAnim(k.bits, (std::string(k.body) + "_Move").c_str(), v);
        const std::string label = std::string(k.body) + " bits " + std::to_string(k.bits);
        EXPECT_EQ(row, k.row ? Anim(*c, k.row) : -1) << label;
        EXPECT_NEAR(v.x, k.velocity.x, 0.05f) << label;
        EXPECT_NEAR(v.z, k.velocity.z, 0.05f) << label;
    }
}

TEST_F(CharMotionTest, PlayMoveSetsTheLegsVectorOrZeroesIt) {
    Char* c = Spawn();
    c->mActions.value = 0x1;
    c->HPlayMove("BG1_Move");
    EXPECT_EQ(c->Body().Legs().Current(), Anim(*c, "BG1_Move_F_Slow"));
    EXPECT_EQ(c->Body().Legs().move[2], 50);
    // Forward and back cancel out. The legs must then lose the vector the first call set, or the
    // character would walk on.
    c->mActions.value = 0x3;
    c->HPlayMove("BG1_Move");
    EXPECT_TRUE(c->Body().Legs().IsMoveZero());
}

TEST_F(CharMotionTest, PlayRandomPicksAmongTheVariantsThereAre) {
    Char* c = Spawn();
    bool seen[2] = {false, false};
    for (int i = 0; i < 40; ++i) {
        // Clears the row from the round before, so that what plays after the call is what this
        // call picked.
        c->Body().CancelLower(0);
        c->HPlayRandom("fidget");
        const int32_t playing = c->Body().GetLowerAnim();
        ASSERT_TRUE(playing == Anim(*c, "fidget_0") || playing == Anim(*c, "fidget_1")) << playing;
        seen[playing == Anim(*c, "fidget_1")] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    c->Body().CancelLower(0);
    // A name given without a variant number can also play the row of just that name.
    c->HPlayRandom("legs40");
    EXPECT_EQ(c->Body().GetLowerAnim(), Anim(*c, "legs40"));
}

TEST_F(CharMotionTest, ADownedFidgetWaitsForItsTimeAndUsesTheFallSide) {
    Char* c = Spawn();
    c->mState.value = kCharDowned;
    c->mDownedDir.value = 1;
    // Two seconds ahead, so the first call starts nothing. The clock is then moved to exactly this
    // time, which already counts as due. Fall direction 1 picks the _B row, and the next fidget is
    // set 5 to 8 seconds later.
    c->mDownedFidgetTime.value = app.gameTime + 2.0f;
    c->Body().CancelLower(0);
    c->HPlayBase("down");
    EXPECT_EQ(c->Body().GetLowerAnim(), -1);
    app.gameTime += 2.0f;
    c->HPlayBase("down");
    EXPECT_EQ(c->Body().GetLowerAnim(), Anim(*c, "down_B"));
    EXPECT_GE(c->mDownedFidgetTime.value, app.gameTime + 5.0f);
    EXPECT_LE(c->mDownedFidgetTime.value, app.gameTime + 8.0f);
}

TEST_F(CharMotionTest, OutsideANetworkGamePlayBaseStartsNothingOnIdleLegs) {
    Char* c = Spawn();
    c->Body().CancelLower(0);
    c->HPlayBase("idle");
    EXPECT_EQ(c->Body().GetLowerAnim(), -1) << "single player: the legs' own row goes on";
    // The same call on the same idle legs now starts a row, so the network game is what makes the
    // difference. Only idle_0 exists, so whichever variant is drawn, that one plays.
    queries.multiplayer = true;
    c->HPlayBase("idle");
    EXPECT_EQ(c->Body().GetLowerAnim(), Anim(*c, "idle_0")) << "a missing variant falls back to the first";
}

// The variant is drawn whether or not a row starts, so the shared random
// numbers after an idle update are the same wherever the legs stand.
TEST_F(CharMotionTest, PlayBaseDrawsItsVariantEvenWhenNothingStarts) {
    Char* c = Spawn();
    for (const bool multiplayer : {false, true}) {
        queries.multiplayer = multiplayer;
        for (const bool idleLegs : {true, false}) {
            GameSrand(1234);
            for (int i = 0; i < 300; ++i) {
                if (idleLegs) c->Body().CancelLower(0);
                c->HPlayBase("fidget");
            }
            const int32_t after = GameRand();
            GameSrand(1234);
            // Replays the draws expected of each update: one number from 0 to 10 and, only when it
            // is 5, a second one for the variant. Comparing the next number of both runs shows
            // that they used up the generator equally.
            for (int i = 0; i < 300; ++i)
                if (RandomInt(0, 10) == 5) RandomInt(0, 2);
            EXPECT_EQ(after, GameRand()) << multiplayer << idleLegs;
            if (!multiplayer && idleLegs) EXPECT_EQ(c->Body().GetLowerAnim(), -1);
        }
    }
}

TEST_F(CharMotionTest, InANetworkGamePlayBasePlaysAVariantThereIsOrElseTheFirst) {
    queries.multiplayer = true;
    Char* c = Spawn();
    bool seen[2] = {false, false};
    // Many more rounds than for HPlayRandom, since a variant is drawn only when the first number
    // comes out as 5; otherwise the first row plays.
    for (int i = 0; i < 400; ++i) {
        c->Body().CancelLower(0);
        c->HPlayBase("fidget");
        const int32_t playing = c->Body().GetLowerAnim();
        ASSERT_TRUE(playing == Anim(*c, "fidget_0") || playing == Anim(*c, "fidget_1")) << playing;
        seen[playing == Anim(*c, "fidget_1")] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the second variant now and then, the missing third falls back";
}

// ---- move-to ----

class CharMoveToTest : public CharMotionTest {
protected:
    void Walk(Char& c, const GVector& target, const GVector* aim = nullptr, uint8_t lean = 0) {
        ReplyTo(record, *Receiver());
        c.MoveToController().Start(target, 0, 0, aim, 1, &record, lean);
    }
    // A member and not a local of Walk, because Start gets its address and the updates come after
    // Walk has returned.
    EntityMessage record;
};

TEST_F(CharMoveToTest, AStartWithinSixUnitsAnswersAtOnce) {
    Char* c = Spawn();
    c->mPos.value = {0, 0, 0};
    // The target is 5 units away across the ground and 40 higher. Height does not count toward the
    // six units, so the move answers 0 without an update.
    Walk(*c, {5, 40, 0});
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
    EXPECT_EQ(c->MoveToController().GetMode(), CharMoveTo::kArrived);
}

TEST_F(CharMoveToTest, WalkingPastTheTargetArrives) {
    Char* c = Spawn();
    c->mPos.value = {0, 0, 0};
    Walk(*c, {0, 0, 100});
    EXPECT_EQ(c->mActions.value & 0xF, 0x1);
    EXPECT_TRUE(AnswersTo(*Receiver()).empty());
    // Seven units beyond the target is outside the six that count as near, so the arrival comes
    // from the target lying behind.
    c->mPos.value = {0, 0, 107}; // 7 units beyond: behind now
    c->MoveToController().Update(0.05f);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
}

TEST_F(CharMoveToTest, AnAimToTheSideWalksSidewaysUntilItComesWithinFortyDegrees) {
    Char* c = Spawn();
    c->Inventory().SetCurrentItem(c->Inventory().IndexOfItem("lightgun"));
    c->mPos.value = {0, 0, 0};
    // The path runs along +z; the aim point lies 100 degrees to its side.
    const GVector aim{1000 * std::sin(100 * kDeg), 0, 1000 * std::cos(100 * kDeg)};
    Walk(*c, {0, 0, 500}, &aim);
    // The server turns the aim over its updates; here it has got there.
    auto update = [&](float degrees) {
        c->mAimHeading.value = degrees * kDeg;
        // Cleared first, so the direction bits read afterwards were set by this update.
        c->mActions.value = 0;
        c->MoveToController().Update(0.05f);
        return c->MoveToController().GetGait();
    };
    // The gaits are 0 forward, 1 backward, 2 left and 3 right, each with its own direction bit.
    // The path heads along 0, so with the aim at 100 degrees the body turns to 90 and walks to its
    // left. The sideways gait holds at 60 and 42 and gives way at 39, below the 40 degree bound,
    // so an aim hovering near it does not flip the gait back and forth.
    const uint16_t gait = update(100);
    EXPECT_EQ(gait, 2);
    EXPECT_NEAR(AngleDifference(c->mCharHeading.value, kPi / 2), 0.0f, 1e-3f) << "the body faces the aim";
    EXPECT_EQ(c->mActions.value & 0xF, 0x4);
    EXPECT_EQ(update(60), 2);
    EXPECT_EQ(update(42), 2) << "hysteresis: still sideways";
    EXPECT_EQ(update(39), 0);
    EXPECT_EQ(c->mActions.value & 0xF, 0x1);
    EXPECT_EQ(update(-100), 3);
    EXPECT_EQ(update(170), 1);
    EXPECT_EQ(c->mActions.value & 0xF, 0x2);
}

TEST_F(CharMoveToTest, ADownedCharacterRefusesAndStopDropsTheRecord) {
    Char* c = Spawn();
    c->mState.value = kCharDowned;
    Walk(*c, {0, 0, 100});
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-1});
    c->mState.value = kCharStanding;
    Walk(*c, {0, 0, 100});
    c->MoveToController().Stop();
    // Put right on the target, where a move still active would answer 0; after Stop the refusal of
    // -1 remains the only answer.
    c->mPos.value = {0, 0, 100};
    c->MoveToController().Update(0.05f);
    EXPECT_EQ(AnswersTo(*Receiver()).size(), 1u) << "only the refusal";
    EXPECT_FALSE(c->MoveToController().IsActive());
}

TEST_F(CharMoveToTest, APendingLeanAnswersHalfASecondAfterTheStart) {
    Char* c = Spawn();
    c->mPos.value = {0, 0, 0};
    Walk(*c, {0, 0, 20}, nullptr, 1);
    // Two units from the target, so distance alone would end the move; only the lean holds the
    // answer back. The updates come 0.2, 0.45 and 0.51 seconds after the start, and just the last
    // is past the half second.
    c->mPos.value = {0, 0, 18};
    app.gameTime += 0.2f;
    c->MoveToController().Update(0.05f);
    EXPECT_TRUE(AnswersTo(*Receiver()).empty());
    EXPECT_NE(c->mActions.value & kActLLean, 0);
    app.gameTime += 0.25f;
    c->MoveToController().Update(0.05f);
    EXPECT_TRUE(AnswersTo(*Receiver()).empty());
    app.gameTime += 0.06f;
    c->MoveToController().Update(0.05f);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
}

TEST_F(CharMotionTest, StandingUpUnderALowCeilingStaysCrouched) {
    world.floors = {{-1000, 1000, 0}};
    Char* c = Spawn("BG1", {{"Origin", "0 24 0"}, {"BoundRadius", "12"}, {"HeightOffGround", "24"}});
    c->mPos.value = {0, 24, 0};
    c->DispatchCharEvent("crouch");
    ASSERT_STREQ(c->StateMachine()->CurrentStateName(), "crouching");
    world.floors.push_back({-1000, 1000, 50}); // a ceiling 50 above the floor
    // With the lower body free, the crouch row cannot be what stops the standing up. The ceiling
    // is then the only thing that differs between this attempt and the one after pop_back.
    c->Body().CancelLower(0);
    c->DispatchCharEvent("crouchstand");
    EXPECT_STREQ(c->StateMachine()->CurrentStateName(), "crouching");
    EXPECT_EQ(c->mViewOffset.value.y, c->mCrouchOffset.value);
    EXPECT_EQ(CountLines("Stand failed to queue, continuing in previous state"), 1);
    world.floors.pop_back();
    c->DispatchCharEvent("crouchstand");
    EXPECT_STREQ(c->StateMachine()->CurrentStateName(), "standing");
    EXPECT_EQ(c->mViewOffset.value.y, 0.0f);
}

TEST_F(CharMotionTest, ACopyWithoutASkinEntryStopsOnlyTheHostsGame) {
    Char* original = Spawn();
    // Both copies are made while the skin table still has entries; the failing starts come later.
    Char* copy = AsChar(ClientCopyOf(*original));
    Char* joined = AsChar(ClientCopyOf(*Spawn()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(joined, nullptr);
    copy->mSkinIndex[0].value = 7; // not in the table: its first entry
    copy->ClientStart();
    EXPECT_EQ(copy->skinEntry, GetSkinDataByIndex(0));
    // A skin table with no entries at all.
    files->files->files["skins.dat"] = "Skins\n{\n}\n";
    // The global pointer is cleared before the old tables are freed by the assignment, and the new
    // ones are made after the file text changed so that they see the empty list.
    SetGameTables(nullptr);
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
    EXPECT_NE(FatalTextOf([&] { copy->ClientStart(); }).find("skin entry"), std::string::npos);
    // Without a server game in the process the client counts as joined: the same empty table then
    // hides the character and logs a line, where on the host it is fatal. The server is set again
    // before the checks, so the teardown finds it.
    SetEntityServerGame(nullptr); // a joined client: the data came from another machine
    joined->ClientStart();
    SetEntityServerGame(&this->server);
    EXPECT_EQ(joined->mVisible.value, 0);
    EXPECT_EQ(std::count(app.console.begin(), app.console.end(), "Client: a character arrived with no skin entry"), 1);
}
