#include <gtest/gtest.h>

#include <cmath>

#include "SpineFixture.h"
#include "engine/GCamera.h"
#include "platform/process.h"

namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(const GVector& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, kTolerance) << what;
    EXPECT_NEAR(v.y, y, kTolerance) << what;
    EXPECT_NEAR(v.z, z, kTolerance) << what;
}

GVector Apply(const GTransform& t, const GVector& p) {
    GVector out;
    return t.TransformPoint(out, p);
}

// A game with a 640 x 480 screen whose viewport (and so the camera) is set as the display set-up sets it.
class Camera : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        game = MakeGame();
        game->screenRect = plat::Rect{0, 0, 640, 480};
        game->SetViewport(game->screenRect, 6.0f, 2000.0f, 1.0471976f);
        camera = game->camera.get();
    }
    RecordingGame* game = nullptr;
    GCamera* camera = nullptr;
};

TEST(CameraAngles, AnglesAreWrappedIntoPlusOrMinusTwoPi) {
    const struct {
        float in, out;
    } cases[] = {
        {7.0f, 7.0f - kTwoPi},
        {-7.0f, -7.0f + kTwoPi},
        {kTwoPi, kTwoPi},
        {-kTwoPi, -kTwoPi},
        {20.0f, 20.0f - 3 * kTwoPi},
        {1.0f, 1.0f},
        {-20.0f, -20.0f + 3 * kTwoPi},
    };
    for (const auto& c : cases) {
        GCamera camera;
        camera.SetYaw(c.in, false);
        camera.SetPitch(c.in, false);
        camera.SetRoll(c.in, false);
        EXPECT_NEAR(camera.yaw, c.out, 1e-5f) << c.in;
        EXPECT_EQ(camera.pitch, camera.yaw);
        EXPECT_EQ(camera.roll, camera.yaw);
        EXPECT_TRUE(camera.view.IsUnset()) << "no rebuild was asked for";
    }
}

TEST(CameraAngles, ANewCameraHasNoViewYet) {
    GCamera camera;
    EXPECT_TRUE(camera.view.IsUnset());
    EXPECT_TRUE(camera.inverseView.IsUnset());
    float nearPlane = 0, farPlane = 0, fov = 0;
    camera.GetProjection(&nearPlane, &farPlane, &fov);
    EXPECT_EQ(nearPlane, 6.0f);
    EXPECT_EQ(farPlane, 2000.0f);
    EXPECT_NEAR(fov, kPi / 3, 1e-6f);
    camera.GetProjection(nullptr, nullptr, nullptr);
}

TEST_F(Camera, TheFirstViewportGivesTheDefaultView) {
    ASSERT_NE(camera, nullptr);
    ExpectNear(camera->eye, 0, 0, -10, "eye");
    ExpectNear(camera->forward, 0, 0, 1, "forward");
    ExpectNear(camera->up, 0, 1, 0, "up");
    ExpectNear(camera->right, 1, 0, 0, "right");
    EXPECT_NEAR(camera->view.m[0][0], 0.75f, kTolerance);
    EXPECT_NEAR(camera->view.m[1][1], 1.0f, kTolerance);
    EXPECT_NEAR(camera->view.m[2][2], std::tan(kPi / 6), kTolerance);
    ExpectNear(Apply(camera->view, GVector{0, 0, 0}), 0, 0, 10 * std::tan(kPi / 6), "the target");
}

TEST_F(Camera, APointStraightAheadProjectsToTheViewportCentre) {
    camera->SetTarget(GVector{5, 2, 3}, false);
    camera->SetYaw(0.7f, false);
    camera->SetPitch(0.3f, true);
    const GVector ahead = Apply(camera->view, GVector{5, 2, 3});
    EXPECT_GT(ahead.z, 0);
    // The viewport maps x / z and y / z from -1..1 onto its width and height.
    GamePoint centre;
    game->GetViewportCenter(centre);
    const float sx = 320 + ahead.x / ahead.z * 320, sy = 240 - ahead.y / ahead.z * 240;
    EXPECT_NEAR(sx, static_cast<float>(centre.x), 1e-3f);
    EXPECT_NEAR(sy, static_cast<float>(centre.y), 1e-3f);

    // A point at the top edge of the field of view lands on y = z, one at the right edge on x = z.
    const float t = std::tan(camera->fov / 2);
    GVector top, side;
    camera->forward.Scale(10, top);
    top.AddInPlace(camera->eye);
    side = top;
    GVector offset;
    top.AddInPlace(camera->up.Scale(10 * t, offset));
    side.AddInPlace(camera->right.Scale(10 * t * 640 / 480, offset));
    const GVector topView = Apply(camera->view, top), sideView = Apply(camera->view, side);
    EXPECT_NEAR(topView.y, topView.z, 1e-3f);
    EXPECT_NEAR(sideView.x, sideView.z, 1e-3f);
}

TEST_F(Camera, TheInverseViewUndoesTheView) {
    for (float roll : {0.0f, 0.6f, -2.5f}) {
        camera->SetTarget(GVector{-3, 1, 8}, false);
        camera->SetYaw(2.1f, false);
        camera->SetPitch(-0.4f, false);
        camera->SetRoll(roll, true);
        GTransform both = camera->view;
        both.Multiply(camera->inverseView);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(both.m[i][j], kIdentityTransform.m[i][j], 1e-4f) << "roll " << roll << " at " << i << j;
        // Depth 1 through the inverse lies on the ray from the eye through that pixel.
        GVector world = Apply(camera->inverseView, GVector{0.5f, -0.25f, 1});
        GVector back = Apply(camera->view, world);
        ExpectNear(back, 0.5f, -0.25f, 1, "a screen point and back");
    }
}

