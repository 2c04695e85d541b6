// The fan's four states on the server (keys, commands, triggers, the speeds
// it reaches and when it changes state by itself) and its turning on a
// client, which follows the sent speed without the angle being sent.
#include <cmath>

#include "CharacterTestSupport.h"
#include "game/characters/ActorMath.h"
#include "game/level/Fan.h"

namespace {

// Steps a fan in fixed frames of 0.04 s and checks how its state, speed and acceleration change
// together. Server tests call Update directly, after choosing a state by key, command or trigger.
// A spin state sets an acceleration towards a target speed, and reaching the target moves the fan
// on to run or stop by itself. The last test runs a client copy beside the server's fan and hands
// it the sent fields at state changes only.
constexpr float kFrame = 0.04f;

class FanTest : public CharacterTest {
protected:
    fan* Spawn(Keys keys) { return dynamic_cast<fan*>(server.Spawn("fan", std::move(keys))); }
    // Server frames until the state is reached or the time runs out; the time taken, or -1.
    float RunUntil(fan& f, uint8_t state, float limit) {
        // The state is tested before each frame, so a fan already in the wanted state gives 0. The
        // -1 for a timeout lies far outside the tolerances used by the callers and fails their
        // check.
        for (float t = 0.0f; t < limit; t += kFrame) {
            if (f.mState.value == state) return t;
            app.gameTime += kFrame;
            f.Update(kFrame);
        }
        return f.mState.value == state ? limit : -1.0f;
    }
};

TEST_F(FanTest, SpinsUpToRunningSpeedThenRunsAndSpinsDownToRest) {
    fan* f = Spawn({{"State", "1"}});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mState.value, fan::kSpinUp);
    // The acceleration is the speed still missing divided by the spin-up time: 6.28 / 3 is about
    // 2.09 rad/s².
    EXPECT_NEAR(f->mAngleAccel.value, 6.28f / 3.0f, 1e-4f);
    const float up = RunUntil(*f, fan::kRun, 5.0f);
    // The change is noticed in whole frames, so the time may be off by two and a half of them, 0.1
    // s.
    EXPECT_NEAR(up, 3.0f, 2.5f * kFrame) << "6.28 rad/s is reached in 3 s, then it runs";
    EXPECT_FLOAT_EQ(f->mAngleVel.value, 6.28f);
    EXPECT_EQ(f->mAngleAccel.value, 0.0f);

    ASSERT_EQ(f->RunCommandText("Off", nullptr), 1);
    EXPECT_EQ(f->mState.value, fan::kSpinDown);
    EXPECT_EQ(f->mAngleTargetVel.value, 0.0f);
    const float down = RunUntil(*f, fan::kStop, 9.0f);
    EXPECT_NEAR(down, 6.0f, 2.5f * kFrame) << "at rest after 6 s, then stopped";
    EXPECT_EQ(f->mAngleVel.value, 0.0f);
}

TEST_F(FanTest, KeysSetTheSpeedsAndTimesWithTheirDefaults) {
    struct Case {
        Keys keys;
        float runVel, upTime, downTime;
        uint8_t state;
    } cases[] = {
        {{}, 6.28f, 3.0f, 6.0f, fan::kStop},
        {{{"RunAngleVel", "180"}, {"SpinUp", "2"}, {"SpinDown", "4"}, {"State", "2"}}, 3.14159265f, 2.0f, 4.0f,
         fan::kRun},
        {{{"RunAngleVel", ""}, {"SpinUp", ""}, {"State", ""}}, 6.28f, 3.0f, 6.0f, fan::kStop},
        {{{"State", "3"}}, 6.28f, 3.0f, 6.0f, fan::kSpinDown},
        {{{"State", "9"}}, 6.28f, 3.0f, 6.0f, fan::kStop},
    };
    // RunAngleVel is given in degrees and kept in radians, so 180 becomes 3.14159. An empty value
    // counts as a missing key, and a State outside the known ones, such as 9, leaves the fan
    // stopped.
    for (const Case& c : cases) {
        fan* f = Spawn(c.keys);
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(f->mRunAngleVel.value, c.runVel, 1e-4f);
        EXPECT_FLOAT_EQ(f->mSpinUpTime.value, c.upTime);
        EXPECT_FLOAT_EQ(f->mSpinDownTime.value, c.downTime);
        EXPECT_EQ(f->mState.value, c.state);
        EXPECT_EQ(f->mBoundRadius.value, 0.0f);
    }
}

TEST_F(FanTest, NoSpinTimeEntersRunOrStopAtOnce) {
    struct Case {
        const char* key;
        const char* seconds;
        const char* command;
        uint8_t state;
    } cases[] = {
        {"SpinUp", "0", "SpinUp", fan::kRun},
        {"SpinUp", "-2", "On", fan::kRun},
        {"SpinDown", "0", "SpinDown", fan::kStop},
        {"SpinDown", "-1", "Off", fan::kStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.seconds);
        fan* f = Spawn({{"State", "2"}, {c.key, c.seconds}});
        ASSERT_EQ(f->RunCommandText(c.command, nullptr), 1);
        EXPECT_EQ(f->mState.value, c.state);
        // Dividing the speed difference by a time of 0 would give an infinite or undefined
        // acceleration. A zero or negative time therefore goes straight to the end state with an
        // acceleration of 0.
        EXPECT_TRUE(std::isfinite(f->mAngleAccel.value));
        EXPECT_EQ(f->mAngleAccel.value, 0.0f);
    }
}

