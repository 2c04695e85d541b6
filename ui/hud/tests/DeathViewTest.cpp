// The death view: what is left of the HUD, the camera's flight to behind the
// body and its orbit, and how a mission ends after it.
#include <gtest/gtest.h>

#include <cmath>

#include "HudTestSupport.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "platform/constants.h"
#include "ui/hud/UIDeathView.h"
#include "ui/hud/UIViewElement.h"

namespace hudtest {
namespace {

constexpr float kStep = 0.05f;

float Distance(const GVector& a, const GVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class DeathViewTest : public HudTest {
protected:
    UIDeathView& View() { return *dynamic_cast<UIDeathView*>(root->FindHudElement(2)); }
    UIViewElement& Main() { return *dynamic_cast<UIViewElement*>(root->FindHudElement(0)); }
    void Down() {
        player->SetPos({100, 0, 100});
        player->mState.value = kCharDead;
    }
    // Frames of the game clock until the time has passed.
    void Run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            game.now += kStep;
            View().Update();
        }
    }
    std::vector<int32_t> EffectKinds() {
        std::vector<int32_t> kinds;
        for (const auto& effect : Main().Effects())
            kinds.push_back(effect->kind);
        return kinds;
    }
};

TEST_F(DeathViewTest, ItHidesWhileThePlayerIsUpAndLeavesOnlyTheKeptElementsOnceDown) {
    for (bool multiplayer : {false, true}) {
        game.multiplayer = multiplayer;
        Build();
        View().Update();
        EXPECT_FALSE(View().IsVisible());
        Down();
        View().Update();
        EXPECT_TRUE(View().IsVisible());
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < root->ElementCount(); ++i)
            ids.push_back(root->ElementAt(i)->ElementId());
        std::sort(ids.begin(), ids.end());
        const std::vector<int32_t> kept = multiplayer ? std::vector<int32_t>{0, 2, 3, 4, 12, 15, 16}
                                                      : std::vector<int32_t>{0, 2, 3, 4, 12, 16};
        EXPECT_EQ(ids, kept) << (multiplayer ? "multiplayer" : "single");
        EXPECT_EQ(game.masks[player], 0xFFFFFFu) << "the body is drawn in the death view's pictures";
        EXPECT_EQ(EffectKinds(), std::vector<int32_t>{2});
        player->mState.value = 0;
    }
}

// A scope's zoom and the compass's route lines do not follow the player into the death view.
TEST_F(DeathViewTest, GoingDownDropsTheZoomAndTheRouteLines) {
    Build();
    GEngine* engine = game.Engine();
    ASSERT_NE(engine, nullptr);
    std::unique_ptr<GCamera> kept = std::move(engine->camera);
    engine->camera = std::make_unique<GCamera>();
    engine->camera->SetZoom(4.0f);
    root->SetZoomFactor(4.0f);
    game.debugLineSets.clear();
    Down();
    View().Update();
    EXPECT_FLOAT_EQ(engine->camera->fov, 3.14159265f / 3) << "the camera's own zoom is 1 again";
    EXPECT_FLOAT_EQ(root->ZoomFactor(), 1.0f);
    EXPECT_EQ(game.debugLineSets, std::vector<int32_t>{0});
    engine->camera = std::move(kept);
}

