// The demo with its real AI, headless with scripted keys: the player walks to
// the office door and opens it, and the gunman guarding the office readies
// his attack and attacks within ten seconds of game time.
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

// Enter skips the opening text; w walks to the door, the crosshair goes onto it and f opens it at frame 216.
// 250 frames of 0.04 s follow: ten seconds.
constexpr int kFrames = 466;
constexpr const char* kKeys =
    "3:enter,4:enter,6:enter,60:hold w,200:release w,205:move 350 240,210:hold f,216:release f";

class SuspectEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-suspect-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run() {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(kFrames) +
                                    " VESK_HEADLESS_KEYS='" + kKeys + "' timeout 300 '" VESK_BINARY
                                    "' -screensize 640 480 -nointro -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

TEST_F(SuspectEndToEnd, TheOfficeGunmanReadiesAndAttacksOnceTheDoorOpens) {
    const std::string log = Run();
    const size_t opened = log.find("m4: generic use\n");
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_EQ(log.rfind("AI suspect 'gunman_a' is Attacking\n", opened), std::string::npos)
        << "nobody attacks behind the shut door";
    const size_t readying = log.find("AI suspect 'gunman_a' is Readying To Attack\n", opened);
    ASSERT_NE(readying, std::string::npos) << log.substr(opened);
    EXPECT_NE(log.find("AI suspect 'gunman_a' is Attacking\n", readying), std::string::npos) << log.substr(readying);
}

} // namespace
