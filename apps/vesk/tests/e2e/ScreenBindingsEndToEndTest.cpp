// The front-end screens keep what the player did there, in the real program, headless,
// clicked as a player would: a custom chat line typed and kept over a second visit, the
// second of two saved careers restored, a picked campaign started, an officer profile saved.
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

// Prompts are laid out on 800 x 600 and centred on the 1920 x 1080 screen.
std::string At(int x, int y) {
    return std::to_string(x + 560) + " " + std::to_string(y + 240);
}

class ScreenBindings : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-bindings-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // A run from the main menu; its debug notes.
    std::string Run(const std::string& name, const std::string& keys, int frames) {
        const fs::path log = folder / (name + ".log");
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
            " VESK_HEADLESS_KEYS='" + keys + "' VESK_HEADLESS_SHOT='" + (folder / (name + ".png")).string() +
            "' VESK_DEBUG_LOG='" + log.string() + "' timeout 120 '" + VESK_BINARY + "' -nointro > '" +
            (folder / (name + ".out")).string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / (name + ".out"));
        return ReadAll(log);
    }

    fs::path folder;
};

// Options, then Custom Chat; the first line's name and text typed; Done on both screens. A second
// visit that changes nothing keeps the line (the fields no longer hand over empty text).
TEST_F(ScreenBindings, ACustomChatLineIsStoredAndKept) {
    const std::string open = "3:click 960 702,6:click " + At(320, 520) + ",";
    const std::string done = "click " + At(680, 560);
    Run("typed",
        open + "9:click " + At(130, 96) + ",10:type Hello,12:click " + At(365, 96) + ",13:type Stack up,15:" + done +
            ",18:" + done,
        24);
    const std::string stored = ReadAll(folder / "CustomChat.dat");
    EXPECT_NE(stored.find("20\t1\tHello\tStack up\t"), std::string::npos) << stored;
    Run("kept", open + "9:" + done + ",12:" + done, 18);
    const std::string kept = ReadAll(folder / "CustomChat.dat");
    EXPECT_NE(kept.find("20\t1\tHello\tStack up\t"), std::string::npos) << kept;
}

// Two careers made from the main menu ("Test1", then "Test2"); the restore list's second row
// is picked and restored.
TEST_F(ScreenBindings, TheSecondOfTwoSavedCareersIsRestored) {
    for (const char* name : {"Test1", "Test2"}) {
        const std::string keys = std::string("3:click 960 522,8:click 1115 663,14:click 950 300,16:type Ann,") +
                                 "19:enter,20:click 950 380,21:type Lee,22:enter,24:click 1600 990,28:click 480 420," +
                                 "30:click 1600 990,34:click 1600 990,40:click 1340 990,46:type " + name +
                                 ",49:click 1077 786";
        Run(name, keys, 60);
        ASSERT_TRUE(fs::exists(folder / "careers" / (std::string(name) + ".sav"))) << name;
    }
    // Career, Restore on the new-career prompt, the second row of the list, Restore.
    const std::string log =
        Run("restore", "3:click 960 522,8:click 960 663,12:click " + At(400, 245) + ",15:click 1115 663", 24);
    EXPECT_NE(log.find("Career: restored 'Test2'"), std::string::npos) << log;
}

// A game folder with one campaign of one custom scenario: Career, the campaign's row under the
// standard career in the new-career list, Start. The campaign starts and its personal file opens.
TEST_F(ScreenBindings, APickedCampaignIsStarted) {
    democopy::WriteRaidScenario(folder);
    fs::create_directories(folder / "campaigns");
    std::ofstream(folder / "campaigns" / "raids.dat") << "0\n{\nRaids 1\n}\n1\n{\nraid\n1 any SUCCESSFUL] won [WIN]\n}\n";
    const std::string log = Run("campaign",
                                "3:click 960 522,8:click " + At(400, 221) + ",12:click " + At(400, 263) +
                                    ",16:click " + At(555, 423),
                                30);
    const size_t started = log.find("Career: campaign 0 started");
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_NE(log.find("Menus: screen PlayerInfoCustomCareer", started), std::string::npos) << log;
}

// LAN, Officer: a nick name typed and saved as a new profile is written to the profile list.
TEST_F(ScreenBindings, AnOfficerProfileIsSaved) {
    const std::string keys = "3:click 960 612,8:click 960 574,12:click " + At(600, 99) +
                             ",16:type Ace,18:click " + At(500, 560) + ",22:click " + At(680, 560);
    Run("officer", keys, 30);
    const std::string saved = ReadAll(folder / "mpofc.dat") + ReadAll(folder / "VESK.cfg");
    EXPECT_NE(saved.find("Ace"), std::string::npos) << saved;
}

} // namespace