TEST_F(FanTest, CommandWordsChooseTheStateAndOthersGoToTheCommonCommands) {
    struct Case {
        const char* text;
        int handled;
        uint8_t state;
    } cases[] = {
        {"Run", 1, fan::kRun},   {"stop", 1, fan::kStop},         {"SPINUP", 1, fan::kSpinUp},
        {"on", 1, fan::kSpinUp}, {"SpinDown", 1, fan::kSpinDown}, {"OFF", 1, fan::kSpinDown},
        {"turn", 0, fan::kRun},
    };
    for (const Case& c : cases) {
        // Every case starts from a running fan, so "turn", which is not handled, must leave it
        // running.
        fan* f = Spawn({{"State", "2"}});
        EXPECT_EQ(f->RunCommandText(c.text, nullptr), c.handled) << c.text;
        EXPECT_EQ(f->mState.value, c.state) << c.text;
    }
}

TEST_F(FanTest, TriggersSpinUpThenDownThenUpAgainFromTheCurrentSpeed) {
    fan* f = Spawn({});
    f->Triggered();
    EXPECT_EQ(f->mState.value, fan::kSpinUp);
    // 25 frames of 0.04 s make one second, which brings the speed to about 2.09 of 6.28 rad/s.
    for (int i = 0; i < 25; ++i)
        f->Update(kFrame); // one second: a third of the way
    f->Triggered();
    EXPECT_EQ(f->mState.value, fan::kSpinDown);
    const float v = f->mAngleVel.value;
    EXPECT_NEAR(v, 6.28f / 3.0f, 0.01f);
    // Spinning down takes the full 6 s from whatever speed the fan has, so a slow fan brakes more
    // gently: -2.09 / 6 is about -0.35.
    EXPECT_NEAR(f->mAngleAccel.value, -v / 6.0f, 1e-4f);
    f->Update(kFrame);
    f->Triggered();
    EXPECT_EQ(f->mState.value, fan::kSpinUp);
    // After one frame of braking the speed is about 2.08, so the new acceleration is (6.28 - 2.08)
    // / 3, about 1.4, and not the 2.09 of a start from rest.
    EXPECT_NEAR(f->mAngleAccel.value, (6.28f - f->mAngleVel.value) / 3.0f, 1e-4f) << "from the speed it had";
    f->Run();
    f->Triggered();
    EXPECT_EQ(f->mState.value, fan::kSpinDown) << "a running fan spins down";
}

TEST_F(FanTest, TheClientTurnsItsCopyFromTheSentSpeedAndTheAngleIsNeverSent) {
    fan* f = Spawn({{"State", "1"}});
    // The angle is listed but not sent, while the four fields below are what a client needs to
    // work it out.
    EXPECT_EQ(f->mAngle.Mode(), kModeListed);
    for (NetVar* sent : {static_cast<NetVar*>(&f->mAngleVel), static_cast<NetVar*>(&f->mAngleAccel),
                         static_cast<NetVar*>(&f->mAngleTargetVel), static_cast<NetVar*>(&f->mState)})
        EXPECT_EQ(sent->Mode(), kModeServerToClient);

    auto* copy = dynamic_cast<fan*>(ClientCopyOf(*f));
    ASSERT_NE(copy, nullptr);
    // The sent fields as the server's state changes bring them.
    const auto receive = [&] {
        copy->mState.value = f->mState.value;
        copy->mAngleVel.value = f->mAngleVel.value;
        copy->mAngleAccel.value = f->mAngleAccel.value;
        copy->mAngleTargetVel.value = f->mAngleTargetVel.value;
    };
    receive();
    for (int i = 0; i < 125; ++i) {
        const uint8_t before = f->mState.value;
        f->Update(kFrame);
        // Between state changes the copy gets nothing, so it has to carry the speed and the angle
        // forward on its own.
        if (f->mState.value != before) receive();
        copy->UpdateRenderObject(kFrame);
    }
    // 3 s at 6.28/3 rad/s², then 2 s at 6.28 rad/s.
    const float a = 6.28f / 3.0f;
    // The spin-up covers 9.42 rad and the run 12.56, together 21.98. Taking off three full turns
    // leaves about 3.13.
    const float expected = WrapAngle(0.5f * a * 9.0f + 6.28f * 2.0f);
    EXPECT_NEAR(copy->mAngle.value, expected, 0.01f);
    EXPECT_FLOAT_EQ(copy->mAngleVel.value, 6.28f) << "the speed stops at the target";
}

} // namespace
