// The throw meter and progress gauge on the "Progress" line, and the timed
// tutorial text.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "ui/hud/UIThrowMeter.h"
#include "ui/hud/UITimedText.h"

namespace hudtest {
namespace {

// Checks three timed HUD elements by moving the fake game's clock and calling their Update by
// hand. The throw meter turns the time held into a frame and, on release, the frame into the
// strength stored in the player. The gauge is a second element on the same layout line, shown
// while a charge is under way. The tutorial text follows a message key in the player and hides
// itself after its duration. Tests that need a certain frame count call Frames before Build, since
// the layout is read there.
constexpr int32_t kHalfThrow = 48, kFullThrow = 49;

class ThrowAndTextTest : public HudTest {
protected:
    // The "Progress" line with that many frames.
    void Frames(int frames) {
        // The plain line is cut out by its exact text, so IndicatorLine must produce what
        // LayoutText contains.
        std::string layout = LayoutText();
        const std::string plain = IndicatorLine("Progress");
        layout.replace(layout.find(plain), plain.size(), IndicatorLine("Progress", "NONE", 0, 2, frames));
        for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat",
                                 "UIDeathmatch.dat"})
            Put(name, layout);
    }
    UIThrowMeter& Meter() { return *dynamic_cast<UIThrowMeter*>(root->FindHudElement(35)); }
    UIProgressGauge& Gauge() { return *dynamic_cast<UIProgressGauge*>(root->FindHudElement(36)); }
    // Held for that long from now, updated every hundredth of a second.
    void Hold(float seconds) {
        const float start = game.now;
        // The time is computed from the start for each step instead of being added up, and the
        // small margin keeps the last step in despite rounding. One second gives 101 updates, from
        // 0.00 to 1.00.
        for (int i = 0; static_cast<float>(i) * 0.01f <= seconds + 1e-4f; ++i) {
            game.now = start + static_cast<float>(i) * 0.01f;
            Meter().Update();
        }
    }
    int32_t Held() const { return player->GetHeldItemIndex(); }
};

// The strengths fit (frame + 1) * 100 / frames: the first of ten frames gives 10, and the sixth,
// reached after a second, gives 60.
TEST_F(ThrowAndTextTest, TheMeterFillsInTheThrowTimeAndAReleaseGivesTheStrengthReached) {
    Frames(10);
    Build();
    EXPECT_FLOAT_EQ(Meter().FrameTime(), 0.2f) << "20 over ten frames";
    EXPECT_FALSE(Meter().IsVisible());
    Meter().Open(Held());
    EXPECT_TRUE(Meter().IsVisible());
    Meter().Release();
    EXPECT_EQ(player->mUseStrength.value, 10) << "at once: ten percent, never nothing";
    game.now += 2.5f;
    Meter().Open(Held());
    Hold(1.0f);
    Meter().Release();
    EXPECT_EQ(player->mUseStrength.value, 60);
    EXPECT_FALSE(Meter().IsVisible());
}

// The pause must be longer than two seconds: at exactly 2.0 the meter stays shut, at 2.1 it opens.
TEST_F(ThrowAndTextTest, AThrowCannotStartAgainWithinTwoSeconds) {
    Frames(10);
    Build();
    game.now += 5.0f;
    Meter().Open(Held());
    Meter().Release();
    game.now += 2.0f;
    Meter().Open(Held());
    EXPECT_FALSE(Meter().IsVisible());
    game.now += 0.1f;
    Meter().Open(Held());
    EXPECT_TRUE(Meter().IsVisible());
}

// Frame index 5 exists only with more than five frames. With five, the half-throw button pins
// nothing and the meter simply runs on to index 1. The full throw pins index 4 or 9.
TEST_F(ThrowAndTextTest, HalfThrowPinsTheSixthFrameOnlyAboveFiveFramesAndFullThrowTheLast) {
    for (int frames : {5, 10}) {
        Frames(frames);
        Build();
        Meter().Open(Held());
        root->HandleGameButton(kHalfThrow, 1);
        Meter().Update();
        EXPECT_EQ(Meter().CurrentFrame(), frames > 5 ? 5 : 1) << frames << " frames";
        root->HandleGameButton(kHalfThrow, 0);
        root->HandleGameButton(kFullThrow, 1);
        Meter().Update();
        EXPECT_EQ(Meter().CurrentFrame(), frames - 1);
    }
    // The meter left from the loop has ten frames and stands on the last one, hence 100.
    Meter().Release();
    EXPECT_EQ(player->mUseStrength.value, 100);
}

