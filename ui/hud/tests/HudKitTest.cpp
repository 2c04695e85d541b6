// The element kit: anchors, and the HUD buttons' states, colours, counts,
// labels, crosshairs and reticles over a player with the fixture's items.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "engine/GEngine.h"
#include "game/app/GameButtonTable.h"
#include "game/characters/CharItem.h"
#include "ui/hud/HudButton.h"
#include "ui/hud/HudButtonTable.h"
#include "ui/hud/HudShellElements.h"

namespace hudtest {
namespace {

// Anchors 0 to 7 run clockwise from the top centre to the top left corner, and 8 is the centre.
// Anchor 2 on 640 by 480 gives x = 640 - 10 = 630 and y = 480 / 2 = 240. Anchor 9 is the bare
// origin without the inset, and an unknown number such as 42 falls back to the centre.
TEST(HudAnchors, SitTenPixelsInsideTheScreensEdges) {
    struct Case {
        int32_t anchor;
        plat::Point small, large;
    } cases[] = {
        {0, {320, 10}, {512, 10}},   {1, {630, 10}, {1014, 10}},  {2, {630, 240}, {1014, 384}},
        {3, {630, 470}, {1014, 758}}, {4, {320, 470}, {512, 758}}, {5, {10, 470}, {10, 758}},
        {6, {10, 240}, {10, 384}},   {7, {10, 10}, {10, 10}},     {8, {320, 240}, {512, 384}},
        {9, {0, 0}, {0, 0}},         {42, {320, 240}, {512, 384}},
    };
    for (const Case& c : cases) {
        const plat::Point small = HudAnchorPoint(c.anchor, 640, 480);
        const plat::Point large = HudAnchorPoint(c.anchor, 1024, 768);
        EXPECT_EQ(small.x, c.small.x) << c.anchor;
        EXPECT_EQ(small.y, c.small.y) << c.anchor;
        EXPECT_EQ(large.x, c.large.x) << c.anchor;
        EXPECT_EQ(large.y, c.large.y) << c.anchor;
    }
}

// The layout lines name this game button as "toolkit", while presses and key labels go by number,
// so the two must agree.
constexpr int32_t kToolkit = 29;

// Each test writes its own button lines, builds a root from them and then drives the buttons by
// game button presses and by changes to the player's inventory.
class HudButtonTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        GEngine* engine = game.Engine();
        engine->CreateSprite("strip", 90, 30);
        for (const char* name : {"cross", "cross_dim", "cross_sel", "ui_dot_blue", "ui_dot_grey", "ui_triangle_blue",
                                 "ui_triangle_gray"})
            engine->CreateSprite(name, 8, 8);
        gun = static_cast<int16_t>(player->Inventory().IndexOfItem("lightgun"));
        // Gives the lightgun its strip picture and its three crosshairs: plain, dim and select.
        // The tests tell the crosshairs apart by these sprite names.
        Put("Items.dat", "Items\n{\nlightgun\t1\tstrip\tNONE\tNONE\tcross\tcross_dim\tcross_sel\tNONE\tNONE\t0\n}\n");
    }
    // A root whose buttons are those lines.
    HudRoot& BuildWith(const std::string& buttons) {
        Put("UIOfficerLead.dat", LayoutText({}, buttons));
        return Build();
    }
    // Null when the id is not there or belongs to another kind of element. Layout entries take ids
    // from 101 upward.
    HudButton* Button(int32_t id) { return dynamic_cast<HudButton*>(root->FindHudElement(id)); }
    // Writes the current item directly, so the inventory does not go through a switch and its
    // state stays as it was.
    void Hold(int16_t index) { player->Inventory().mCurrentItem.value = static_cast<uint8_t>(index); }
    // Asks the button for its two quads, as a drawing pass would, and returns the colour of the
    // first, or 0 if there is none.
    uint32_t Background(HudButton& button) {
        GPolySprite* quads[2] = {};
        EXPECT_EQ(button.GetRenderObjects(quads, 2), 2);
        return quads[0] ? quads[0]->colour : 0;
    }

    int16_t gun = 0;
};

// Entries 0 to 19 take the ids 101 to 120. Entries 20 to 24 all land on 121, each replacing the
// one before, so 20 + 1 = 21 buttons remain and the last one holds game button 24.
TEST_F(HudButtonTest, TwentyFiveEntriesLeaveOneButtonUnderTheLastId) {
    std::string lines;
    for (int32_t b = 0; b < 25; ++b)
        lines += std::string(GameButtonName(b)) + "\tNONE\t0\t0\t1\n";
    BuildWith(lines);
    int32_t buttons = 0;
    for (int32_t i = 0; i < root->ElementCount(); ++i)
        if (dynamic_cast<HudButton*>(root->ElementAt(i))) ++buttons;
    EXPECT_EQ(buttons, 21);
    ASSERT_NE(Button(121), nullptr);
    EXPECT_EQ(Button(121)->GameButton(), 24);
    EXPECT_EQ(Button(120)->GameButton(), 19);
}

