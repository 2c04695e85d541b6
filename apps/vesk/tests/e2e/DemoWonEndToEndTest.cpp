// The demo mission won in the real program, headless, as a new player plays it:
// from the main menu, Single Mission, the demo building, Next, Next, Start; the
// element breaches and clears the office and clears the store room, restrains
// the gunman (neutralised or giving up) and the worker, and brings the worker
// out. Every objective is then complete, the closing line plays and the result
// form, then the debrief, show the mission won with the counts of what happened.
// The same in a new career's first mission, "MissionA", whose accepted result is
// kept in the career's automatic save.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

    // One headless run in the folder; the debug log's text.
    std::string Run(const std::string& keys, const std::string& orders, int frames, const std::string& shots,
                    const char* size) {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" +
                                    std::to_string(frames) + " VESK_HEADLESS_KEYS='" + keys +
                                    "' VESK_HEADLESS_ORDERS='" + orders + "' VESK_HEADLESS_SHOTS=" + shots +
                                    " VESK_HEADLESS_SHOT='" + (folder / "run.png").string() + "' VESK_DEBUG_LOG='" +
                                    log.string() + "' timeout 550 '" + VESK_BINARY + "' -screensize " + size +
                                    " -nointro > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }
    std::string Shot(int frame) const { return ReadAll(folder / ("run-" + std::to_string(frame) + ".png")); }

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
    const std::string text = Run(std::string(kMenus) + ",4000:space", kOrders, 4200, "4150", "640 480");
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
    ExpectGolden(Shot(4150), "vesk_demo_debrief_won.png");
}

// The save's layout: a 424-byte header (the mission-ready flag at 108, the next mission's name at
// 109, the entry port at 215, the number of filed records at 216), the 11 totals and the five
// loadouts, then the filed records: a 152-byte block (name, event and character counts, elapsed
// seconds at 108, the result at 112), 44 bytes of totals, the events, and 124-byte characters.
constexpr size_t kFirstRecordAt = 424 + 11 * 4 + 5 * 56;
constexpr size_t kCharacterSize = 124;

uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(DemoWonEndToEnd, ACareersFirstMissionWonIsKeptInTheSave) {
    // Main menu: a new career, its board saved as "Test1".
    Run(democopy::kNewCareerTest1, "", 300, "", "800 600");
    ASSERT_TRUE(fs::exists(folder / "careers" / "Test1.sav"));

    // Restored: the board's Next, the van's Next, the crime briefing's Start, the opening text skipped; the same
    // orders as in the single mission, later by the career's longer way in; space from the result
    // form to the career debrief, whose Next accepts the mission.
    const char* mission = "10:move 960 522,12:click 960 522,40:move 960 663,42:click 960 663,"
                          "80:move 1115 663,82:click 1115 663,140:move 1680 988,142:click 1680 988,"
                          "170:click 1680 988,200:click 1680 988,270:space,3900:space,4050:move 1680 988,4052:click 1680 988";
    const char* orders = "550:BreachClear:1:1:office:office_door,1350:Clear:1:1:storeroom:,"
                         "2150:Restrain:1:1:gunman_a:,2650:Restrain:1:1:worker_a:,3150:Evacuate:1:1:worker_a:";
    const std::string text = Run(mission, orders, 4200, "4000", "800 600");
    size_t at = 0;
    for (const char* line : {"Menus: application event 4 with the mission 'MissionA'",
                             "Mission 'MissionA' begun with 7 characters and 2 objectives", "Game event Evacuated",
                             "Mission decided: TRIGGER.COMPLETE.SUCCESS_1", "Briefing: the result form, result 1",
                             "Results of 'MissionA': success 1; "}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }
    ExpectGolden(Shot(4000), "vesk_career_debrief_won.png");

    // The accepted mission is filed as won in the automatic save, and the career goes on.
    const std::string save = ReadAll(folder / "careers" / "AutoSave.sav");
    ASSERT_GT(save.size(), kFirstRecordAt + 152) << text.substr(at);
    EXPECT_EQ(save[108], 1) << "saved right after a successful mission";
    EXPECT_STRNE(save.c_str() + 109, "MissionA") << "the next mission is another";
    EXPECT_EQ(save[215], 0) << "the entry port starts over";
    EXPECT_EQ(save[216], 1) << "one filed record";
    EXPECT_STREQ(save.c_str() + kFirstRecordAt, "MissionA");
    EXPECT_EQ(save[kFirstRecordAt + 112], 1) << "filed as a success";
    float elapsed = 0;
    std::memcpy(&elapsed, save.data() + kFirstRecordAt + 108, 4);
    EXPECT_GT(elapsed, 60.0f) << "the mission's length";
    const uint32_t events = U32(save, kFirstRecordAt + 100);
    const uint32_t characters = U32(save, kFirstRecordAt + 104);
    ASSERT_EQ(characters, 7u);
    EXPECT_GT(events, 0u) << "what happened is filed with it";
    const size_t first = kFirstRecordAt + 152 + 44 + 4 * size_t{events};
    ASSERT_GE(save.size(), first + characters * kCharacterSize);
    bool gunman = false, worker = false;
    for (uint32_t i = 0; i < characters; ++i) {
        const char* entry = save.data() + first + i * kCharacterSize;
        // Flags: secured 105, shot 106, downed 107, killed as a threat 108, as none 109, evacuated 110.
        if (std::strcmp(entry, "gunman_a") == 0) gunman = entry[108] == 1 || (entry[105] == 1 && entry[110] == 1);
        if (std::strcmp(entry, "worker_a") == 0) worker = entry[109] == 0 && entry[110] == 1;
    }
    EXPECT_TRUE(gunman) << "the gunman neutralised, or arrested and brought out";
    EXPECT_TRUE(worker) << "the worker brought out alive";
}

} // namespace