TEST_F(Camera, SetEyeDerivesDistanceYawAndPitch) {
    const struct {
        GVector eye;
        float distance, yaw, pitch;
    } cases[] = {
        {{0, 0, -10}, 10, 0, 0},
        {{0, 5, -5}, std::sqrt(50.0f), 0, kPi / 4},
        {{0, -5, -5}, std::sqrt(50.0f), 0, -kPi / 4},
        {{-4, 0, 0}, 4, kPi / 2, 0},
    };
    for (const auto& c : cases) {
        camera->SetEye(c.eye);
        EXPECT_NEAR(camera->distance, c.distance, kTolerance);
        EXPECT_NEAR(camera->yaw, c.yaw, kTolerance);
        EXPECT_NEAR(camera->pitch, c.pitch, kTolerance);
        ExpectNear(camera->eye, c.eye.x, c.eye.y, c.eye.z, "the eye lands on the point");
    }
}

TEST_F(Camera, ZoomSetsTheFieldOfViewAndRebuildsOnlyOnAChange) {
    camera->SetZoom(2.0f);
    EXPECT_NEAR(camera->fov, kPi / 6, 1e-6f);
    EXPECT_NEAR(camera->view.m[2][2], std::tan(kPi / 12), kTolerance);
    camera->view.m[0][0] = 42; // a rebuild would overwrite it
    camera->SetZoom(2.0f);
    EXPECT_EQ(camera->view.m[0][0], 42);
    camera->SetZoom(0.0f); // no field of view: ignored
    EXPECT_NEAR(camera->fov, kPi / 6, 1e-6f);
}

TEST_F(Camera, AViewStraightDownStillHasAnUprightBasis) {
    for (float pitch : {kPi / 2, -kPi / 2}) {
        camera->SetYaw(kPi / 2, false);
        camera->SetPitch(pitch, true);
        EXPECT_NEAR(camera->up.Length(), 1, kTolerance);
        EXPECT_NEAR(camera->right.Length(), 1, kTolerance);
        EXPECT_NEAR(camera->up.Dot(camera->forward), 0, kTolerance);
        EXPECT_NEAR(camera->right.Dot(camera->forward), 0, kTolerance);
        EXPECT_NEAR(camera->up.x, pitch > 0 ? 1 : -1, kTolerance) << "the top of the picture faces the heading";
    }
}

TEST_F(Camera, TheViewportRoundTripsThroughSetAndGet) {
    const plat::Rect inside{10, 20, 330, 260};
    game->SetViewport(inside, 2.0f, 500.0f, 0.9f);
    plat::Rect out;
    float nearPlane = 0, farPlane = 0, fov = 0;
    game->GetViewport(&out, &nearPlane, &farPlane, &fov);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.right, 330);
    EXPECT_EQ(out.bottom, 260);
    EXPECT_EQ(nearPlane, 2.0f);
    EXPECT_EQ(farPlane, 500.0f);
    EXPECT_EQ(fov, 0.9f);
    float farOnly = 0;
    game->GetViewport(nullptr, nullptr, &farOnly, nullptr);
    EXPECT_EQ(farOnly, 500.0f);
    // The camera's rebuild took the new viewport's aspect.
    EXPECT_NEAR(camera->view.m[0][0], 0.75f, kTolerance);
    game->SetViewport(plat::Rect{0, 0, 240, 480}, 2.0f, 500.0f, 0.9f);
    EXPECT_NEAR(camera->view.m[0][0], 2.0f, kTolerance);
}

TEST_F(Camera, AViewportOutsideTheScreenIsFatal) {
    game->SetViewport(game->screenRect, 6.0f, 2000.0f, 1.0f); // exactly the screen passes
    plat::headless::ClearMessageBoxes();
    try {
        game->SetViewport(plat::Rect{0, 0, 641, 480}, 6.0f, 2000.0f, 1.0f);
        ADD_FAILURE() << "no fatal error";
    } catch (const plat::ProcessExit&) {
        ASSERT_FALSE(plat::headless::MessageBoxes().empty());
        EXPECT_EQ(plat::headless::MessageBoxes().back().text, "Viewport rectangle is outside screen boundaries.");
    }
}

TEST_F(Camera, TheEngineForwardsToItsCamera) {
    game->SetCameraTarget(GVector{1, 2, 3}, false);
    game->SetCameraYaw(7.0f, false);
    game->SetCameraPitch(0.25f, false);
    game->SetCameraRoll(0.5f, true);
    EXPECT_NEAR(camera->yaw, 7.0f - kTwoPi, kTolerance);
    EXPECT_EQ(camera->roll, 0.5f);
    EXPECT_EQ(game->GetCameraTarget(), &camera->target);
    EXPECT_EQ(game->GetCameraEye(), &camera->eye);
    game->SetCameraEye(GVector{1, 2, -7});
    EXPECT_NEAR(camera->distance, 10, kTolerance);
    game->SetCameraZoom(3.0f);
    EXPECT_NEAR(camera->fov, kPi / 9, 1e-6f);

    game->camera.reset();
    EXPECT_EQ(game->GetCameraEye(), nullptr);
    game->SetCameraYaw(1.0f, true); // nothing to steer yet
}

} // namespace
