// The view control's mouse look and movement bits, and the indicators that
// follow the view, the AI's mode and what lies in front of the player.
#include <gtest/gtest.h>

#include <functional>

#include "HudTestSupport.h"
#include "game/entity/AIServices.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UIViewControl.h"

namespace hudtest {
namespace {

// Keeps what the HUD asked for apart from what the AI is doing, so a request alone does not change
// the reported mode. A test moves the AI by setting its value directly. Sides are 0 and 1, the
// bounds of both arrays.
class FakeAIStatus : public AIStatusService {
public:
    void SetDynamicMode(int32_t value, int32_t side) override {
        asked[side] = value;
        // Packs side and value: dynamic for side 0 is 1, and not dynamic for side 1 is 10.
        calls.push_back(side * 10 + value);
    }
    int32_t GetAIDynamicMode(int32_t side) const override { return aiDynamic[side]; }
    int32_t GetDynamicMode(int32_t side) const override { return asked[side]; }
    int32_t aiDynamic[2] = {0, 0};
    int32_t asked[2] = {0, 0};
    std::vector<int32_t> calls;
};

class HudViewTest : public HudTest {
protected:
    void TearDown() override {
        // The service is a member of this fixture, so the pointer to it is cleared before the
        // fixture goes.
        SetAIStatusService(nullptr);
        HudTest::TearDown();
    }
    // Needs a built root, and refers to the current one: after another Build the element must be
    // fetched again.
    UIViewControl& Control() { return *dynamic_cast<UIViewControl*>(root->FindHudElement(1)); }
    UIModeIndicator& Mode() { return *dynamic_cast<UIModeIndicator*>(root->FindHudElement(7)); }
    void Press(int32_t button) { root->HandleGameButton(button, 1); }
    void Release(int32_t button) { root->HandleGameButton(button, 0); }
    // The word is cleared first, so the result holds only the bits that this one update set.
    uint32_t MoveBits() {
        root->InputWord() = 0;
        Control().Update();
        return root->InputWord();
    }
    FakeAIStatus status;
};

TEST_F(HudViewTest, MouseLookIsSlowedByTheZoomAndThePitchStopsShortOfStraightUp) {
    Build();
    const float s = Control().SensitivityX();
    float heading = 0, pitch = 0, start = 0;
    Control().AfterViewUpdate(); // the first look only centres
    Control().GetViewAngles(start, pitch);
    root->SetZoomFactor(4.0f);
    game.cursor = {40, 0};
    EXPECT_EQ(Control().AfterViewUpdate(), 1);
    Control().GetViewAngles(heading, pitch);
    // A travel of 40 at zoom 4 counts as 10, times the sensitivity.
    EXPECT_NEAR(heading - start, 10.0f * s, 1e-6f);
    EXPECT_EQ(game.cursor.x, 0) << "the cursor goes back to the centre";
    // Both travels are far too large, so the pitch ends at its limit of about 1.5533 radians,
    // which is 89 degrees, up or down.
    for (int dy : {100000, -100000}) {
        game.cursor = {0, dy};
        Control().AfterViewUpdate();
        Control().GetViewAngles(heading, pitch);
        EXPECT_FLOAT_EQ(pitch, dy > 0 ? 1.5533431f : -1.5533431f);
    }
    // While a helmet camera is steered, the player's view rests.
    root->HandleGameButton(47, 1);
    // The camera lives on the stack, so it must stop being the active one before the test ends.
    UIOfficerCamera camera(*root, 25, *player, 35, 0);
    root->SetActiveCamera(&camera);
    game.cursor = {40, 0};
    EXPECT_EQ(Control().AfterViewUpdate(), 0);
    root->SetActiveCamera(nullptr);
    // Back from the camera, the travel the view did not see is dropped again.
    Control().GetViewAngles(start, pitch);
    // The look is handled again and returns 1, yet the 40 set while the camera was steered does
    // not turn the heading.
    EXPECT_EQ(Control().AfterViewUpdate(), 1);
    Control().GetViewAngles(heading, pitch);
    EXPECT_EQ(heading, start);
}

// The view turns only by travel it saw from the centre it put the cursor at: not by the menus'
// last click before the mission, nor by what the cursor did while the focus was away, the
// window was resized or the view was hidden (Tab, the console).
TEST_F(HudViewTest, TheViewIgnoresTravelItDidNotSee) {
    // Each case does something between two looks and says whether the next look may still turn the
    // view. The first does nothing and shows that the others fail to turn because of their
    // interruption.
    const struct {
        const char* what;
        std::function<void()> between;
        bool turns;
    } cases[] = {
        {"a look after a look", [] {}, true},
        {"the focus or the window size changed", [this] { ++game.pointerBreaks; }, false},
        {"the view was hidden",
         [this] {
             Control().Hide();
             EXPECT_EQ(Control().AfterViewUpdate(), 0);
             Control().Show();
         },
         false},
    };
    Build();
    float start = 0, heading = 0, pitch = 0;
    Control().GetViewAngles(start, pitch);
    game.cursor = {300, -200}; // where the menus' last click left the pointer
    // The return value tells that the view handled the look, not that it turned: it is 1 here
    // although the travel is dropped.
    EXPECT_EQ(Control().AfterViewUpdate(), 1);
    Control().GetViewAngles(heading, pitch);
    EXPECT_FLOAT_EQ(heading, start) << "the mission opens looking where the player stands";
    EXPECT_FLOAT_EQ(pitch, 0.0f) << "not at the floor or the ceiling";
    EXPECT_EQ(game.cursor.x, 0) << "yet the cursor is centred";
    for (const auto& c : cases) {
        c.between();
        float before = 0, after = 0;
        Control().GetViewAngles(before, pitch);
        game.cursor = {50, 0};
        const int32_t centredBefore = game.centred;
        EXPECT_EQ(Control().AfterViewUpdate(), 1) << c.what;
        Control().GetViewAngles(after, pitch);
        EXPECT_EQ(after != before, c.turns) << c.what;
        // Even a look whose travel is dropped centres the cursor, once; the look after it is
        // measured from there.
        EXPECT_EQ(game.centred, centredBefore + 1) << c.what;
        // The next look, from the centre, turns again.
        game.cursor = {50, 0};
        Control().AfterViewUpdate();
        Control().GetViewAngles(before, pitch);
        EXPECT_NE(before, after) << c.what;
    }
}

TEST_F(HudViewTest, HeldMovementButtonsGiveOneBitPerAxis) {
    Build();
    // The mask takes the four direction bits and the stop bit 0x4000, so this also proves that no
    // direction is set.
    EXPECT_EQ(MoveBits() & 0x400F, 0x4000u) << "nothing held: stop";
    Press(12);
    Press(13);
    EXPECT_EQ(MoveBits() & 0xF, 0x1u) << "up wins over down";
    Release(12);
    Release(13);
    Press(15);
    Press(14);
    EXPECT_EQ(MoveBits() & 0xF, 0x4u) << "left wins over right";
    Press(1);
    // The two bits of 0x30 carry the pace: 0x20 while button 1 is held in stealth, and neither
    // once it is let go.
    EXPECT_EQ(MoveBits() & 0x30, 0x20u) << "moving fast in stealth";
    Release(1);
    EXPECT_EQ(MoveBits() & 0x30, 0u);
    Release(15);
    Release(14);
    // With all buttons released nothing may stay remembered as held, or the player would walk on.
    EXPECT_EQ(Control().MovementKeys(), 0u);
}

TEST_F(HudViewTest, StanceAndLeanButtonsAskOnlyForAChange) {
    Build();
    // Sends one button on a cleared word and keeps only the stance bits, 0x1000 to stand and
    // 0x2000 to crouch, and the three lean bits from 0x1000000 to 0x4000000.
    auto pressed = [&](int32_t button, int32_t state = 1) {
        root->InputWord() = 0;
        root->HandleGameButton(button, state);
        return root->InputWord() & 0x7003000u;
    };
    // The stance is read from the view's height: at the crouch offset the player counts as
    // crouched, at 0 as standing. The test sets it by hand, as no movement runs here.
    player->mViewOffset.value.y = player->mCrouchOffset.value;
    EXPECT_EQ(pressed(3), 0u) << "crouch while crouched";
    EXPECT_EQ(pressed(5), 0x1000u) << "the toggle stands";
    EXPECT_EQ(pressed(46, 0), 0x1000u) << "letting go of the held crouch stands";
    player->mViewOffset.value.y = 0.0f;
    EXPECT_EQ(pressed(5), 0x2000u) << "the toggle crouches";
    EXPECT_EQ(pressed(4), 0u) << "stand while standing";
    EXPECT_EQ(pressed(10, 0), 0u) << "releasing a held lean while upright";
    EXPECT_EQ(pressed(7), 0x1000000u);
    // From here the game reports a lean to the left, so the same button that asked for it above
    // asks for nothing.
    game.leanSide = 2;
    EXPECT_EQ(pressed(7), 0u) << "already leaning left";
    EXPECT_EQ(pressed(9), 0x4000000u);
}

// The mode is 2 while dynamic plus 1 while button 1 is held. Button 17 takes 2 to 0, holding
// button 1 gives 1, button 16 gives 3, button 17 returns to 1 and letting go of button 1 ends at
// 0.
TEST_F(HudViewTest, OutsideTeamGamesTheModeMovesByTwo) {
    game.gameType = 1;
    Put("UIDeathmatch.dat", LayoutText());
    Build();
    ASSERT_EQ(Mode().Mode(), 2) << "free-for-all starts dynamic";
    Press(17);
    EXPECT_EQ(Mode().Mode(), 0);
    Press(1);
    EXPECT_EQ(Mode().Mode(), 1);
    Press(16);
    EXPECT_EQ(Mode().Mode(), 3);
    Press(16);
    EXPECT_EQ(Mode().Mode(), 3) << "dynamic while dynamic";
    Press(17);
    EXPECT_EQ(Mode().Mode(), 1);
    Release(1);
    EXPECT_EQ(Mode().Mode(), 0);
    // Outside team games the mode changes at once and nothing is called out by radio.
    EXPECT_TRUE(game.dialogs.empty());
}

TEST_F(HudViewTest, InTeamGamesOnlyTheLeaderAsksAndTheModeFollowsTheAI) {
    SetAIStatusService(&status);
    player->mCurCharRole.value = 1;
    Put("UIOfficer.dat", LayoutText());
    Build();
    ASSERT_EQ(Mode().Mode(), 0);
    Press(16);
    EXPECT_EQ(Mode().Mode(), 0);
    EXPECT_TRUE(status.calls.empty()) << "an officer cannot change the mode";
    // The change now comes from the AI, and the next update takes it over although this player
    // could not ask for it.
    status.aiDynamic[0] = 1;
    Mode().Update();
    EXPECT_EQ(Mode().Mode(), 2) << "the AI went dynamic";
    EXPECT_TRUE(game.dialogs.empty()) << "only a leader calls it out";
    EXPECT_EQ(root->InputWord() & 0x30, 0x10u);
    status.aiDynamic[0] = 0;
    Mode().Update();
    EXPECT_EQ(Mode().Mode(), 0);

    player->mCurCharRole.value = 0;
    Put("UIOfficerLead.dat", LayoutText());
    Build();
    // Forgets earlier requests, so that only the leader's press is counted below.
    status.calls.clear();
    Press(16);
    // The press only asks. The mode stays at 0 because the AI still reports that it is not
    // dynamic.
    EXPECT_EQ(Mode().Mode(), 0) << "the leader's press goes by radio";
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(game.dialogs[0].event, "DYNAMIC");
    EXPECT_EQ(game.dialogs[0].audience, 2);
    // One request, packed as side 0 with value 1.
    EXPECT_EQ(status.calls, (std::vector<int32_t>{1}));
    Mode().RestoreDynamic();
    EXPECT_EQ(status.calls.back(), 1);
}

// The hit at 80 is within reach and the one at 130 is not. With the wall at 40 the same hit at 80
// lies behind it, so the trace finds nothing.
TEST_F(HudViewTest, TheInteractTickShowsACharacterWithinReachAndNotBehindAWall) {
    Build();
    auto* tick = dynamic_cast<UIInteractTick*>(root->FindHudElement(22));
    ASSERT_NE(tick, nullptr);
    Char* other = SpawnChar("BG1");
    struct Case {
        const char* what;
        GameEntity* hit;
        float distance, wall;
        bool shown;
    } cases[] = {
        {"a character near", other, 80.0f, 1e9f, true},
        {"a character too far", other, 130.0f, 1e9f, false},
        {"a wall in between", other, 80.0f, 40.0f, false},
        {"nothing", nullptr, 0.0f, 1e9f, false},
    };
    for (const Case& c : cases) {
        game.traceHit = c.hit;
        game.traceHitDistance = c.distance;
        game.wallDistance = c.wall;
        // One tick serves all the cases: the first shows it, so the second must hide it again and
        // not merely leave it hidden.
        tick->Update();
        EXPECT_EQ(tick->IsVisible(), c.shown) << c.what;
    }
}

TEST_F(HudViewTest, TheUseAndExitIndicatorsFollowTheViewsFlags) {
    Build();
    HudElement* use = root->FindHudElement(10);
    HudElement* exit = root->FindHudElement(11);
    // Only the game's flags change in this test; the root's update carries them to the indicators.
    game.useFlag = 1;
    root->Update();
    EXPECT_TRUE(use->IsVisible());
    EXPECT_FALSE(exit->IsVisible());
    root->InputWord() = 0;
    // The same button does what the view offers: with the use flag it sets 0x40000 in the input
    // word, and with the exit flag below it opens the quit prompt.
    Press(2);
    EXPECT_EQ(root->InputWord() & 0x40000, 0x40000u);
    game.useFlag = 0;
    game.exitFlag = 1;
    root->Update();
    EXPECT_FALSE(use->IsVisible());
    Press(2);
    EXPECT_EQ(game.quitPrompts, 1);
}

} // namespace
} // namespace hudtest
