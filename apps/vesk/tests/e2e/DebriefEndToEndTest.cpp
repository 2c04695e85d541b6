// The debrief after a single mission, in the real program, headless: the
// player aborts the demo from the game menu, the menus' debrief screen shows
// the mission's results (a golden image), and its Restart button plays the
// mission again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class DebriefEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-debrief-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(DebriefEndToEnd, AnAbortedMissionShowsItsResultsAndRestartPlaysItAgain) {
    // Escape opens the game menu; Abort asks; Yes ends the mission. The menus run at 1920x1080 and
    // the Restart button sits at the debrief's foot on the right.
    const char* keys = "5:space,150:escape,160:move 338 247,162:click 338 247,180:move 351 356,"
                       "182:click 351 356,270:move 1680 988,272:click 1680 988,300:space";
    const fs::path log = folder / "debug.txt";
    const std::string command = "cd '" + folder.string() +
                                "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=650 VESK_HEADLESS_KEYS='" + keys +
                                "' VESK_HEADLESS_SHOTS=260 VESK_HEADLESS_SHOT='" + (folder / "run.png").string() +
                                "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY +
                                "' -screensize 800 600 -nointro -map demo > '" + (folder / "out.txt").string() +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string text = ReadAll(log);
    size_t at = 0;
    for (const char* line : {"Creating player UI", "Showing screen 2", "Stopping game", "Showing screen 7",
                             "Creating player UI"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
        ++at;
    }
    EXPECT_EQ(Count(text, "Creating player UI"), 2u);

    const std::string shot = ReadAll(folder / "run-260.png");
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "vesk_demo_debrief_aborted.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(!shot.empty() && shot == ReadAll(golden)) << "the debrief differs from " << golden;
}

} // namespace
