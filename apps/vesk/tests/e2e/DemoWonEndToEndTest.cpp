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
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class DemoWonEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { folder = democopy::NewGameFolder("vesk-demo-won-"); }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// The menus' clicks (1920 x 1080): Single Mission, the demo building, Next, Next, Start; the
// opening texts skipped. The orders as the command menu gives them, each at its frame. Space
// goes on from the result form. The run ends after its frames; what it waits for has a margin.
constexpr const char* kMenus = "3:click 960 432,6:move 530 536,9:click 530 536,12:click 1680 988,"
                               "18:click 1680 988,27:click 1680 988,40:enter,45:enter,50:enter";
constexpr const char* kOrders = "300:BreachClear:1:1:office:office_door,"
                                "1100:Clear:1:1:storeroom:,"
                                "1900:Restrain:1:1:gunman_a:,"
                                "2400:Restrain:1:1:worker_a:,"
                                "2900:Evacuate:1:1:worker_a:";

// Off until the orders can name a character (the headless orders find rooms and doors, not people),
// the gunman hit by the officers falls, and the officers restrain and bring people out on orders:
// without them no objective can be met.
TEST_F(DemoWonEndToEnd, DISABLED_FromTheMainMenuToAWonDebrief) {
    const fs::path log = folder / "debug.txt";
    const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=4200 " +
                                "VESK_HEADLESS_KEYS='" + kMenus + ",4000:space' VESK_HEADLESS_ORDERS='" + kOrders +
                                "' VESK_DEBUG_LOG='" + log.string() + "' timeout 550 '" + VESK_BINARY +
                                "' -screensize 640 480 -nointro > '" + (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Menus: application event 4 with the mission 'demo'", "Creating player UI",
                             "Mission decided: TRIGGER.COMPLETE.SUCCESS_1", "Briefing: the result form, result 1",
                             "Showing screen 2", "Stopping game"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
    // The debrief's counts: the gunman restrained (arrested or, hit first, neutralised), the worker
    // brought out, no officer down and nobody killed.
    const size_t results = text.find("Results of 'demo': success 1; ");
    ASSERT_NE(results, std::string::npos) << text.substr(at);
    const std::string counts = text.substr(results, text.find('\n', results) - results);
    EXPECT_TRUE(counts.find("suspects secured 1 ") != std::string::npos ||
                counts.find(" killed 1; hostages") != std::string::npos)
        << counts;
    for (const char* part : {"hostages secured 1 evacuated 1 shot 0 killed 0;", "officers down 0 "})
        EXPECT_NE(counts.find(part), std::string::npos) << counts;
}

} // namespace
