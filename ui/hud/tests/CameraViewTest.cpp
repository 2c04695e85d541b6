// The helmet cameras and the optical wand's view: the frame at the top right
// and its reticle, the camera's lagging turn, static and snow over a nearly
// dead officer, opening and closing (with the wand, while down, in
// deathmatch), and the wand's head ahead of the player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "HudTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "ui/hud/UICameraView.h"
#include "ui/hud/UIDeathView.h"

namespace hudtest {
namespace {

constexpr float kPi = 3.14159265f;

// A fake game whose world traces are answered by a settable function and which remembers the
// sounds still running. The camera tests need the second part: a loop started in one update has to
// be reported as playing in the next, or a view that asks would start it again.
class WallGame : public FakeHudGame {
public:
    // Without an engine the pictures are not rendered; the cameras' own state still runs.
    GEngine* Engine() override { return noEngine ? nullptr : FakeHudGame::Engine(); }
    bool noEngine = false;
    // With no wall function set nothing is ever hit and the point stays as the caller passed it. A
    // hit is reported as bare world: the entity is cleared on each call, so a caller never sees
    // one left from before.
    bool TraceHit(const GVector& start, const GVector& end, uint32_t, GameEntity*, GVector& point, GVector&,
                  GameEntity*& hit) override {
        hit = nullptr;
        return wall && wall(start, end, point);
    }
    bool IsSoundPlaying(uint32_t sound) override { return playingSounds.count(sound) != 0; }
    // The base call comes first because it hands out the id and writes the log line that tests
    // read from sounds. The id stays in the set until StopSound erases it, so a looped sound
    // counts as playing for as long as nobody stops it.
    uint32_t StartSound(const char* name, bool looped, int32_t volume) override {
        const uint32_t id = FakeHudGame::StartSound(name, looped, volume);
        playingSounds.insert(id);
        return id;
    }
    void StopSound(uint32_t sound) override {
        FakeHudGame::StopSound(sound);
        playingSounds.erase(sound);
    }
    std::function<bool(const GVector&, const GVector&, GVector&)> wall;
    std::set<uint32_t> playingSounds;
};

class CameraViewTest : public HudTest {
protected:
    // Prepares pictures, game and officer but builds no HUD, since a test may first choose a
    // screen width. The pictures have the real sizes because the frame's layout is checked against
    // them.
    void SetUp() override {
        HudTest::SetUp();
        // The frame pieces: 176 x 8 bars and 8 x 120 sides (640), 256 x 8 and 8 x 180 (1024).
        PutPicture("UI_VPORT_TOP640", 176, 8);
        PutPicture("UI_VPORT_BOTT640", 176, 8);
        PutPicture("UI_VPORT_LEFT640", 8, 120);
        PutPicture("UI_VPORT_RIGHT640", 8, 120);
        PutPicture("UI_VPORT_TOP1024", 256, 8);
        PutPicture("UI_VPORT_BOTT1024", 256, 8);
        PutPicture("UI_VPORT_LEFT1024", 8, 180);
        PutPicture("UI_VPORT_RIGHT1024", 8, 180);
        for (const char* name : {"UI_STATIC_SMALL_01", "UI_STATIC_SMALL_02", "UI_STATIC_SMALL_03"})
            PutPicture(name, 160, 120);
        for (const char* name : {"UI_STATIC_LARGE_01", "UI_STATIC_LARGE_02", "UI_STATIC_LARGE_03"})
            PutPicture(name, 240, 180);
        PutPicture("UI_CAMERA_RETICLE", 5, 5);
        PutPicture("UI_OPTIWAND_ICON", 36, 14);
        wallGame.width = 640;
        wallGame.height = 480;
        SetHudGame(&wallGame);
        // Present, healthy and up: the state in which a camera may open. Tests then change one of
        // these values at a time to see what it alone does.
        officer = SpawnChar("VSK");
        officer->mCharID.value = 1;
        officer->mHealth.value = 100;
        officer->mVisible.value = 1;
        player->mHealth.value = 100;
    }
    // A uniform grey is enough, as the tests here look at sizes, positions and frame numbers and
    // not at pixels.
    void PutPicture(const std::string& name, int w, int h) {
        bmptest::Spec spec;
        spec.width = w;
        spec.height = h;
        Put(name + ".bmp", bmptest::Make(spec, [](int, int) { return 0x00808080u; }));
    }
    // The element is handed to the root and never deleted by the test. The returned reference must
    // not be used after the next Build or after the element is removed from the root.
    UIOfficerCamera& AddCamera(int32_t id = 25, int32_t button = 35, int32_t other = 0) {
        auto* camera = new UIOfficerCamera(*root, id, *officer, button, other);
        root->AddElement(camera);
        return *camera;
    }
    // Only the state changes; the health stays at 100, so what the views do differently afterwards
    // comes from the state.
    void Down() { player->mState.value = kCharDowned; }

