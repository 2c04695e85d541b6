// The health and death meters: the flashes and cries of a loss, the picture
// and beat by health, and the flatline and its line while the player is down.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "platform/constants.h"
#include "ui/hud/UIMeters.h"
#include "ui/hud/UIViewElement.h"

namespace hudtest {
namespace {

// Drives the health and death meters through a built HUD and checks what they show and start.
// SetUp puts the pictures and layouts in place, which must happen before a test calls Build. Tests
// then change the player or the fake clock and call Update or Draw by hand, so nothing moves
// between calls. The results are read from the meters themselves, from the view's effect list and
// from the cries kept in game.dialogs.
class MetersTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Ten pictures for the health meter, "ui_h1" to "ui_h10".
        bmptest::Spec spec;
        spec.width = 20;
        spec.height = 10;
        for (int i = 1; i <= 10; ++i)
            Put("ui_h" + std::to_string(i) + ".bmp", bmptest::Make(spec, [](int, int) { return 0x00808080u; }));
        std::string layout = LayoutText();
        const std::string plain = IndicatorLine("HealthMeter");
        // The default line must occur in the layout text exactly as IndicatorLine writes it;
        // otherwise find gives npos and replace throws.
        layout.replace(layout.find(plain), plain.size(), IndicatorLine("HealthMeter", "ui_h%d", 10, 2, 1));
        // The death meter at the bottom right, so that its line has room to run left.
        const std::string death = IndicatorLine("DeathMeter");
        layout.replace(layout.find(death), death.size(), IndicatorLine("DeathMeter", "NONE", 0, 3));
        // The same layout goes under all five names, so the changed meters are there whichever of
        // them Build loads.
        for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat",
                                 "UIDeathmatch.dat"})
            Put(name, layout);
        // Full health from the start, so the first lower value a test sets is measured as a loss
        // from 100.
        player->mHealth.value = 100;
    }
    // Looked up in root on each call, so Build must have run and element 3 must be a health meter,
    // as the cast is used unchecked.
    UIHealthMeter& Health() { return *dynamic_cast<UIHealthMeter*>(root->FindHudElement(3)); }
    UIDeathMeter& Death() { return *dynamic_cast<UIDeathMeter*>(root->FindHudElement(4)); }
    UIViewElement& View() { return *dynamic_cast<UIViewElement*>(root->FindHudElement(0)); }
    // The kinds of the effects started since the last call, with a hit's loss
    // as the view keeps it (a thirtieth, at least 0.3).
    std::vector<std::pair<int32_t, float>> Effects() {
        std::vector<std::pair<int32_t, float>> out;
        for (size_t i = seen_; i < View().Effects().size(); ++i)
            out.push_back({View().Effects()[i]->kind, View().Effects()[i]->kind == 4 ? View().Effects()[i]->amount : 0});
        // Moves the mark to the end of the view's list. This works while the list only grows, and
        // Build does not reset it; these tests build once each.
        seen_ = View().Effects().size();
        return out;
    }
    // One change and one Update, so the loss is the difference from the health the meter saw at
    // its last Update.
    void Health(int32_t h) {
        player->mHealth.value = static_cast<uint16_t>(h);
        Health().Update();
    }
    size_t seen_ = 0;
};

TEST_F(MetersTest, ALossFlashesByItsSizeCriesOutAndShowsThePictureOfTheHealth) {
    Build();
    // Drops whatever the build started, so that the next call shows just the hit.
    Effects();
    EXPECT_FALSE(Health().IsVisible());
    Health(60);
    // 40 / 30 is 1.33, but the amount is capped at 1.
    EXPECT_EQ(Effects(), (std::vector<std::pair<int32_t, float>>{{4, 1.0f}})) << "a loss of 40";
    player->mHealth.value = 100;
    Health().Update();
    Effects();
    game.dialogs.clear();
    Health(95);
    // 5 / 30 is 0.17, which is raised to the floor of 0.3.
    EXPECT_EQ(Effects(), (std::vector<std::pair<int32_t, float>>{{4, 0.3f}}));
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(game.dialogs[0].speaker + "." + game.dialogs[0].event, "PLAYER.SHOT");
    EXPECT_TRUE(Health().IsVisible());
    // The pictures count from 0: health 95 of 100 over ten pictures is 9.5, cut to 9, and health
    // 15 below gives 1.
    EXPECT_EQ(Health().CurrentSprite(), 9);
    EXPECT_FLOAT_EQ(Health().FrameTime(), 0.95f);
    Health(16);
    Effects();
    Health(15);
    // The loss of 1 still flashes at the floor of 0.3, and at health 15 effect 2 starts as well.
    EXPECT_EQ(Effects(), (std::vector<std::pair<int32_t, float>>{{2, 0.0f}, {4, 0.3f}}));
    EXPECT_EQ(Health().CurrentSprite(), 1);
    Health(40);
    EXPECT_TRUE(Effects().empty()) << "healing starts nothing";
    // The losses to 95, 16 and 15 made one cry each; healing to 40 added none.
    EXPECT_EQ(game.dialogs.size(), 3u);
    Health(100);
    EXPECT_FALSE(Health().IsVisible());
}

