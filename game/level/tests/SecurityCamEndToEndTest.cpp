// The building's camera head with the server and the client of one process:
// switched on, it notices a suspect walking across the hall, follows it, and
// the client's copy turns the head's solid with it.
#include <cmath>

#include "DeviceTestSupport.h"
#include "engine/math/GTransform.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/level/SecurityCam.h"

using namespace devicetest;

namespace {

class SecurityCamEndToEnd : public DeviceWorld {};

GVector Direction(float yaw, float pitch) {
    GVector d{0, 0, 1};
    RotateVectorX(d, pitch);
    RotateVectorY(d, yaw);
    return d;
}

// Into (-pi, pi].
float Wrapped(float a) {
    while (a > kHalfTurn)
        a -= kFullTurn;
    while (a <= -kHalfTurn)
        a += kFullTurn;
    return a;
}

float HeadingFrom(const GVector& eye, const GVector& p) {
    GVector d;
    p.Subtract(eye, d);
    d.Normalize();
    return Wrapped(d.YawAngle());
}

} // namespace

TEST_F(SecurityCamEndToEnd, TheCameraFollowsASuspectAcrossItsViewAndTheClientsHeadTurnsWithIt) {
    auto* cam = dynamic_cast<securitycam*>(FindServer("securitycam", "tw_cam"));
    ASSERT_NE(cam, nullptr) << "the building places the camera head";
    Step();
    auto* copy = dynamic_cast<securitycam*>(FindClient("securitycam", "tw_cam"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->mSolid.Solid(), nullptr) << "the client drives the head's solid";
    EXPECT_EQ(cam->mState.value, kCamOff) << "the building's camera starts switched off";
    EXPECT_EQ(cam->RunCommandText("On", nullptr), 1);

    // From the camera's left across to its right, through the middle of the hall.
    Char* suspect = Person("BG1", 3, {60, 0, 170});
    const GVector eye = cam->mOrigin.value;
    beforeUpdates = [suspect] {
        GVector p = suspect->mPos.value;
        p.x += 1.2f;
        p.z -= 1.2f;
        suspect->MoveBy(p);
    };
    float firstHeading = 0.0f, lastHeading = 0.0f;
    int tracked = 0;
    for (int i = 0; i < 90; ++i) {
        Step();
        if (cam->mState.value != kCamTracking) continue;
        const float heading = HeadingFrom(eye, suspect->mPos.value);
        if (tracked++ == 0) firstHeading = heading;
        lastHeading = heading;
        if (tracked > 5) {
            EXPECT_NEAR(Wrapped(cam->mYaw.value - heading), 0.0f, 0.06f) << "frame " << i;
        }
        // The client's copy has what the server sent by the end of the frame.
        EXPECT_NEAR(copy->mYaw.value, cam->mYaw.value, 0.002f) << "frame " << i;
    }
    beforeUpdates = nullptr;
    ASSERT_GT(tracked, 60) << "it noticed the suspect and kept it";
    EXPECT_GT(std::fabs(Wrapped(lastHeading - firstHeading)), 0.5f) << "the suspect crossed the view";

    // The head's solid turned from its rest direction to the one the camera looks in.
    const GTransform t = copy->mSolid.GetTransform();
    const GVector rest = Direction(copy->mBaseYaw.value, copy->mBasePitch.value);
    GVector turned, origin;
    t.TransformPoint(turned, rest);
    t.TransformPoint(origin, {0, 0, 0});
    turned.Subtract(origin, turned);
    const GVector now = Direction(copy->mYaw.value, copy->mPitch.value);
    EXPECT_NEAR(turned.Dot(now), 1.0f, 1e-3f);
    EXPECT_LT(rest.Dot(now), 0.95f) << "away from the rest direction";
}