    WallGame wallGame;
    Char* officer = nullptr;
};

// At width 640 the frame is 160 + 16 = 176 wide, so it starts at 640 - 176 - 10 = 454, and the
// bottom bar lies at 10 + 8 + 120 = 138. At 1024 the numbers are 256, 758 and 198. Width 800 is in
// the list because it is the last one that still takes the small set.
TEST_F(CameraViewTest, TheFrameSitsTopRightAndTheLargeSetIsUsedAboveWidth800) {
    struct Case {
        int32_t width;
        int32_t innerW, innerH;
    } cases[] = {{640, 160, 120}, {800, 160, 120}, {1024, 240, 180}};
    for (const Case& c : cases) {
        wallGame.width = c.width;
        Build();
        UIOfficerCamera& camera = AddCamera();
        EXPECT_EQ(camera.InnerWidth(), c.innerW) << c.width;
        EXPECT_EQ(camera.InnerHeight(), c.innerH) << c.width;
        // The inner picture plus an 8-pixel side on the left and on the right, which is also the
        // width of the top and bottom bars.
        const int32_t bottomW = c.innerW + 16;
        // Pieces 0 and 3 are the top and bottom bars, 1 and 2 the left and right sides; the
        // reticle's limits below are measured from the same four.
        EXPECT_EQ(camera.FramePosition(0).x, c.width - bottomW - 10);
        EXPECT_EQ(camera.FramePosition(0).y, 10);
        EXPECT_EQ(camera.FramePosition(3).y, 10 + 8 + c.innerH);
        EXPECT_EQ(camera.Centre().x, camera.FramePosition(1).x + (bottomW - 8) / 2);
        EXPECT_EQ(camera.Reticle().x, camera.Centre().x) << "the reticle starts on the centre";
    }
}

TEST_F(CameraViewTest, TheReticleStopsOnePixelInsideTheFrame) {
    Build();
    UIOfficerCamera& camera = AddCamera();
    const plat::Point c = camera.Centre();
    camera.MoveReticle(2.6f, -1.4f);
    EXPECT_EQ(camera.Reticle().x, c.x + 3) << "offsets are rounded";
    EXPECT_EQ(camera.Reticle().y, c.y - 1);
    // Far more than the frame's size on both axes, so one call checks two edges at once.
    camera.MoveReticle(-5000.0f, -5000.0f);
    EXPECT_EQ(camera.Reticle().x, camera.FramePosition(1).x + 1);
    EXPECT_EQ(camera.Reticle().y, camera.FramePosition(0).y + 1);
    // This move starts from the stopped position. If the overshoot were kept, +5000 after -5000
    // would bring the reticle back near the centre instead of to the opposite corner.
    camera.MoveReticle(5000.0f, 5000.0f);
    EXPECT_EQ(camera.Reticle().x, camera.FramePosition(2).x - 1);
    EXPECT_EQ(camera.Reticle().y, camera.FramePosition(3).y - 1);
    camera.Hide();
    EXPECT_EQ(camera.Reticle().x, c.x) << "hiding puts it back on the centre";
}

TEST_F(CameraViewTest, TheCameraTurnsAtMostATenthOfARadianAFrameTheShortWay) {
    Build();
    UIOfficerCamera& camera = AddCamera();
    // The aim is set before Select because opening takes it over at once, without the lag that
    // later updates have.
    officer->mAimHeading.value = 3.0f;
    officer->mAimPitch.value = 0.0f;
    camera.Select();
    ASSERT_TRUE(camera.IsVisible());
    // From 3.0 to -3.0 the plain difference is -6, but across the pi line it is only 2 pi - 6,
    // about 0.283 upward. The first update may cover 0.1 of that and gives 3.1; a turn the long
    // way would give 2.9.
    EXPECT_NEAR(camera.CameraHeading(), 3.0f, 1e-3f) << "it opens on the officer's aim";
    // The aim crosses the plus or minus pi line: the camera goes on upward through pi.
    officer->mAimHeading.value = -3.0f;
    camera.Update();
    EXPECT_NEAR(camera.CameraHeading(), 3.1f, 1e-3f);
    // About 0.183 is left, which takes two more updates. The other three show that the camera
    // rests once it has arrived.
    for (int i = 0; i < 5; ++i)
        camera.Update();
    // The heading may be held as 3.283 or as -3.0, which is the same direction, so the difference
    // is compared modulo a full turn.
    EXPECT_NEAR(std::remainder(camera.CameraHeading() - (-3.0f), 2 * kPi), 0.0f, 1e-2f) << "it arrived the short way";
    // Half of the 0.1 limit, so a single update has to reach it exactly rather than approach it by
    // a fraction.
    officer->mAimPitch.value = 0.05f;
    camera.Update();
    EXPECT_NEAR(camera.CameraPitch(), 0.05f, 1e-3f) << "a small difference is taken whole";
    const GVector& eye = camera.CameraEye();
    const GVector& target = camera.CameraTarget();
    const float length = std::sqrt((target.x - eye.x) * (target.x - eye.x) + (target.y - eye.y) * (target.y - eye.y) +
                                   (target.z - eye.z) * (target.z - eye.z));
    EXPECT_NEAR(length, 1.0f, 1e-4f) << "the target is one unit ahead";
}

TEST_F(CameraViewTest, ANearlyDeadOfficerShowsChangingStaticWithSnowAndAt16TheCameraFollows) {
    Build();
    wallGame.noEngine = true;
    UIOfficerCamera& camera = AddCamera();
    camera.Select();
    officer->mHealth.value = 15;
    // A copy of the position from before the officer moves, to compare with after later updates.
    const GVector eyeBefore = camera.CameraEye();
    // Moves the officer well away, so a camera that still followed him would show it in its eye
    // position.
    officer->mPos.value = {officer->mPos.value.x + 50.0f, officer->mPos.value.y, officer->mPos.value.z};
    camera.Update();
    EXPECT_TRUE(camera.SnowPlaying());
    EXPECT_EQ(wallGame.sounds.back(), "APPLIANCE_TVSNOW_LP looped 100");
    EXPECT_FLOAT_EQ(camera.CameraEye().x, eyeBefore.x) << "the picture freezes";
    EXPECT_EQ(root->ViewedOfficerConscious(), 0);
    camera.Update();
    EXPECT_EQ(wallGame.sounds.size(), 1u) << "the loop is started once";
    int32_t last = camera.StaticFrame();
    int changes = 0;
    // Only Draw is called, so the change of static pictures has to run on drawing and game time,
    // not on Update. Each step is half a picture's time, giving about 20 changes in 40 steps; the
    // added float steps may shift one across the edge, hence 19 to 21.
    for (int i = 0; i < 40; ++i) {
        wallGame.now += 0.05f;
        camera.Draw();
        if (camera.StaticFrame() != last) ++changes;
        last = camera.StaticFrame();
        // The number selects one of the three static pictures, so it has to stay from 0 to 2.
        EXPECT_GE(last, 0);
        EXPECT_LE(last, 2);
    }
    // 2 s at a new frame each 0.1 s, never the same twice in a row.
    EXPECT_GE(changes, 19);
    EXPECT_LE(changes, 21);
    // One point above the value used before: 15 still gives static, 16 a live picture. The officer
    // has already moved by 50, so the first live update must change the eye.
    officer->mHealth.value = 16;
    camera.Update();
    EXPECT_EQ(root->ViewedOfficerConscious(), 1);
    EXPECT_NE(camera.CameraEye().x, eyeBefore.x) << "it follows the officer again";
    camera.Hide();
    EXPECT_FALSE(camera.SnowPlaying()) << "hiding stops the snow";
}

// A button call answers 1 when the camera took the press and 0 when it left it alone. The cases
// share one HUD and run in order, each starting from the open or closed state the last one left.
TEST_F(CameraViewTest, ButtonsToggleTheCameraAndAreDeadForALiveDeathmatchPlayer) {
    Build();
    UIOfficerCamera& camera = AddCamera();
    // A second camera on the same officer, with a button of its own, so that only the switch
    // between cameras is tested.
    UIOfficerCamera& second = AddCamera(26, 36, 0);
    EXPECT_EQ(camera.OnGameButton(35, 1), 1);
    EXPECT_TRUE(camera.IsVisible());
    EXPECT_EQ(root->ActiveCamera(), &camera);
    EXPECT_EQ(second.OnGameButton(36, 1), 1);
    EXPECT_TRUE(second.IsVisible());
    EXPECT_FALSE(camera.IsVisible()) << "one camera at a time";
    EXPECT_EQ(second.OnGameButton(36, 0), 0) << "releases do nothing";
    // This press closing the camera also proves that the release above left it open.
    EXPECT_EQ(second.OnGameButton(36, 1), 1);
    EXPECT_FALSE(second.IsVisible()) << "a second press closes it";
    EXPECT_EQ(root->ActiveCamera(), nullptr);

    // The other element's camera answers only while that side is selected.
    UIOfficerCamera& other = AddCamera(30, 35, 1);
    EXPECT_EQ(other.OnGameButton(35, 1), 0);
    // An officer not present never opens.
    officer->mVisible.value = 0;
    EXPECT_EQ(camera.OnGameButton(35, 1), 0);
    // Restored so that the next refusal can come only from the game type.
    officer->mVisible.value = 1;

    wallGame.gameType = 1; // free-for-all
    EXPECT_EQ(camera.OnGameButton(35, 1), 0);
    EXPECT_FALSE(camera.IsVisible());
    Down();
    EXPECT_EQ(camera.OnGameButton(35, 1), 1) << "a downed deathmatch player may watch";
}

TEST_F(CameraViewTest, SelectingWhileDownTakesTheWholeScreenAndTheDeathViewGoesForGood) {
    Build();
    // Makes sure the main view exists at first, so that its absence below means it was removed.
    ASSERT_NE(root->FindHudElement(0), nullptr);
    Down();
    root->AddElement(new UIDeathView(*root, 2));
    UIOfficerCamera& camera = AddCamera();
    camera.Select();
    EXPECT_TRUE(camera.IsVisible());
    EXPECT_TRUE(camera.IsFullScreen());
    EXPECT_EQ(root->FindHudElement(0), nullptr);
    EXPECT_EQ(root->FindHudElement(2), nullptr);
    // A small camera is closed by a second press of its button. This one has to stay, because the
    // main view it replaced is no longer there to return to.
    camera.Select();
    EXPECT_TRUE(camera.IsVisible()) << "full screen is never left";
}

// A player whose inventory holds the wand in slot 2.
class WandTest : public CameraViewTest {
protected:
    // Builds a HUD around a player of its own, standing at the origin with zero angles. Straight
    // ahead is then the +z axis, and the tests can name the head's position by adding to the eye's
    // z.
    void SetUp() override {
        CameraViewTest::SetUp();
        // A body type of its own: the officers' data table is read already.
        CharDataText data = StandardCharData("TAC");
        // The order of the lines gives the slots: None is 0, plaingun 1 and OptiWand 2, which are
        // the numbers passed to Hold.
        data.items = "InventoryItems\n{\n"
                     " None 0 0 0 0 use 0 0 0 0 0 0 0\n"
                     " plaingun 0 0 0 0 0 0 0 0 0 0 0 0\n"
                     " OptiWand 0 0 0 0 0 0 0 0 0 0 0 0\n"
                     "}\n";
        SetData("TAC", data);
        carrier = SpawnChar("TAC");
        carrier->mCharID.value = 4;
        carrier->mCurCharRole.value = 0;
        carrier->mAIFriendly.value = 1;
        carrier->mHealth.value = 100;
        carrier->mPos.value = {0, 0, 0};
        carrier->mNextAimHeading.value = 0.0f;
        carrier->mNextAimPitch.value = 0.0f;
        // The carrier has to become the player before Build, so that the HUD is made for him.
        player = carrier;
        Build();
        root->RemoveElement(1); // the view control would give the angles; the character's own serve here
        wand = new UIOptiWandView(*root, 23);
        root->AddElement(wand);
    }
    // Puts a slot in hand and ready, then updates, since the view opens and closes in Update and
    // not when the inventory changes. Both values count: the right slot in any state but ready
    // does not open it.
    void Hold(int32_t item) {
        carrier->Inventory().mCurrentItem.value = static_cast<uint8_t>(item);
        carrier->Inventory().mState.value = kInvReady;
        wand->Update();
    }
    Char* carrier = nullptr;
    UIOptiWandView* wand = nullptr;
};

TEST_F(CameraViewTest, WithoutTheWandItemTheViewNeverOpens) {
    Build();
    // Lives on the stack and is not given to the root, so nothing but the calls below drives it.
    UIOptiWandView wandView(*root, 99);
    EXPECT_EQ(wandView.WandItem(), -1) << "the fixture's player carries no OptiWand";
    for (int i = 0; i < 3; ++i)
        wandView.Update();
    EXPECT_FALSE(wandView.IsVisible());
    EXPECT_EQ(wandView.OnGameButton(0, 1), 0);
    EXPECT_FALSE(wandView.IsSteering()) << "fire on a hidden view does not steer";
}

TEST_F(WandTest, TheViewIsOpenExactlyWhileTheWandIsInHandAndOpensStraightAhead) {
    ASSERT_EQ(wand->WandItem(), 2);
    Hold(2);
    ASSERT_TRUE(wand->IsVisible());
    const GVector eye = carrier->GetEyePoint();
    EXPECT_NEAR(wand->Tip().z, eye.z + 50.0f, 1e-3f) << "50 ahead of the eye";
    EXPECT_NEAR(wand->Tip().x, eye.x, 1e-3f);
    // Changing items: not in hand.
    carrier->Inventory().mState.value = kInvTakingOut;
    wand->Update();
    EXPECT_FALSE(wand->IsVisible());
    wand->OnGameButton(0, 1);
    EXPECT_FALSE(wand->IsSteering());
    Hold(1);
    EXPECT_FALSE(wand->IsVisible());
    Hold(2);
    EXPECT_TRUE(wand->IsVisible());
    EXPECT_EQ(wand->YawOffset(), 0.0f);
}

TEST_F(WandTest, SteeringStopsAt89DegreesAndReleasingFireFreezesTheHead) {
    Hold(2);
    wallGame.cursor = {100000, -100000};
    wand->AfterViewUpdate();
    EXPECT_EQ(wand->YawOffset(), 0.0f) << "no steering without fire";
    EXPECT_EQ(wand->OnGameButton(0, 1), 0) << "fire still reaches the others";
    ASSERT_TRUE(wand->IsSteering());
    // Put out again so that the result does not depend on whether the calls above moved the
    // cursor. A positive x turns the yaw up and a negative y the pitch down, and both run into
    // their limits.
    wallGame.cursor = {100000, -100000};
    wand->AfterViewUpdate();
    EXPECT_FLOAT_EQ(wand->YawOffset(), UIOptiWandView::kTurnLimit);
    EXPECT_FLOAT_EQ(wand->PitchOffset(), -UIOptiWandView::kTurnLimit);
    EXPECT_EQ(wallGame.cursor.x, 0) << "the cursor goes back to the centre";
    wand->OnGameButton(0, 0);
    // The cursor points back from the limit on purpose. A move further right would be cut off by
    // the limit and could not show whether the head is frozen.
    wallGame.cursor = {-40, 0};
    wand->AfterViewUpdate();
    EXPECT_FLOAT_EQ(wand->YawOffset(), UIOptiWandView::kTurnLimit) << "frozen";
    // The head stays straight ahead of the player; only the view turns.
    wand->Update();
    EXPECT_NEAR(wand->Tip().x, carrier->GetEyePoint().x, 1e-3f);
}

TEST_F(WandTest, AWall20AheadPutsTheHead4InFrontOfIt) {
    const GVector eye = carrier->GetEyePoint();
    // Each trace hits at the same point 20 ahead of the eye, whatever its ends are. It has to be
    // in place before Hold, whose update looks for the wall; the head then stops at 20 - 4 = 16
    // instead of 50.
    wallGame.wall = [eye](const GVector&, const GVector&, GVector& point) {
        point = {eye.x, eye.y, eye.z + 20.0f};
        return true;
    };
    Hold(2);
    EXPECT_NEAR(wand->Tip().z, eye.z + 16.0f, 1e-3f);
}
} // namespace
} // namespace hudtest
