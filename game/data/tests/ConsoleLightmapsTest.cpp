// The console's lightmap commands on a scene loaded by the engine.
#include <gtest/gtest.h>

#include "engine/scene/tests/SceneTestSupport.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/KeyNames.h"
#include "game/data/tests/ConsoleTestSupport.h"
#include "platform/clock.h"
#include "platform/constants.h"

// Puts a console on top of scenes that the engine really loads, with a fake game behind the
// console. The clock is frozen at 5000 ms, so no time passes in a build unless a test moves the
// clock itself.
class ConsoleLightmaps : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        plat::headless::FreezeClock(5000);
    }
    // Writes the scene file anew before opening it, so any lightmaps that an earlier build stored
    // in it are gone.
    ResourceHandle LoadScene(const std::string& source) {
        WriteScene("rooms", source);
        return engine->FindOrCreateScene("rooms", 1, 0);
    }
    std::string LastLine() const { return console.LineCount() ? console.Line(console.LineCount() - 1) : ""; }

    console_test::FakeGame consoleGame;
    ConsoleWindow console{plat::Rect{0, 330, 640, 480}, consoleGame, GetStandardKeyNames()};
};

TEST_F(ConsoleLightmaps, WithoutALoadedSceneNothingIsBuilt) {
    EXPECT_EQ(console.CmdBuildLightmaps("", 0), 1);
    EXPECT_EQ(LastLine(), "Scene not loaded");
    // A handle whose scene has been unloaded is treated like handle 0.
    const ResourceHandle h = LoadScene(kLitTwoRooms);
    engine->UnloadScene(h);
    console.CmdBuildLightmaps("fast", h);
    EXPECT_EQ(LastLine(), "Scene not loaded");
    // Each of the two attempts printed one line and no more.
    EXPECT_EQ(console.LineCount(), 2);
}

TEST_F(ConsoleLightmaps, ASceneWithoutLightsIsNamed) {
    const ResourceHandle h = LoadScene(kTwoRooms);
    EXPECT_EQ(console.CmdBuildLightmaps("", h), 1);
    EXPECT_EQ(LastLine(), "rooms does not contain any lights");
    // A refused build leaves the lighting mode alone.
    EXPECT_EQ(engine->lightingMode, 3);
}

TEST_F(ConsoleLightmaps, BuildReportsItsModeAndAtLeastOneSecondThenRefusesToRunAgain) {
    const struct {
        const char* word;
        const char* report;
    } cases[] = {
        {"fast", "Lightmaps built successfully (fast mode).  1 seconds"},
        {"-FASTER", "Lightmaps built successfully (fast mode).  1 seconds"},
        {"", "Lightmaps built successfully.  1 seconds"},
        {"quick", "Lightmaps built successfully.  1 seconds"},
    };
    for (const auto& c : cases) {
        const ResourceHandle h = LoadScene(kLitTwoRooms);
        // A successful build leaves the mode at 4, so it is set back to 3 for the check in the
        // next round to mean anything.
        engine->lightingMode = 3;
        EXPECT_EQ(console.CmdBuildLightmaps(c.word, h), 1);
        EXPECT_EQ(LastLine(), c.report) << c.word;
        EXPECT_EQ(engine->lightingMode, 4);
        engine->UnloadScene(h);
    }

    // The file now holds lightmaps: a second build is refused and rewrites nothing.
    const ResourceHandle h = engine->FindOrCreateScene("rooms", 1, 0);
    const std::vector<uint8_t> lit = ReadBytes("rooms.scn");
    // Boxes are collected across calls; clearing them makes the count of one below belong to this
    // build.
    plat::headless::ClearMessageBoxes();
    console.CmdBuildLightmaps("fast", h);
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::headless::MessageBoxes()[0].text, "Lightmaps have already been created for this scene.");
    EXPECT_EQ(LastLine(), "Lightmap generation cancelled");
    EXPECT_EQ(ReadBytes("rooms.scn"), lit);
}

TEST_F(ConsoleLightmaps, SecondsAreTheElapsedTime) {
    const ResourceHandle h = LoadScene(kLitTwoRooms);
    // Each look at the queue takes a second and a half of the clock.
    plat::headless::SetIdleSource([] { plat::headless::AdvanceTime(1500); });
    console.CmdBuildLightmaps("", h);
    // The idle source is global to the headless platform, so it is removed before anything else
    // can move the clock.
    plat::headless::SetIdleSource(nullptr);
    const std::string line = LastLine();
    // The number stands behind the last pair of blanks in the line. rfind gives their position, +
    // 2 steps over them, and atoi stops at the blank before "seconds".
    const int seconds = std::atoi(line.c_str() + line.rfind("  ") + 2);
    EXPECT_EQ(line.rfind("Lightmaps built successfully.  ", 0), 0u) << line;
    EXPECT_GE(seconds, 1);
    // The clock started at 5000 and moved only in steps of 1500 ms, and the division drops the
    // fraction: three looks give 4500 ms and so 4 seconds.
    EXPECT_EQ(seconds, (static_cast<int>(plat::timeGetTime()) - 5000) / 1000);
}

TEST_F(ConsoleLightmaps, EscapeAndYesCancelTheBuild) {
    const ResourceHandle h = LoadScene(kLitTwoRooms);
    // The handler answers yes to the box that asks about cancelling. It has to be set before the
    // build starts, since the build runs to its end inside the command.
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord&) { return plat::IDYES; });
    plat::Msg escape;
    escape.message = plat::WM_KEYDOWN;
    escape.wParam = plat::VK_ESCAPE;
    // The key is put in the queue beforehand, so the build finds it when it looks at its messages.
    plat::headless::PushMessage(escape);
    console.CmdBuildLightmaps("", h);
    plat::headless::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(LastLine(), "Lightmap generation cancelled");
    // A cancelled build leaves no lightmaps loaded and doesn't switch the lighting mode.
    EXPECT_EQ(engine->GetSceneWorld(h)->lightmapsLoaded, 0u);
    EXPECT_EQ(engine->lightingMode, 3);
}

TEST_F(ConsoleLightmaps, LmapsSwitchesToLightmappedLighting) {
    EXPECT_EQ(console.CmdLmaps(), 1);
    EXPECT_EQ(engine->lightingMode, 4);
}