TEST_F(MetersTest, OnLifeSupportTheSteadyDrainIsNoHit) {
    game.lifeSupport = true;
    Build();
    Health(95);
    EXPECT_EQ(Effects().size(), 1u);
    EXPECT_TRUE(game.dialogs.empty()) << "a loss of exactly the die rate";
    // A loss of 7 differs from the default rate of 5, so it counts as a hit. Once the rate is set
    // to 7 the same loss is silent.
    Health(88);
    EXPECT_EQ(game.dialogs.size(), 1u);
    game.config["DeathmatchDieRate"] = 7;
    Health(81);
    EXPECT_EQ(game.dialogs.size(), 1u);
}

TEST_F(MetersTest, ADownedPlayerIsNotCriedForAndTheDeathMeterShowsUnlessAnOfficerIsWatched) {
    Build();
    player->mState.value = kCharDowned;
    root->SetViewedOfficerConscious(0);
    Health(10);
    // While the player is down the loss starts no hit effect, only the one for low health.
    EXPECT_EQ(Effects(), (std::vector<std::pair<int32_t, float>>{{2, 0.0f}}));
    EXPECT_TRUE(game.dialogs.empty());
    Death().Update();
    EXPECT_TRUE(Death().IsVisible());
    // No loss this time, just another Update now that the death meter shows. By its value, 10
    // would give picture 1.
    Health(10);
    EXPECT_EQ(Health().CurrentSprite(), 0) << "beside the death meter the health meter shows its first picture";
    root->SetViewedOfficerConscious(1);
    Death().Update();
    EXPECT_FALSE(Death().IsVisible()) << "while a conscious officer's camera is watched";
    Health(10);
    EXPECT_FALSE(Health().IsVisible());
    player->mState.value = kCharDead;
    game.paintball = true;
    root->SetViewedOfficerConscious(0);
    Death().Update();
    EXPECT_FALSE(Death().IsVisible()) << "never in paintball";
}

TEST_F(MetersTest, TheFlatlineFadesOutInTenSecondsAndEscapeSilencesItWhileTheLineGrowsOn) {
    Build();
    player->mState.value = kCharDowned;
    root->SetViewedOfficerConscious(0);
    Death().Update();
    ASSERT_TRUE(Death().IsVisible());
    const int32_t start = Death().LineLeft();
    EXPECT_EQ(start, Death().LineRight() - 1);
    game.now = 101.0f;
    Death().Draw();
    // One second covers two fade steps, but a single Draw takes just one: 100 - 5 = 95.
    EXPECT_EQ(Death().Volume(), 95);
    EXPECT_EQ(Death().LineLeft(), start - 10);
    game.now = 101.4f;
    Death().Draw();
    EXPECT_EQ(Death().Volume(), 95) << "a step every half second";
    // 0.4 s is eight twentieths, yet the line grows by one step of 10 per Draw.
    EXPECT_EQ(Death().LineLeft(), start - 20) << "the line every twentieth of a second";
    EXPECT_EQ(Death().OnKeyDown(plat::VK_ESCAPE, 0), 0);
    for (int i = 0; i < 200; ++i) {
        // 0.6 s is longer than both step times, so each Draw would lower the volume if the tone
        // were still fading. 200 steps of 10 take the line to the left edge, where it stops at 0.
        game.now += 0.6f;
        Death().Draw();
    }
    EXPECT_EQ(Death().Volume(), 95) << "silenced: the fade stops with it";
    EXPECT_EQ(Death().LineLeft(), 0);
}

TEST_F(MetersTest, WithoutAKeyTheToneReachesSilenceAfterTwentySteps) {
    Build();
    player->mState.value = kCharDowned;
    root->SetViewedOfficerConscious(0);
    Death().Update();
    // Twenty steps of 5 bring 100 down to 0; the 21st Draw shows that the volume stays there.
    for (int i = 1; i <= 21; ++i) {
        game.now = 100.0f + 0.6f * static_cast<float>(i);
        Death().Draw();
    }
    EXPECT_EQ(Death().Volume(), 0);
    game.tutorial = true;
    const int32_t line = Death().LineLeft();
    game.now += 1.0f;
    Death().Draw();
    EXPECT_EQ(Death().LineLeft(), line) << "never drawn in the tutorial";
}

} // namespace
} // namespace hudtest
