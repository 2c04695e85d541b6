// The swinging door: its speed and acceleration from the keys, its limits,
// the passage of the shut position, the wait after a push, and the way it
// gives way to a point.
#include <cmath>

#include "GrenadeTestSupport.h"
#include "game/level/SwingDoor.h"

using namespace grenadetest;

namespace {

// Ninety degrees in radians. The keys are in degrees while the door's fields are in radians.
constexpr float kHalf = 1.5707964f;
constexpr float kPiF = 3.1415927f;

class SwingDoorTest : public GrenadeWorld {
protected:
    // Hinged at the world origin (spawned without a solid), its leaf along +z.
    swingdoor* Door(Keys more = {}) {
        // The keys are copied first, then the leaf's far end and thickness go behind the test's
        // own keys.
        Keys keys = more;
        keys.insert(keys.end(), {{"Origin2", "0 0 64"}, {"Thickness", "4"}});
        return Make<swingdoor>("swingdoor", {0, 0, 0}, keys);
    }
    // Counts the entries named "click", so it works only for a door whose MidSound key is "click".
    // The count runs on until effects.sounds is cleared.
    int MidSounds() const {
        int n = 0;
        for (const std::string& s : effects.sounds)
            n += s == "click" ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(SwingDoorTest, TheKeysGiveSpeedAccelerationAndLimits) {
    struct Row {
        Keys keys;
        float speed, accel, minAngle, maxAngle;
    };
    // The square of the default speed, 39.44. The acceleration expected is the speed squared over
    // twice the MaxAngle key, which brings the door from full speed to rest over that angle: for
    // 90 degrees, 39.44 / 3.1416 = 12.55.
    const float d = 6.28f * 6.28f;
    // A MinAngle of 30 becomes 0, as the lower limit may not lie above shut. A MaxAngle of 200 is
    // limited to pi, yet the acceleration still uses the full 200 degrees: 39.44 / 6.98 = 5.65.
    // With Speed 90 the speed is 1.5708 and the acceleration 0.785.
    const Row rows[] = {
        {Keys{{"MaxAngle", "90"}, {"MinAngle", "-90"}}, 6.28f, d / kPiF, -kHalf, kHalf},
        {Keys{{"MaxAngle", "90"}, {"MinAngle", "30"}}, 6.28f, d / kPiF, 0.0f, kHalf},
        {Keys{{"MaxAngle", "200"}}, 6.28f, d / (2 * 200 * 0.017453292f), 0.0f, kPiF},
        {Keys{{"MaxAngle", "90"}, {"Speed", "90"}}, kHalf, kPiF * kPiF / 4 / kPiF, 0.0f, kHalf},
        {Keys{}, 6.28f, 0.0f, 0.0f, 0.0f},
    };
    for (const Row& c : rows) {
        swingdoor* s = Door(c.keys);
        ASSERT_NE(s, nullptr);
        // The row without keys has no first key to name, so it gets its own label.
        const std::string what = c.keys.empty() ? "no limits" : c.keys[0].first + "=" + c.keys[0].second;
        EXPECT_NEAR(s->mSpeed.value, c.speed, 1e-4f) << what;
        EXPECT_NEAR(s->mAccel.value, c.accel, 0.01f) << what;
        EXPECT_NEAR(s->mMinAngle.value, c.minAngle, 1e-4f) << what;
        EXPECT_NEAR(s->mMaxAngle.value, c.maxAngle, 1e-4f) << what;
        // A MaxAngle of 0 would divide by zero, so the acceleration must come out as 0 there and
        // not as infinity or NaN.
        EXPECT_TRUE(std::isfinite(s->mAccel.value)) << what;
    }
    swingdoor* s = Door({{"MaxAngle", "90"}, {"MinAngle", "-90"}});
    s->RunCommandText("setspeed 3", nullptr);
    EXPECT_FLOAT_EQ(s->mSpeed.value, 3.0f) << "radians, not degrees";
    // The command works the acceleration out again from the new speed: 3 * 3 / 3.1416 = 2.86.
    EXPECT_NEAR(s->mAccel.value, 9.0f / kPiF, 1e-4f);
    s->RunCommandText("setspeed", nullptr);
    EXPECT_FLOAT_EQ(s->mSpeed.value, 3.0f) << "no value, no change";
}

TEST_F(SwingDoorTest, APushPastTheLimitStopsThereAndSwingsBack) {
    swingdoor* s = Door({{"MaxAngle", "90"}, {"MinAngle", "-90"}});
    s->mAngleVel.value = 4.0f;
    // 2.5 is past the limit of 1.5708, so the angle stops at the limit and the velocity is
    // dropped. The acceleration and the target velocity turn negative, which leads back to shut.
    s->SetAngle(2.5f);
    EXPECT_FLOAT_EQ(s->mAngle.value, kHalf);
    EXPECT_EQ(s->mAngleVel.value, 0.0f);
    EXPECT_FLOAT_EQ(s->mAngleAccel.value, -s->mAccel.value);
    EXPECT_FLOAT_EQ(s->mAngleTargetVel.value, -s->mSpeed.value);
    // The same at the lower limit, with the signs turned round.
    s->SetAngle(-2.5f);
    EXPECT_FLOAT_EQ(s->mAngle.value, -kHalf);
    EXPECT_FLOAT_EQ(s->mAngleAccel.value, s->mAccel.value);
    s->SetAngle(1e9f);
    EXPECT_TRUE(std::isfinite(s->mAngle.value));
    s->SetAngle(NAN);
    EXPECT_EQ(s->mAngle.value, 0.0f) << "a non-finite angle is shut";
}

TEST_F(SwingDoorTest, PassingShutSwingsThroughFastAndSettlesSlow) {
    swingdoor* s = Door({{"MaxAngle", "90"}, {"MinAngle", "-90"}, {"MidSound", "click"}});
    // The door has to stand on the positive side first, so that the next angle crosses shut. The
    // sounds are cleared afterwards so that only crossings are counted.
    s->SetAngle(0.3f);
    effects.sounds.clear();
    // About half of the full speed of 6.28, fast enough to carry the door through shut to the
    // other side.
    s->mAngleVel.value = -3.0f;
    s->SetAngle(-0.1f);
    EXPECT_FLOAT_EQ(s->mAngle.value, -0.1f) << "through";
    EXPECT_FLOAT_EQ(s->mAngleAccel.value, s->mAccel.value) << "pulled back toward shut";
    EXPECT_FLOAT_EQ(s->mAngleTargetVel.value, s->mSpeed.value);
    EXPECT_EQ(MidSounds(), 1);
    // 0.628, slow enough to settle. The door stands at -0.1, so going to 0.2 crosses shut again,
    // and the angle is put at 0 in place of the 0.2 asked for.
    s->mAngleVel.value = 0.1f * s->mSpeed.value;
    s->SetAngle(0.2f);
    EXPECT_EQ(s->mAngle.value, 0.0f) << "a tenth of the speed settles at exactly 0";
    EXPECT_EQ(s->mAngleVel.value, 0.0f);
    EXPECT_EQ(s->mAngleAccel.value, 0.0f);
    EXPECT_EQ(s->mAngleTargetVel.value, 0.0f);
    // The list was not cleared in between, so 2 means that the settling crossing clicked as well.
    EXPECT_EQ(MidSounds(), 2);
}

TEST_F(SwingDoorTest, LetGoItWaitsHalfASecondThenSwingsShutAndSettles) {
    swingdoor* s = Door({{"MaxAngle", "90"}, {"MinAngle", "-90"}, {"Dampening", "1"}});
    Step(); // a touch at game time 0 would count as none
    s->SetAngle(1.0f);
    // The door is left standing still at 1 radian, so any movement after this comes from the end
    // of the wait.
    s->mAngleAccel.value = s->mAngleTargetVel.value = s->mAngleVel.value = 0.0f;
    s->mLastTouched.value = app.gameTime;
    Step(12);
    EXPECT_FLOAT_EQ(s->mAngle.value, 1.0f) << "held";
    Step(3);
    EXPECT_LT(s->mAngle.value, 1.0f) << "on its way after half a second";
    float peak = 0.0f;
    // Both values must be 0, because a door that swings through has an angle near 0 while still
    // moving. The bound of 1000 frames ends the test if the door does not settle.
    for (int i = 0; i < 1000 && (s->mAngle.value != 0.0f || s->mAngleVel.value != 0.0f); ++i) {
        Step();
        // Holds the lowest angle seen. It starts at 0, so a negative value shows that the door
        // went past shut to the other side.
        peak = std::min(peak, s->mAngle.value);
        ASSERT_TRUE(std::isfinite(s->mAngle.value));
    }
    EXPECT_LT(peak, 0.0f) << "it overshot";
    EXPECT_EQ(s->mAngle.value, 0.0f);
    EXPECT_EQ(s->mAngleVel.value, 0.0f);
}

TEST_F(SwingDoorTest, APushTurnsTheLeafClearOfThePointButNotFromTheHinge) {
    swingdoor* s = Door({{"MaxAngle", "90"}, {"MinAngle", "-90"}});
    // At angle 0 the leaf runs along z and passes the point at 5, which is less than the 10 asked
    // for. Turning it to about -0.126 makes the distance 4.96 + 5.04 = 10.
    const float t = s->PushAngle({5, 0, 40}, 10.0f);
    EXPECT_LT(t, 0.0f) << "away from the point's side";
    // The leaf at t passes the point at the clearance.
    const float dist = std::fabs(5.0f * std::cos(t) - 40.0f * std::sin(t));
    EXPECT_NEAR(dist, 10.0f, 0.01f);
    // The point is 2.83 from the hinge, below the 5 that is half the radius. No turn could clear
    // it, so the present angle comes back.
    EXPECT_FLOAT_EQ(s->PushAngle({2, 0, 2}, 10.0f), s->mAngle.value) << "within half the radius of the hinge";
    s->SetAngle(t);
    EXPECT_FLOAT_EQ(s->PushAngle({5, 0, 40}, 10.0f), t) << "already clear";
}

TEST_F(SwingDoorTest, WithBothLimitsZeroItNeverTurns) {
    swingdoor* s = Door();
    // The velocity, the push and fifty frames of updates each get a chance to move the door.
    s->mAngleVel.value = 5.0f;
    s->SetAngle(s->PushAngle({5, 0, 40}, 10.0f));
    Step(50);
    EXPECT_EQ(s->mAngle.value, 0.0f);
}

TEST_F(SwingDoorTest, ACharacterInTheWayUndoesTheStep) {
    // This test uses the door placed in the test building, since it needs a room around it and a
    // floor for the character.
    auto* s = dynamic_cast<swingdoor*>(FindServer("swingdoor", "swing_door"));
    ASSERT_NE(s, nullptr);
    Step();
    s->SetAngle(0.5f);
    // In the leaf's way on the back room's side.
    Char* k = Person("BG1", 3, {400, 8, 240});
    float d2 = 0;
    GVector contact;
    // The test means something only if the two overlap. The second question is asked when the
    // first finds no contact.
    ASSERT_TRUE(k->TouchActor(*s, d2, contact) || s->TouchActor(*k, d2, contact));
    s->mLastTouched.value = app.gameTime;
    s->mAngleVel.value = 2.0f;
    // Keeps the angle that the update must return to. Update is called directly, so only this one
    // step of the door lies between the stored angle and the check.
    s->StoreLastPosition();
    s->Update(testworld::kFrame);
    EXPECT_FLOAT_EQ(s->mAngle.value, s->mLastAngle.value);
    EXPECT_EQ(s->mAngleVel.value, 0.0f);
}
