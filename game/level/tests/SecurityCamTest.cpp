// The camera head on the server: what it notices, how it turns, follows,
// loses and hunts a character, its commands, its look chain, the servo and
// the light spot on clients.
#include <algorithm>
#include <cmath>

#include "DeviceTestSupport.h"
#include "engine/scene/GLight.h"
#include "engine/world/GWorldLight.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/level/SecurityCam.h"

using namespace devicetest;

namespace {

// The eye at a character's middle, looking along -x -z across the hall.
const GVector kEye{240, 36, 240};
// Yaw takes x as its sine and z as its cosine. From the eye to Origin2 at 128 36 128 the step is
// (-112, 0, -112), so the rest yaw is atan2(-112, -112), or -135 degrees, and the rest pitch is 0.
const float kRestYaw = -2.3561945f;

class SecurityCamTest : public DeviceWorld {
protected:
    // A camera without a head, at the eye, unless the keys say otherwise.
    securitycam* Camera(Keys keys) {
        // The defaults go in behind the caller's keys, so where both name a key the caller's
        // stands first and is the one that counts. The running number keeps the names of several
        // cameras in one test apart.
        keys.push_back({"TargetName", "cam" + std::to_string(nextName++)});
        keys.push_back({"Origin", "240 36 240"});
        keys.push_back({"Origin2", "128 36 128"});
        return dynamic_cast<securitycam*>(SpawnServer("securitycam", std::move(keys)));
    }
    void SetUp() override {
        DeviceWorld::SetUp();
        // With the clock at 1, the 0 that tests write to mCheckTime or mSeekTime lies in the past,
        // which makes the next check or look due at once.
        app.gameTime = 1.0f;
    }
    // A suspect at the distance from the eye, turned by the angle from the rest direction.
    Char* SuspectAt(float degrees, float distance = 150.0f) {
        // Positive angles add to the yaw. For 10 degrees the heading is -125 degrees, so at 150
        // units the suspect stands near x 117, z 154.
        const float h = kRestYaw + degrees * kDegToRad;
        return Person("BG1", 3, {kEye.x + distance * std::sin(h), 0, kEye.z + distance * std::cos(h)});
    }
    static float HeadingTo(const securitycam& cam, const GVector& p) {
        GVector d;
        p.Subtract(cam.mOrigin.value, d);
        d.Normalize();
        // An angle above a half turn loses a full turn so that it can be compared with mYaw: 3.93
        // becomes about -2.35, next to the rest yaw.
        return d.YawAngle() > kHalfTurn ? d.YawAngle() - kFullTurn : d.YawAngle();
    }
};

TEST_F(SecurityCamTest, RestDirectionKeysAndDefaults) {
    // Origin3 is 10 above Origin, and with a level rest direction the turn into the rest frame
    // leaves heights alone, so the offset's y must be 10.
    securitycam* cam = Camera({{"Origin3", "240 46 240"}});
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(cam->mBaseYaw.value, kRestYaw, 1e-4f);
    EXPECT_NEAR(cam->mBasePitch.value, 0.0f, 1e-4f);
    EXPECT_EQ(cam->mYaw.value, cam->mBaseYaw.value);
    EXPECT_FLOAT_EQ(cam->mYawSpeed.value, 45.0f) << "the default is taken as radians";
    EXPECT_FLOAT_EQ(cam->mScanTime.value, 10.0f);
    EXPECT_NEAR(cam->mLightOffset.value.y, 10.0f, 1e-4f) << "the lamp above the eye, in the rest frame";
    EXPECT_EQ(cam->mState.value, kCamSweeping);

    // Flag 16 spawns the camera switched off. Without a look point the yaw falls back to a quarter
    // turn, with sine 1 and cosine 0.
    securitycam* blind = Camera({{"Origin2", ""}, {"spawnflags", "16"}});
    ASSERT_NE(blind, nullptr);
    EXPECT_TRUE(Debugged("Origin2 not found -- camera will not work properly"));
    EXPECT_NEAR(blind->mBaseYaw.value, kHalfTurn * 0.5f, 1e-4f) << "+x";
    EXPECT_EQ(blind->mState.value, kCamOff);
}

TEST_F(SecurityCamTest, InMultiplayerTheScanTimeIsTenfoldAndZeroBecomesTen) {
    // This has to be set before a camera is spawned, because the scan time is already scaled when
    // Camera returns, without a step.
    device.multiplayer = true;
    // An absent key takes the default of 10 and is scaled to 100, while an explicit 0 ends at 10
    // and not at 100.
    const struct {
        const char* scan;
        float want;
    } cases[] = {{"2", 20.0f}, {"0", 10.0f}, {nullptr, 100.0f}};
    for (const auto& c : cases) {
        Keys keys;
        if (c.scan) keys.push_back({"ScanTime", c.scan});
        EXPECT_FLOAT_EQ(Camera(keys)->mScanTime.value, c.want) << (c.scan ? c.scan : "(none)");
    }
}

TEST_F(SecurityCamTest, WithoutRangesItNeverTurnsAndNoneTurnsBeforeItsFirstLook) {
    securitycam* still = Camera({});
    // This camera has both ranges, so after a single step only the missing look point can be what
    // holds it still.
    securitycam* wide = Camera({{"YawRange", "60"}, {"PitchRange", "30"}, {"ScanTime", "100"}});
    Step();
    EXPECT_EQ(wide->mYaw.value, wide->mBaseYaw.value) << "its look point is its own eye until the first check";
    EXPECT_EQ(wide->mPitch.value, wide->mBasePitch.value);
    // This is three times the default ScanTime of 10, so the camera without ranges is compared
    // long after its start. The comparison is exact: not even a rounding error may creep into its
    // direction.
    Run(30.0f);
    EXPECT_EQ(still->mYaw.value, still->mBaseYaw.value);
    EXPECT_EQ(still->mPitch.value, still->mBasePitch.value);
    EXPECT_EQ(still->mMoved.value, 0.0f);
}

TEST_F(SecurityCamTest, ACharacterIsNoticedWithinThirtyDegreesOfTheViewOnly) {
    // The first two angles enclose the limit of 30 degrees on one side, and the third shows that
    // the view reaches to the other side as well.
    const struct {
        float degrees;
        bool noticed;
    } cases[] = {{29.0f, true}, {31.0f, false}, {-29.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        // The sweep reaches well past the character: only the view matters.
        securitycam* cam = Camera({{"YawRange", "60"}, {"spawnflags", "4"}});
        // CheckView is called without a step, so the head still points in the rest direction and
        // the angle given here is also the angle from the view.
        Char* k = SuspectAt(c.degrees);
        cam->CheckView();
        EXPECT_EQ(cam->mState.value == kCamTracking, c.noticed);
        EXPECT_EQ(cam->mTrackEnt.GetServerEntity() == k, c.noticed);
        // A suspect left at 29 degrees would be noticed in the 31 degree case, so both entities go
        // and the tick is ended before the next pass.
        k->Remove();
        cam->Remove();
        server.EndTick();
    }
}

TEST_F(SecurityCamTest, TheFlagsHoldTheRestDirectionBlindTheCameraOrSilenceIt) {
    // Fixed: the sweep stays on the rest direction, yet it follows a character.
    securitycam* fixed = Camera({{"YawRange", "60"}, {"spawnflags", "4"}});
    Run(20.0f);
    EXPECT_NEAR(fixed->mYaw.value, kRestYaw, 1e-3f);
    // Twenty degrees is inside the view of a head held at rest, so the yaw now has to leave the
    // rest direction although flag 4 stops the sweep.
    Char* k = SuspectAt(20.0f);
    Run(1.0f);
    EXPECT_EQ(fixed->mState.value, kCamTracking);
    EXPECT_NEAR(fixed->mYaw.value, HeadingTo(*fixed, k->mPos.value), 0.01f);
    fixed->Remove();

    // The suspect is still standing at 20 degrees, inside the sweep, so only flag 2 keeps this
    // camera from tracking it.
    securitycam* blind = Camera({{"YawRange", "60"}, {"spawnflags", "2"}});
    Run(10.0f);
    EXPECT_EQ(blind->mState.value, kCamSweeping) << "it sweeps past the character without noticing";
    blind->Remove();

    securitycam* silent = Camera({{"YawRange", "60"}, {"spawnflags", "8"}});
    // Stops at the first movement. The assertion after it matters, since a head that never turned
    // would be silent without flag 8 too.
    for (int i = 0; i < 50 && silent->mMoved.value == 0.0f; ++i)
        Step();
    ASSERT_GT(silent->mMoved.value, 0.0f) << "it turns";
    EXPECT_EQ(silent->mSound.command, kSoundNone);
}

TEST_F(SecurityCamTest, TheServoPlaysWhileTheHeadMovesAndStopsHalfASecondAfter) {
    securitycam* cam = Camera({{"YawRange", "60"}});
    const uint16_t servo = NetVarSound::LookupIndex("SecCamServo");
    ASSERT_NE(servo, 0) << "the sound table has the servo";
    Char* k = SuspectAt(25.0f);
    // Stops at the first step that tracks. The servo outlasts the movement by only half a second,
    // so a longer run could find it stopped already.
    for (int i = 0; i < 50 && cam->mState.value != kCamTracking; ++i)
        Step();
    ASSERT_EQ(cam->mState.value, kCamTracking);
    EXPECT_EQ(cam->mSound.command, kSoundPlay);
    EXPECT_EQ(cam->mSound.index, servo);
    // On the character: the head rests and the servo stops.
    Run(1.5f);
    EXPECT_NEAR(cam->mYaw.value, HeadingTo(*cam, k->mPos.value), 0.01f);
    EXPECT_EQ(cam->mSound.command, kSoundStop);
}

TEST_F(SecurityCamTest, ALostCharacterIsSoughtWhereItWasHeadedThenHuntedThenTheSweepResumes) {
    securitycam* cam = Camera({{"YawRange", "80"}, {"PitchRange", "30"}});
    Char* k = SuspectAt(10.0f);
    Run(1.0f);
    ASSERT_EQ(cam->mState.value, kCamTracking);
    // Walking away across the hall, then gone behind the east wall.
    k->mPosVel.value = {0, 0, -20};
    // No time passes in this update, but it lets the camera take in the suspect's new velocity
    // while it can still see it.
    cam->Update(0.0f);
    const GVector predicted{k->mPos.value.x, k->mPos.value.y, k->mPos.value.z - 20.0f};
    // The suspect is now at z 60 with its velocity cleared, while the prediction is near 154 - 20
    // = 134. A wander point there can only come from what the camera stored in the update before.
    k->SetPos({400, 44, 60});
    k->mPosVel.value = {0, 0, 0};
    // Makes the check due, so that the loss is noticed in the next update without time passing.
    cam->mCheckTime.value = 0.0f;
    cam->Update(0.0f);
    ASSERT_EQ(cam->mState.value, kCamLost);
    EXPECT_NEAR(cam->mWanderPoint.value.z, predicted.z, 0.5f) << "one second ahead of where it was";
    float huntStart = -1.0f, sweepAgain = -1.0f;
    for (int i = 0; i < 1000 && sweepAgain < 0.0f; ++i) {
        Step();
        // The two times are taken in order: a sweep counts only once a hunt has been seen, and -1
        // means not reached yet. If either phase never comes, the loop ends after 1000 steps and
        // the assertions fail.
        if (huntStart < 0.0f && cam->mState.value == kCamHunting) huntStart = app.gameTime;
        if (huntStart >= 0.0f && cam->mState.value == kCamSweeping) sweepAgain = app.gameTime;
    }
    ASSERT_GE(huntStart, 0.0f);
    ASSERT_GE(sweepAgain, 0.0f);
    // The hunt lasts from 10 to 20, with 0.6 of slack at each end for the steps between state
    // changes.
    EXPECT_GE(sweepAgain - huntStart, 10.0f - 0.6f);
    EXPECT_LE(sweepAgain - huntStart, 20.0f + 0.6f);
    EXPECT_EQ(cam->mTrackEnt.GetServerEntity(), nullptr);
}

TEST_F(SecurityCamTest, ACharacterDownToFifteenIsDropped) {
    securitycam* cam = Camera({{"YawRange", "60"}});
    Char* k = SuspectAt(5.0f);
    Run(1.0f);
    ASSERT_EQ(cam->mState.value, kCamTracking);
    k->SetHealth(15);
    // With the check due, one update is enough. The camera goes straight back to sweeping, without
    // the lost and hunting states that follow a character who slips out of view.
    cam->mCheckTime.value = 0.0f;
    cam->Update(0.0f);
    EXPECT_EQ(cam->mState.value, kCamSweeping);
    EXPECT_EQ(cam->mTrackEnt.GetServerEntity(), nullptr);
}

TEST_F(SecurityCamTest, CommandsAndTriggersSwitchItAndDieIsFinal) {
    securitycam* cam = Camera({});
    // One camera runs through these in order, so each row starts from the state before it.
    // Repeating a command changes nothing, letter case is ignored, and a trigger toggles: sweeping
    // to off, then off to sweeping. After Die neither a command nor a trigger changes the state.
    const struct {
        const char* command; // null: a trigger
        uint8_t want;
    } steps[] = {{"off", kCamOff},   {"OFF", kCamOff},        {"On", kCamSweeping}, {"on", kCamSweeping},
                 {nullptr, kCamOff}, {nullptr, kCamSweeping}, {"Die", kCamDead},    {"On", kCamDead},
                 {"Off", kCamDead},  {nullptr, kCamDead}};
    for (const auto& s : steps) {
        // A command counts as handled, with a result of 1, even when the camera is dead and its
        // state stays as it is.
        if (s.command)
            EXPECT_EQ(cam->RunCommandText(s.command, nullptr), 1);
        else
            cam->Triggered();
        EXPECT_EQ(cam->mState.value, s.want) << (s.command ? s.command : "trigger");
    }
}

TEST_F(SecurityCamTest, ALookChainVisitsItsLinksInTurnAndAMissingLinkRevertsToTheSweep) {
    SpawnServer("Target", {{"TargetName", "look_a"}, {"Origin", "100 36 200"}, {"Target", "look_b"}});
    SpawnServer("Target", {{"TargetName", "look_b"}, {"Origin", "200 36 100"}});
    securitycam* cam = Camera({{"YawRange", "80"}, {"target", "look_a"}, {"spawnflags", "2"}});
    std::vector<std::string> visits;
    for (int i = 0; i < 4; ++i) {
        // Each pass makes the next look due, so one CheckView moves one link along. look_b names
        // no further target, so the look after it starts again at look_a.
        cam->mSeekTime.value = 0.0f;
        cam->CheckView();
        visits.emplace_back(cam->mCurTarget.value.Text());
    }
    EXPECT_EQ(visits, (std::vector<std::string>{"look_a", "look_b", "look_a", "look_b"}));
    EXPECT_FLOAT_EQ(cam->mWanderPoint.value.x, 200.0f);

    securitycam* lost = Camera({{"YawRange", "80"}, {"target", "nowhere"}, {"spawnflags", "2"}});
    // The failed lookup empties mTarget, which ends the chain, and leaves mSeekTime at 0, so the
    // next look is due without a wait.
    lost->mSeekTime.value = 0.0f;
    lost->CheckView();
    EXPECT_TRUE(Debugged("Couldn't find primary target nowhere."));
    EXPECT_TRUE(Debugged("Reverting to random wander."));
    EXPECT_STREQ(lost->mTarget.value.Text(), "");
    EXPECT_EQ(lost->mSeekTime.value, 0.0f);
}

TEST_F(SecurityCamTest, TheLightSpotShowsOnlyAtHighDetailWithHardwareRendering) {
    const struct {
        int32_t detail;
        bool hardware;
        bool lit;
    } cases[] = {{2, true, true}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        device.detail = c.detail;
        device.hardware = c.hardware;
        securitycam* cam = Camera({});
        cam->UpdateLightSpot(cam->mYaw.value, cam->mPitch.value);
        GLight* light = cam->mLight.Light();
        // An unlit case passes either with no light at all or with one whose kOn flag is clear.
        EXPECT_EQ(light != nullptr && (light->flags & GWorldLight::kOn) != 0, c.lit) << c.detail << c.hardware;
        if (c.lit) {
            // Switching off clears the flag on the light that already exists, which is why the
            // pointer taken above is read again.
            cam->mState.value = kCamOff;
            cam->UpdateLightSpot(cam->mYaw.value, cam->mPitch.value);
            EXPECT_EQ(light->flags & GWorldLight::kOn, 0u) << "switched off with the camera";
        }
    }
}

} // namespace

namespace {

TEST_F(SecurityCamTest, TheCoronaShowsAboveTheLowestDetailWhileTheCameraRunsAndNeverPastTheTable) {
    securitycam* cam = Camera({{"corona", "2"}});
    ASSERT_GT(cam->mCoronaIndex.value, 0);
    EXPECT_EQ(Camera({{"corona", "4"}})->mCoronaIndex.value, 0) << "no such size";
    // The camera was spawned on the server, so its client side is started by hand before render
    // objects are asked for.
    cam->ClientStart();
    cam->UpdateRenderObject(0.04f);
    GRenderable* out[8];
    // The valid index is copied into the rows before the loop overwrites mCoronaIndex. Each of the
    // last three rows changes one thing against the first: detail, state, or an index beyond the
    // table.
    const struct {
        int32_t detail;
        uint8_t state;
        uint16_t index;
        int32_t want;
    } cases[] = {{2, kCamSweeping, cam->mCoronaIndex.value, 1},
                 {0, kCamSweeping, cam->mCoronaIndex.value, 0},
                 {2, kCamOff, cam->mCoronaIndex.value, 0},
                 {2, kCamSweeping, 60000, 0}};
    for (const auto& c : cases) {
        device.detail = c.detail;
        cam->mState.value = c.state;
        cam->mCoronaIndex.value = c.index;
        cam->UpdateRenderObject(0.04f);
        // This camera has no head to draw, so the count is that of the corona alone.
        EXPECT_EQ(cam->GetRenderObjects(out, 8), c.want) << c.detail << " " << int(c.state) << " " << c.index;
    }
}

} // namespace
