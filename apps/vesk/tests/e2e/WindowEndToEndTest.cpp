// The program in a window, headless on a 1024x768 desktop: each screen is drawn at its own
// size (the menus', the mission's), which the platform scales into the window with the aspect
// kept; and a first start writes no adapter of its own pick, so that later starts choose again.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Big32;
using democopy::ReadAll;

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-window-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // One run; the PNG of its last frame.
    std::string Run(const std::string& arguments, int frames, const std::string& keys = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
            " VESK_HEADLESS_KEYS='" + keys + "' VESK_HEADLESS_SHOT='" + (folder / "last.png").string() +
            "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY + "' " + arguments + " > '" +
            (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        lastLog = ReadAll(log);
        return ReadAll(folder / "last.png");
    }

    fs::path folder;
    std::string lastLog;
};

TEST_F(WindowEndToEnd, EachScreenIsDrawnAtItsOwnSizeAndTheFirstStartWritesNoAdapter) {
    // The first start: no preferences file yet, the menus in a window.
    const std::string menus = Run("-window -nointro", 40);
    EXPECT_EQ(Big32(menus, 16), 1920u) << lastLog;
    EXPECT_EQ(Big32(menus, 20), 1080u);
    const std::string config = ReadAll(folder / "VESK.cfg");
    EXPECT_NE(config.find("netport="), std::string::npos) << "the first start saves its preferences\n" << config;
    EXPECT_EQ(config.find("adapter="), std::string::npos) << config << lastLog;

    // The mission, its briefing skipped, at the size the command line gives: 4:3, not the
    // menus' 16:9 area.
    const std::string mission = Run("-window -screensize 1024 768 -nointro -noai -map demo", 160, "5:space");
    EXPECT_EQ(Big32(mission, 16), 1024u) << lastLog;
    EXPECT_EQ(Big32(mission, 20), 768u);
}

} // namespace