// The second line takes over id 101 instead of opening 102. The first line has no item, so the
// lightgun's index proves which of them stayed.
TEST_F(HudButtonTest, ALaterEntryOfTheSameGameButtonReplacesTheEarlierOne) {
    BuildWith("toolkit\tNONE\t5\t5\t1\ntoolkit\tlightgun\t7\t7\t1\n");
    ASSERT_NE(Button(101), nullptr);
    EXPECT_EQ(Button(101)->ItemIndex(), gun);
    EXPECT_EQ(Button(102), nullptr);
}

TEST_F(HudButtonTest, ACountAboveThreeDigitsIsDrawnAs999) {
    BuildWith("toolkit\tlightgun\t0\t0\t1\n");
    player->GetItem(gun)->SetCount(1234);
    HudButton& button = *Button(101);
    EXPECT_FALSE(button.IsVisible()) << "a new button waits for weaponstatus";
    root->HandleGameButton(kGameButtonWeaponStatus, 1);
    ASSERT_TRUE(button.IsVisible());
    button.Update();
    // The colour is not needed here; the call makes the button go through a drawing pass before
    // its count text is read.
    Background(button);
    EXPECT_EQ(button.CountText(), "999");
    // The remembered count is capped as well, not just the text.
    EXPECT_EQ(button.LastCount(), 999);
}

TEST_F(HudButtonTest, APressFlashesBetweenTheAvailableAndSelectedColours) {
    BuildWith("toolkit\tlightgun\t0\t0\t1\n");
    player->GetItem(gun)->SetCount(3);
    HudButton& button = *Button(101);
    root->HandleGameButton(kGameButtonWeaponStatus, 1);
    button.Update();
    EXPECT_EQ(Background(button), kButtonAvailableColour);
    // The press sets the flash count to 4. The loop reads the colour at counts 4, 3, 2, 1 and 0,
    // and the odd ones show the selected colour. The fifth update finds the count at 0 and leaves
    // it there.
    root->HandleGameButton(kToolkit, 1);
    std::vector<uint32_t> colours;
    for (int step = 0; step < 5; ++step) {
        colours.push_back(Background(button));
        // Just over the 0.2 s a step needs, so each pass through the loop counts as one step.
        game.now += 0.21f;
        button.Update();
    }
    EXPECT_EQ(colours, (std::vector<uint32_t>{kButtonAvailableColour, kButtonSelectedColour, kButtonAvailableColour,
                                              kButtonSelectedColour, kButtonAvailableColour}));
    EXPECT_EQ(button.FlashCount(), 0);
    // A step of 0.2 s or less does not count.
    root->HandleGameButton(kToolkit, 1);
    game.now += 0.2f;
    button.Update();
    EXPECT_EQ(button.FlashCount(), 4);
}

TEST_F(HudButtonTest, TheKeyLabelFollowsTheBindingAndTheState) {
    game.keyLabels[kToolkit] = "T";
    BuildWith("toolkit\tlightgun\t0\t0\t1\n");
    HudButton& button = *Button(101);
    root->HandleGameButton(kGameButtonWeaponStatus, 1);
    player->GetItem(gun)->SetCount(0);
    button.Update();
    EXPECT_EQ(button.State(), HudButton::kUnavailable) << "a counted item that ran out";
    EXPECT_EQ(Background(button), kButtonUnavailableColour);
    // Running out changes the state and the colour, but the key label stays.
    EXPECT_EQ(button.Label(), "T");
    // Without a game button: always grey, never a label.
    auto* bare = new HudWeaponButton(*root, 150, 0, 0, -1, gun);
    root->AddElement(bare);
    // Shown directly, since this button was added by hand and no weaponstatus press follows.
    bare->Show();
    player->GetItem(gun)->SetCount(5);
    Hold(gun);
    bare->Update();
    // The state still follows the held item. Only the colour ignores it, so the two must be
    // checked apart.
    EXPECT_EQ(bare->State(), HudButton::kSelected);
    EXPECT_EQ(Background(*bare), kButtonUnavailableColour);
    EXPECT_EQ(bare->Label(), "");
}

TEST_F(HudButtonTest, SwitchingItemsDimsTheCrosshairUntilTheSwitchEnds) {
    BuildWith("toolkit\tlightgun\t0\t0\t1\n");
    player->GetItem(gun)->SetCount(5);
    auto& button = dynamic_cast<HudWeaponButton&>(*Button(101));
    Hold(gun);
    auto frame = [&] {
        // The fifth argument is the aim state, here 1. UpdateView hands it over before Update
        // runs, and both are needed for a frame.
        button.UpdateView(nullptr, GVector{0, 0, 0}, 0, 0, 1, 0, 0);
        button.Update();
    };
    frame();
    EXPECT_EQ(button.CrosshairState(), 1);
    EXPECT_EQ(button.Ready(), 1);
    // The item in hand stays the same; the inventory's state alone dims the crosshair and makes
    // the button not ready.
    player->Inventory().mState.value = kInvTakingOut;
    frame();
    EXPECT_EQ(button.CrosshairState(), 2);
    EXPECT_EQ(button.Ready(), 0);
    // Sprites are compared by pointer, which works because looking up a name again gives the
    // sprite made in SetUp.
    EXPECT_EQ(button.CurrentCrosshair(), game.Engine()->FindOrCreateSprite("cross_dim", false));
    player->Inventory().mState.value = kInvReady;
    frame();
    EXPECT_EQ(button.CrosshairState(), 1);
    EXPECT_EQ(button.CurrentCrosshair(), game.Engine()->FindOrCreateSprite("cross_sel", false))
        << "the aim state picks the select crosshair";
}

