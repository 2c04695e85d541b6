// The death view: what is left of the HUD, the camera's flight to behind the
// body and its orbit, and how a mission ends after it.
#include <gtest/gtest.h>

#include <algorithm>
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
        const std::vector<int32_t> kept =
            multiplayer ? std::vector<int32_t>{0, 2, 3, 4, 12, 15, 16} : std::vector<int32_t>{0, 2, 3, 4, 12, 16};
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

// Walls for the camera's traces: a plane across one axis from a height up, normals facing the
// segment's start as the engine's traces give them; and, when set, a solid around the body that
// lines into it cannot pass and that a line out of it does not see (StartsInSolid tells of it, when
// the engine tells).
class WalledGame : public FakeHudGame {
public:
    bool TraceHit(const GVector& start, const GVector& end, uint32_t, GameEntity*, GVector& point, GVector& normal,
                  GameEntity*& hit) override {
        hit = nullptr;
        if (bodyInSolid && Distance(end, body) < 1.0f && Distance(start, body) >= 1.0f) {
            point = end;
            normal = {0, 1, 0};
            return true;
        }
        const float a = start.*axis - wall, b = end.*axis - wall;
        if (a * b > 0.0f || a == b) return false;
        const float t = a / (a - b);
        point = {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t, start.z + (end.z - start.z) * t};
        if (point.y < wallFromY) return false;
        normal = {0, 0, 0};
        normal.*axis = a < 0.0f ? -1.0f : 1.0f;
        return true;
    }
    bool StartsInSolid(const GVector& start, const GVector&, uint32_t, GameEntity*) override {
        return tellsStartInSolid && bodyInSolid && Distance(start, body) < 1.0f;
    }

    float GVector::*axis = &GVector::x;
    float wall = 1e6f;
    float wallFromY = -1e6f;
    bool bodyInSolid = false;
    bool tellsStartInSolid = true;
    GVector body{0, 0, 0};
};

class DeathViewWallsTest : public DeathViewTest {
protected:
    void SetUp() override {
        DeathViewTest::SetUp();
        walls.now = game.now;
        SetHudGame(&walls);
        Build();
        Down();
        walls.body = player->GetPos();
        player->mAimHeading.value = 0.0f;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            walls.now += kStep;
            View().Update();
        }
    }
    WalledGame walls;
};

// The orbit runs into a wall at x = 170: its point is put back on the body's side of it and slides
// along it, round the body, instead of sticking where it met it.
TEST_F(DeathViewWallsTest, AnOrbitThatMeetsAWallSlidesAlongItsNearSide) {
    walls.wall = 170.0f;
    View().Update();
    Frames(static_cast<int>(4.2f / kStep));
    ASSERT_EQ(View().Stage(), 2);
    float nearest = -1e6f;
    for (int i = 0; i < static_cast<int>(3.0f / kStep); ++i) {
        Frames(1);
        nearest = std::max(nearest, View().GoalPosition().x);
    }
    EXPECT_GT(nearest, 160.0f) << "it met the wall";
    EXPECT_LT(nearest, 170.0f);
    EXPECT_LT(View().GoalPosition().z, 50.0f) << "it went on round";
}

// The body lies in a solid, so the eye never sees it, and a lintel at z = 140 (from 50 up) stands
// between the eye and its goal, 72 out at 30 degrees and 60 up. A clear line from the body to the
// goal pulls the eye round to the goal's side of the lintel; a line that starts inside the body's
// solid is not clear, though a trace that misses the solid it starts in finds nothing on it.
TEST_F(DeathViewWallsTest, ALineFromInsideASolidDoesNotPullTheEyeThroughAWall) {
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "the start in the solid is told" : "the start in the solid is not told");
        walls.axis = &GVector::z;
        walls.wall = 140.0f;
        walls.wallFromY = 50.0f;
        walls.bodyInSolid = true;
        walls.tellsStartInSolid = told;
        Build();
        View().Update();
        Frames(1);
        ASSERT_EQ(View().Stage(), 1);
        ASSERT_GT(View().GoalPosition().z, 140.0f) << "the goal lies beyond the lintel";
        EXPECT_EQ(View().Eye().z > 140.0f, !told);
    }
}

} // namespace
} // namespace hudtest
