// The demo mission won in the real program, headless, as a new player plays it:
// from the main menu, Single Mission, the demo building, Next, Next, Start; the
// element breaches and clears the office and clears the store room, restrains
// the gunman (neutralised or giving up) and the worker, and brings the worker
// out. Every objective is then complete, the closing line plays and the result
// form, then the debrief, show the mission won with the counts of what happened.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class DemoWonEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { folder = democopy::NewGameFolder("vesk-demo-won-"); }
    void TearDown() override { fs::remove_all(folder); }

    static void ExpectGolden(const std::string& shot, const char* name) {
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / name;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        EXPECT_TRUE(!shot.empty() && shot == ReadAll(golden)) << "the frame differs from " << golden;
    }

    fs::path folder;
};

// The menus' clicks (1920 x 1080): Single Mission, the demo building, Next, Next, Start; the
// opening texts skipped. The orders as the command menu gives them, each at its frame: the
// gunman is met at the office door, the store room is cleared (its worker gives up and is
// cuffed), restraining the gunman, down by then, is refused, and the worker is brought out.
// Space goes on from the result form to the debrief. Each step has hundreds of frames to spare.
constexpr const char* kMenus = "3:click 960 432,6:move 530 536,9:click 530 536,12:click 1680 988,"
                               "18:click 1680 988,27:click 1680 988,40:enter,45:enter,50:enter";
constexpr const char* kOrders = "300:BreachClear:1:1:office:office_door,"
                                "1100:Clear:1:1:storeroom:,"
                                "1900:Restrain:1:1:gunman_a:,"
                                "2400:Restrain:1:1:worker_a:,"
                                "2900:Evacuate:1:1:worker_a:";

TEST_F(DemoWonEndToEnd, FromTheMainMenuToAWonDebrief) {
    const fs::path log = folder / "debug.txt";
    const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=4200 " +
                                "VESK_HEADLESS_KEYS='" + kMenus + ",4000:space' VESK_HEADLESS_ORDERS='" + kOrders +
                                "' VESK_HEADLESS_SHOTS=4150 VESK_HEADLESS_SHOT='" + (folder / "run.png").string() +
                                "' VESK_DEBUG_LOG='" + log.string() + "' timeout 550 '" + VESK_BINARY +
                                "' -screensize 640 480 -nointro > '" + (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Menus: application event 4 with the mission 'demo'", 
                             "Mission 'demo' begun with 7 characters and 3 objectives", "Creating player UI",
                             "Headless order 36 (red 1, blue 1) about 'worker_a' (found)", "Game event Evacuated about",
                             "Mission decided: TRIGGER.COMPLETE.SUCCESS_1", "Briefing: the result form, result 1",
                             "Showing screen 2", "Stopping game"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
    // The debrief's counts: the gunman restrained (arrested or, hit first, neutralised), the worker
    // brought out, no officer down and nobody killed but him.
    const size_t results = text.find("Results of 'demo': success 1; ");
    ASSERT_NE(results, std::string::npos) << text.substr(at);
    const std::string counts = text.substr(results, text.find('\n', results) - results);
    EXPECT_TRUE(counts.find("suspects secured 1 ") != std::string::npos ||
                counts.find(" killed 1; hostages") != std::string::npos)
        << counts;
    for (const char* part : {"hostages secured 1 evacuated 1 shot 0 killed 0;", "civilians secured 0 evacuated 0 "
                             "shot 0 killed 0;", "officers down 0 "})
        EXPECT_NE(counts.find(part), std::string::npos) << counts;
    // The debrief shows those counts, the gunman's shots among them, and the leader's score.
    ExpectGolden(ReadAll(folder / "run-4150.png"), "vesk_demo_debrief_won.png");
}

} // namespace