TEST_F(HudButtonTest, FireWhenReadyAsksForTheItemsUse) {
    BuildWith("toolkit\tlightgun\t0\t0\t1\n");
    player->GetItem(gun)->SetCount(5);
    auto& button = dynamic_cast<HudWeaponButton&>(*Button(101));
    Hold(gun);
    button.UpdateView(nullptr, GVector{0, 0, 0}, 0, 0, 0, 0, 0);
    button.Update();
    // Emptied first, so a use bit found later can only come from the presses in this test.
    root->InputWord() = 0;
    root->HandleGameButton(kGameButtonFire, 1);
    EXPECT_EQ(root->InputWord() & kInputItemUse, 0u) << "not aimed: not ready";
    // Same item and count as before, with only the aim state raised from 0 to 1. The button needs
    // this new frame before the press to become ready.
    button.UpdateView(nullptr, GVector{0, 0, 0}, 0, 0, 1, 0, 0);
    button.Update();
    root->HandleGameButton(kGameButtonFire, 1);
    EXPECT_EQ(root->InputWord() & kInputItemUse, kInputItemUse);
}

TEST_F(HudButtonTest, SwitchReticleStepsThroughTheDotsAndTriangles) {
    // Set before the build, because the button's item is checked right after it with no update
    // between.
    player->mPrimaryItem.value = static_cast<uint8_t>(gun);
    BuildWith("gun1\tNONE\t0\t0\t0\n");
    auto* button = dynamic_cast<HudGunButton*>(Button(101));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ItemIndex(), gun) << "gun1 shows the primary weapon";
    player->GetItem(gun)->SetCount(5);
    Hold(gun);
    std::vector<int32_t> modes{button->ReticleMode()};
    for (int i = 0; i < 3; ++i) {
        root->HandleGameButton(kGameButtonSwitchReticle, 1);
        modes.push_back(button->ReticleMode());
    }
    // Mode 1 is skipped: the steps go 0, 2, 3 and back to 0.
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 2, 3, 0}));
    // One more press takes the mode from 0 to 2, the one expected to show the blue dot.
    root->HandleGameButton(kGameButtonSwitchReticle, 1);
    button->UpdateView(nullptr, GVector{0, 0, 0}, 0, 0, 1, 0, 0);
    button->Update();
    game.aimFlag = 0;
    EXPECT_EQ(button->CurrentCrosshair(), game.Engine()->FindOrCreateSprite("ui_dot_blue", false));
}

} // namespace
} // namespace hudtest

namespace hudtest {
namespace {

// The gauge has four frames, 0 to 3, and counts as full at frame 3. The second argument of
// BeginCharge and the argument of EndCharge say whether a full gauge is kept.
TEST_F(HudButtonTest, TheProgressGaugeChargesWithinItsFrames) {
    game.Engine()->CreateSprite("gauge1", 40, 10);
    Put("UIOfficerLead.dat", "Indicators\n{\n" + IndicatorLine("Progress", "gauge%d", 1, 8, 4) + "}\nButtons\n{\n}\n");
    Build();
    auto* gauge = dynamic_cast<UIProgressGauge*>(root->FindHudElement(36));
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(gauge->IsVisible());
    gauge->BeginCharge(gun, 0);
    EXPECT_TRUE(gauge->IsVisible());
    EXPECT_EQ(gauge->ChargeItem(), gun);
    // Frame 3 is taken, then 7 and -1 are ignored rather than clamped, or -1 would have moved the
    // gauge back to 0.
    for (int32_t frame : {3, 7, -1}) // only frames 0..3 take
        gauge->SetFrame(frame);
    EXPECT_TRUE(gauge->IsAtLastFrame());
    gauge->EndCharge(1);
    EXPECT_FALSE(gauge->IsVisible());
    EXPECT_EQ(gauge->CurrentFrame(), 3) << "kept at its last frame";
    gauge->BeginCharge(gun, 1);
    // The gauge was full, so beginning again with keep set leaves it at frame 3.
    EXPECT_EQ(gauge->CurrentFrame(), 3);
    gauge->SetFrame(1);
    gauge->BeginCharge(gun, 1);
    EXPECT_EQ(gauge->CurrentFrame(), 0) << "keep holds only a full gauge";
    gauge->SetFrame(3);
    // Without keep even a full gauge goes back to frame 0 when the charge ends.
    gauge->EndCharge(0);
    EXPECT_EQ(gauge->CurrentFrame(), 0);
}

} // namespace
} // namespace hudtest