TEST_F(ThrowAndTextTest, SwitchingItemsEndsTheThrowAtTheStrengthReached) {
    Frames(10);
    Build();
    game.now += 5.0f;
    // Opening for an index other than the held one looks to the next Update like a change of item.
    // The meter then stands on its second frame of ten, which gives 20.
    Meter().Open(Held() + 1);
    Meter().Update();
    EXPECT_FALSE(Meter().IsVisible());
    EXPECT_EQ(player->mUseStrength.value, 20);
}

TEST_F(ThrowAndTextTest, TheGaugeStartsHiddenAndFollowsTheChargeButtons) {
    Frames(10);
    Build();
    EXPECT_FALSE(Gauge().IsVisible());
    Gauge().BeginCharge(2, 0);
    EXPECT_TRUE(Gauge().IsVisible());
    Gauge().Update();
    EXPECT_EQ(Gauge().CurrentFrame(), 0) << "no progress on an item without any";
    Gauge().EndCharge(0);
    EXPECT_FALSE(Gauge().IsVisible());
}

// The box comes to 160, 420, 480, 450. The panel keeps its sides and its bottom and grows upwards:
// 51 high for one line and 85 for three, so a further line adds 17.
TEST_F(ThrowAndTextTest, TheTutorialPanelSitsAtTheScreensFootAndGrowsWithItsLines) {
    game.width = 640;
    game.height = 480;
    const plat::Rect box{640 / 2 - 640 / 4, 480 - 480 / 8, 640 / 2 + 640 / 4, 480 - 480 / 16};
    const plat::Rect one = UITimedText::PanelFor(box, 1, 12);
    EXPECT_EQ(one.left, 160);
    EXPECT_EQ(one.right, 480);
    EXPECT_EQ(one.bottom, 450);
    EXPECT_EQ(one.bottom - one.top, 51);
    EXPECT_EQ(UITimedText::PanelFor(box, 3, 12).top, 450 - 85);
}

TEST_F(ThrowAndTextTest, ANewMessageRestartsItsTimeAndAnEmptyTextIsNeverDrawn) {
    Build();
    UITutorialText text(*root, 17, "Hel_12pt_GOLD-Slides", plat::Rect{160, 420, 480, 450});
    game.strings["tut_move"] = "Walk with the arrow keys.";
    game.strings["tut_look"] = "Look with the mouse.";
    EXPECT_FLOAT_EQ(text.Duration(), 8.0f);
    text.Update();
    EXPECT_FALSE(text.IsVisible());
    player->mTutorialMsg.value.Assign("tut_move");
    text.Update();
    EXPECT_TRUE(text.IsVisible());
    EXPECT_EQ(text.Text(), "Walk with the arrow keys.");
    game.now += 5.0f;
    // The new key arrives 5 s into the first message's 8 s. Its expiry is counted from now, not
    // from the old start.
    player->mTutorialMsg.value.Assign("tut_look");
    text.Update();
    EXPECT_EQ(text.Text(), "Look with the mouse.");
    EXPECT_FLOAT_EQ(text.Expiry(), game.now + 8.0f);
    game.now += 8.0f;
    text.Update();
    EXPECT_TRUE(text.IsVisible()) << "the deadline must be passed";
    game.now += 0.1f;
    text.Update();
    EXPECT_FALSE(text.IsVisible());

    // The setting is changed before the element is made, so the new one starts with 3 s in place
    // of the default 8.
    game.config["TutorialTextDuration"] = 3.0f;
    UITimedText empty(*root, 40, "", "Hel_12pt_GOLD-Slides", plat::Rect{160, 420, 480, 450});
    EXPECT_FLOAT_EQ(empty.Duration(), 3.0f);
    empty.Show();
    empty.Draw();
    EXPECT_TRUE(empty.IsVisible());
    EXPECT_TRUE(empty.Text().empty());
}

} // namespace
} // namespace hudtest