TEST_F(DeathViewTest, ASeenAttackerPutsTheCameraAboveAndBehindTheBodyThenItOrbitsAndWidens) {
    Build();
    Char* gunman = SpawnChar("BG1");
    gunman->SetPos({100, 0, 400});
    game.attacker = gunman;
    Down();
    View().Update();
    Run(3.9f);
    const GVector body{100, 0, 100};
    EXPECT_NEAR(View().GoalPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(View().GoalPosition().y, 60.0f, 1e-3f);
    EXPECT_NEAR(View().GoalPosition().z, 4.0f, 1e-3f) << "96 behind the body, away from the attacker";
    EXPECT_NEAR(View().GoalTarget().z, 200.0f, 1e-3f) << "a third of the way to the attacker";
    EXPECT_LT(Distance(View().Eye(), View().GoalPosition()), 10.0f) << "the eye has settled";
    EXPECT_GE(Distance(View().Eye(), View().GoalTarget()), 72.0f - 1e-3f);
    Run(0.2f);
    ASSERT_EQ(View().Stage(), 2);
    const GVector before = View().GoalPosition();
    Run(1.0f);
    const GVector after = View().GoalPosition();
    const float a0 = std::atan2(before.x - body.x, before.z - body.z);
    const float a1 = std::atan2(after.x - body.x, after.z - body.z);
    float turned = std::fabs(a1 - a0);
    if (turned > 3.14159265f) turned = 2 * 3.14159265f - turned;
    EXPECT_NEAR(turned, 3.14159265f / 4, 0.02f) << "45 degrees a second";
    EXPECT_NEAR(Distance(after, body) - Distance(before, body), 12.0f, 0.5f) << "12 units a second wider";
}

TEST_F(DeathViewTest, WithoutAnAttackerTheCameraGoesToSeventyTwoUnitsThirtyDegreesOffTheHeading) {
    Build();
    Down();
    player->mAimHeading.value = 0.0f;
    View().Update();
    Run(1.0f);
    EXPECT_NEAR(View().GoalPosition().x, 100.0f + 72.0f * 0.5f, 1e-2f);
    EXPECT_NEAR(View().GoalPosition().z, 100.0f + 72.0f * 0.8660254f, 1e-2f);
    EXPECT_NEAR(View().GoalPosition().y, 60.0f, 1e-3f);
    EXPECT_NEAR(View().GoalTarget().x, 100.0f, 1e-3f) << "it looks at the body";
}

TEST_F(DeathViewTest, APlainSingleMissionEndsAfterEightSecondsAndACareerAsksToQuitOnce) {
    Build();
    Down();
    View().Update();
    Run(7.9f);
    EXPECT_TRUE(game.appEvents.empty());
    Run(0.3f);
    ASSERT_EQ(game.appEvents.size(), 1u);
    EXPECT_EQ(game.appEvents[0], 1u);

    game.appEvents.clear();
    game.singlePlayerMode = true;
    Build();
    Down();
    View().Update();
    Run(10.0f);
    EXPECT_EQ(game.quitPrompts, 1);
    EXPECT_TRUE(game.appEvents.empty());
}

TEST_F(DeathViewTest, EnterOrSpaceSkipToTheEndOnlyOutsideMultiplayer) {
    for (bool multiplayer : {false, true}) {
        game.multiplayer = multiplayer;
        game.appEvents.clear();
        Build();
        Down();
        View().Update();
        EXPECT_EQ(View().OnKeyDown(plat::VK_SPACE, 0), 0);
        View().Update();
        EXPECT_EQ(game.appEvents.size(), multiplayer ? 0u : 1u) << (multiplayer ? "multiplayer" : "single");
        player->mState.value = 0;
    }
}

TEST_F(DeathViewTest, TheTutorialFlashesHoldsFourSecondsFadesForFiveThenEnds) {
    game.tutorial = true;
    Build();
    Down();
    View().Update();
    EXPECT_EQ(EffectKinds(), std::vector<int32_t>{2});
    const GVector eye = View().Eye();
    Run(4.1f);
    EXPECT_EQ(View().Stage(), 3);
    EXPECT_EQ(EffectKinds().back(), 5);
    EXPECT_FLOAT_EQ(View().Eye().x, eye.x) << "the camera stays";
    Run(4.8f);
    EXPECT_TRUE(game.appEvents.empty());
    Run(0.4f);
    EXPECT_EQ(game.appEvents, std::vector<uint32_t>{1});
}

} // namespace
} // namespace hudtest
