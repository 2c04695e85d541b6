// The demo with its real AI, headless with scripted keys: the player walks to
// the office door and opens it, and the gunman guarding the office readies
// his attack, attacks and hits near the player or his team within ten seconds of game time.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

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
                                    " VESK_HEADLESS_KEYS='" + kKeys +
                                    "' timeout 300 '" VESK_BINARY "' -screensize 640 480 -nointro -map demo > '" +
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
    const size_t attacking = log.find("AI suspect 'gunman_a' is Attacking\n", readying);
    ASSERT_NE(attacking, std::string::npos) << log.substr(readying);

    // His shots go to the team: a shot from the office ends within 48 units of where the
    // element's last log line put its leader (the player) or one of its four officers, or, stopped
    // short by what stood between (the office door swung open), was on its way there: its
    // line passes that near beyond its end. Officers who fire first may take him down, so
    // his first shots may go to them.
    bool near = false;
    size_t at = attacking;
    while (!near && (at = log.find("Shot trace ", at)) != std::string::npos) {
        const size_t end = log.find('\n', at);
        float sx = 0, sy = 0, sz = 0, ex = 0, ey = 0, ez = 0;
        unsigned id = 0;
        const std::string line = log.substr(at, end - at);
        const size_t team = log.rfind("AI team 2 action", at); // the element: all four and the leader
        if (std::sscanf(line.c_str(), "Shot trace %u from %f %f %f to %f %f %f", &id, &sx, &sy, &sz, &ex, &ey, &ez) ==
                7 &&
            team != std::string::npos && sx > 450.0f) {
            const std::string places = log.substr(team, log.find('\n', team) - team);
            for (size_t p = places.find(" at "); !near && p != std::string::npos; p = places.find(" at ", p + 1)) {
                float px = 0, py = 0, pz = 0;
                if (std::sscanf(places.c_str() + p, " at %f,%f,%f", &px, &py, &pz) != 3) continue;
                // The nearest point of the shot's line to the place, no nearer the muzzle than the end.
                const float lx = ex - sx, ly = ey - sy, lz = ez - sz;
                const float length2 = lx * lx + ly * ly + lz * lz;
                float t = length2 > 0 ? ((px - sx) * lx + (py - sy) * ly + (pz - sz) * lz) / length2 : 1.0f;
                t = t < 1.0f ? 1.0f : t;
                const float dx = sx + lx * t - px, dy = sy + ly * t - py, dz = sz + lz * t - pz;
                near = dx * dx + dy * dy + dz * dz <= 48.0f * 48.0f;
            }
        }
        at = end;
    }
    EXPECT_TRUE(near) << log.substr(attacking);
}

} // namespace
