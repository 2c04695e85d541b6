// The officers clearing the demo building in the real program, headless, on a
// copy of the demo whose office gunman is left out (the copy is compiled and
// lit here and played as a mod): the element stacks at the office door on the
// player's orders, opens it quietly or breaches it when it is locked and the
// side is dynamic, and clears the office. Then the AI manager's commands typed
// at the console, which run only with cheats on.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

// The demo's building without the blocks that name the entity, with extra keys added to the
// block of another.
std::string EditedDemo(const std::string& leftOut, const std::string& keyed, const std::string& keys) {
    const auto names = [](const std::string& block, const std::string& name) {
        return block.find("key TargetName " + name + "\n") != std::string::npos;
    };
    return democopy::EditedDemo([&](const std::string& block) { return !names(block, leftOut); },
                                [&](std::string& block) {
                                    if (!keyed.empty() && names(block, keyed)) block.insert(block.rfind("end\n"), keys);
                                });
}

// How far east (into the office, whose west wall is at x 400) any member of the element stood
// in the team's notes between the two places of the log.
float FarthestEast(const std::string& log, size_t from, size_t to) {
    float farthest = -1e9f;
    for (size_t at = log.find("AI team 2 action ", from); at < to; at = log.find("AI team 2 action ", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        for (size_t p = line.find("officer "); p != std::string::npos; p = line.find("officer ", p + 1)) {
            unsigned id = 0;
            float x = 0, y = 0, z = 0;
            if (std::sscanf(line.c_str() + p, "officer %u at %f,%f,%f", &id, &x, &y, &z) == 4)
                farthest = std::max(farthest, x);
        }
    }
    return farthest;
}

class DemoClearingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-clearing-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The edited building compiled and lit beside the build's textures, as the mod "quiet".
    void MakeQuietDemo(const std::string& doorKeys = "") {
        std::string error;
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "quiet", EditedDemo("gunman_a", "office_door", doorKeys), error))
            << error;
        mods = "quiet";
    }

    // The demo's debug notes after the frames; Enter skips the opening text.
    std::string Run(int frames, const std::string& keys, const std::string& orders, const std::string& options = "") {
        return democopy::RunDemo(folder, mods, frames, keys, orders, options);
    }

    fs::path folder;
    std::string mods;
};

// At 25 frames a second the element has 12 s to stack, then 60 s to clear the office.
constexpr int kClearFrames = 900 + 1500;
constexpr const char* kStackThenClear = "600:Stack:1:1:office:office_door,900:Clear:1:1:office:office_door";

TEST_F(DemoClearingEndToEnd, AQuietClearOpensTheOfficeDoorPiesTheDoorwayAndClearsTheOfficeOnce) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "a minute and a half of mission: normal build only";
    MakeQuietDemo();
    const std::string log = Run(kClearFrames, "", kStackThenClear);
    EXPECT_NE(log.find("Activating mod 'quiet'"), std::string::npos) << log;
    EXPECT_EQ(log.find("Placed BG1 'gunman_a'"), std::string::npos) << "the copy has no gunman";
    // The pair whose member stands nearest the door tries it.
    const size_t tried = log.find("_TEAM.I_TRY_DOOR.STEALTH");
    ASSERT_NE(tried, std::string::npos) << log;
    const size_t used = log.find(": generic use\n", tried);
    const size_t opened = log.find("Dialog line ELEMENT.STK_INT_DOROPEN.STEALTH", tried);
    const size_t pied = log.find(".PIE_CLEAR.STEALTH", tried);
    const size_t cleared = log.find("Dialog line ELEMENT.CLEARED.STEALTH", tried);
    EXPECT_LT(used, opened) << "the opener's use swings the door";
    EXPECT_LT(opened, pied) << log.substr(tried);
    EXPECT_LT(pied, cleared) << log.substr(tried);
    ASSERT_NE(cleared, std::string::npos) << log.substr(tried);
    EXPECT_EQ(Count(log, ".CLEARED."), 1u) << "one report";
    EXPECT_EQ(log.find("I_BREACH"), std::string::npos) << "a quiet entry";
    // The office's points are walked before the report: an officer goes well past the door.
    EXPECT_GT(FarthestEast(log, tried, cleared), 440.0f) << log.substr(tried, cleared - tried);
}

// F5 makes the side dynamic; the door is locked in this copy.
TEST_F(DemoClearingEndToEnd, ALoudClearBreachesTheLockedOfficeDoorAndClearsAtOnce) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "a minute and a half of mission: normal build only";
    MakeQuietDemo("    key spawnflags \"2\"\n");
    const std::string log = Run(kClearFrames, ",500:f5", kStackThenClear);
    const size_t breach = log.find(".I_BREACH.");
    ASSERT_NE(breach, std::string::npos) << log;
    EXPECT_EQ(log.find("I_TRY_DOOR"), std::string::npos) << "a locked door is not tried in a dynamic entry";
    // Blue1 carries the shotgun with its breaching rounds: the door is shot open, not blown.
    const size_t blown = log.find("benelli: using item", breach);
    EXPECT_EQ(log.find("Blowing semtex"), std::string::npos) << "the round comes before C2";
    const size_t cleared = log.find("Dialog line ELEMENT.CLEARED.", breach);
    ASSERT_NE(cleared, std::string::npos) << log.substr(breach);
    EXPECT_LT(blown, cleared) << log.substr(breach);
    EXPECT_LT(log.find("ELEMENT.DYNAMIC_ENTRY.", blown), cleared) << "the element goes in loudly";
    EXPECT_EQ(log.find("PIE_CLEAR", breach), std::string::npos) << "no pie: the element goes in at once";
    EXPECT_EQ(Count(log, ".CLEARED."), 1u);
}

// Up (bound to the console by a script) with Shift opens the console; the cheat word turns
// cheats on, without which the manager's commands are not run.
TEST_F(DemoClearingEndToEnd, TheConsolesAICommandsWriteTheCellDumpAndStopEveryBrainOnlyWithCheatsOn) {
    std::ofstream(folder / "aicon.con") << "mapkey +UP \"showconsole;\"\n";
    for (const bool cheats : {true, false}) {
        SCOPED_TRACE(cheats);
        fs::remove(folder / "AIDebug.txt");
        const std::string typed = std::string(",250:hold shift,251:up,252:release shift") +
                                  (cheats ? ",254:type rivetjam,255:enter" : "") +
                                  ",257:type ent AI printccm,258:enter,260:type ent AI stop,261:enter";
        const std::string log = Run(600, typed, "", "-console -script aicon.con");
        const size_t stop = log.find("Forwarding console command 'entity AI stop'");
        ASSERT_NE(stop, std::string::npos) << log;
        ASSERT_LT(log.find("AI team 2 action"), stop) << "the teams' notes come every 2 s";
        const bool notedAfter = log.find("AI team 2 action", stop) != std::string::npos;
        EXPECT_EQ(notedAfter, !cheats) << "a stopped manager thinks no more";
        const std::string dump = ReadAll(folder / "AIDebug.txt");
        if (cheats)
            EXPECT_EQ(dump.rfind("CELL 0 - lobby\n", 0), 0u) << dump.substr(0, 200);
        else
            EXPECT_TRUE(dump.empty()) << "nothing written without cheats";
    }
}

} // namespace
