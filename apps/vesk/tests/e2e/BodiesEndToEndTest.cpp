// The bodies in the real program, headless, with scripted keys, orders and
// console lines on the demo (or a copy of it compiled here as a mod): a shot
// into the shut office door stops in it; a suspect downed lies on the floor
// (a golden image); a flashbang thrown by the team stuns the office gunman;
// a player walking out of mud leaves footprints.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// Up opens the console, and Down sends the gunman the command the test writes in "down.con"
// (bound by a script: the typed keys spell no underscore); the cheat word, typed at the console,
// lets entity commands run.
std::string ConsoleScript(const std::string& downCommand) {
    return "mapkey +UP \"showconsole;\"\nmapkey +DOWN \"ent gunman_a " + downCommand + ";\"\n";
}
std::string CheatsThenDown(int frame) {
    const auto at = [frame](int offset, const char* key) { return "," + std::to_string(frame + offset) + ":" + key; };
    return at(0, "hold shift") + at(1, "up") + at(2, "release shift") + at(4, "type rivetjam") + at(5, "enter") +
           at(7, "escape") + at(12, "down");
}

class BodiesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-bodies-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The demo's building with each block edited (a block that `edit` empties is left out), as the mod.
    void MakeMod(const std::function<void(std::string& block)>& edit) {
        std::string error;
        const std::string source = democopy::EditedDemo(
            [&](const std::string& block) {
                std::string copy = block;
                edit(copy);
                return !copy.empty();
            },
            edit);
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "bodies", source, error)) << error;
        mods = "bodies";
    }

    // The demo's debug notes after the frames; Enter skips the opening text. `shot` names the
    // frame written as shot.png (0: none).
    std::string Run(int frames, const std::string& keys, const std::string& orders = "",
                    const std::string& options = "", int shot = 0) {
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\nMods=" << mods << "\n";
        const fs::path log = folder / "debug.txt";
        std::string settings = "VESK_HEADLESS_FRAMES=" + std::to_string(frames);
        if (shot) {
            settings += " VESK_HEADLESS_SHOT='" + (folder / "shot.png").string() +
                        "' VESK_HEADLESS_SHOTS=" + std::to_string(shot);
        }
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' " + settings + " VESK_HEADLESS_KEYS='3:enter,4:enter,6:enter" +
                                    keys + "' VESK_HEADLESS_ORDERS='" + orders +
                                    "' timeout 500 '" VESK_BINARY "' -screensize 640 480 -nointro " + options +
                                    " -map demo > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
    std::string mods;
};

// Each "Shot trace" line after `from`: its start and end.
struct Trace {
    float sx = 0, sy = 0, sz = 0, ex = 0, ey = 0, ez = 0;
};
std::vector<Trace> Traces(const std::string& log, size_t from = 0) {
    std::vector<Trace> traces;
    for (size_t at = log.find("Shot trace ", from); at != std::string::npos; at = log.find("Shot trace ", at + 1)) {
        Trace t;
        unsigned id = 0;
        if (std::sscanf(log.c_str() + at, "Shot trace %u from %f %f %f to %f %f %f", &id, &t.sx, &t.sy, &t.sz, &t.ex,
                        &t.ey, &t.ez) == 7)
            traces.push_back(t);
    }
    return traces;
}

// W walks the player from the lobby start to the shut office door (its lobby face at x 390, 4 units
// thick); the view turns a little onto the door and the left button fires twice into it.
TEST_F(BodiesEndToEnd, AShotIntoTheShutOfficeDoorStopsInIt) {
    const std::string log = Run(260, ",60:hold w,200:release w,205:move 350 240,212:click 320 240,220:click 320 240");
    const std::vector<Trace> traces = Traces(log);
    ASSERT_EQ(traces.size(), 2u) << log;
    for (const Trace& t : traces) {
        EXPECT_LT(t.sx, 390.0f) << "fired from the lobby";
        EXPECT_GT(t.ez, 96.0f) << "at the door";
        EXPECT_LT(t.ez, 160.0f) << "at the door";
        EXPECT_NEAR(t.ex, 390.0f, 1.0f) << "the door stops the bullet at its face";
    }
}

// The demo's gunman stands in the lobby before the player (the AI is off, so nobody moves); the
// console downs him, as a shot would, and he falls and lies on the floor. The frame after the
// fall is the golden image.
TEST_F(BodiesEndToEnd, ADownedSuspectLiesOnTheFloor) {
    MakeMod([](std::string& block) {
        if (block.find("key TargetName gunman_a\n") == std::string::npos) return;
        const auto set = [&block](const std::string& key, const std::string& value) {
            const size_t at = block.find("key " + key + " ");
            ASSERT_NE(at, std::string::npos) << block;
            block.replace(at, block.find('\n', at) - at, "key " + key + " " + value);
        };
        set("Origin", "\"280 36 140\"");
        set("Angle", "\"180\"");
    });
    std::ofstream(folder / "console.con") << ConsoleScript("downed");
    const std::string keys = CheatsThenDown(150);
    const std::string log = Run(241, keys, "", "-console -noai -script console.con", 240);
    EXPECT_NE(log.find("Activating mod 'bodies'"), std::string::npos) << log;
    EXPECT_NE(log.find("Forwarding console command 'entity gunman_a downed'"), std::string::npos) << log;
    const std::string shot = ReadAll(folder / "shot-240.png");
    ASSERT_FALSE(shot.empty());
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "downed_suspect_lying.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(shot == ReadAll(golden)) << "the downed suspect differs from " << golden;
}

// The element stacks on the office door and bangs and clears the office, where this copy keeps the
// gunman; his state machine's notes, switched on at the console, show the flashbang's stun row run.
TEST_F(BodiesEndToEnd, AFlashbangThrownIntoTheOfficeStunsTheGunman) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "half a minute of mission: normal build only";
    MakeMod([](std::string& block) {
        // The store room's gunman is left out: the office one is the only one.
        if (block.find("key TargetName gunman_a\n") != std::string::npos &&
            block.find("key Origin \"560 36 420\"") != std::string::npos)
            block.clear();
    });
    std::ofstream(folder / "console.con") << ConsoleScript("debugon");
    const std::string keys = CheatsThenDown(250);
    const std::string log = Run(1500, keys, "600:Stack:1:1:office:office_door,900:BangClear:1:1:office:office_door",
                                "-console -script console.con");
    const size_t debug = log.find("Forwarding console command 'entity gunman_a debugon'");
    ASSERT_NE(debug, std::string::npos) << log;
    const size_t stunned = log.find("state=standing, event=flashbanged, calling handler=Play", debug);
    ASSERT_NE(stunned, std::string::npos) << log.substr(debug);
    EXPECT_EQ(log.find("'flashbanged' is not a valid event"), std::string::npos);
}

// In this copy the lobby's floor is mud and the office door is gone (and the gunman with it, the
// AI off): the player walks from the mud through the doorway onto the office carpet and leaves
// three prints with each foot there. He then turns about and looks down at them: a golden image.
TEST_F(BodiesEndToEnd, WalkingOutOfMudLeavesFootprints) {
    MakeMod([](std::string& block) {
        if (block.find("surface carpet_blue Carpet\n") != std::string::npos) block += "surface tiles_checker Mud\n";
        if (block.find("key TargetName gunman_a\n") != std::string::npos ||
            block.find("door office_door\n") != std::string::npos)
            block.clear();
    });
    const std::string keys = ",60:move 350 240,62:hold w,310:release w,320:move 0 240,325:move 0 240,335:move 320 380";
    const std::string log = Run(361, keys, "", "-noai", 360);
    size_t prints = 0;
    for (size_t at = log.find("Character decal step_"); at != std::string::npos;
         at = log.find("Character decal step_", at + 1)) {
        float x = 0, y = 0, z = 0;
        char name[64] = {};
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Character decal %63s at %f %f %f", name, &x, &y, &z), 4);
        EXPECT_TRUE(std::string(name) == "step_left_mud" || std::string(name) == "step_right_mud") << name;
        EXPECT_GT(x, 384.0f) << "beyond the lobby's mud";
        EXPECT_NEAR(y, 6.0f, 1.0f) << "just above the floor";
        ++prints;
    }
    EXPECT_EQ(prints, 6u) << log;
    const std::string shot = ReadAll(folder / "shot-360.png");
    ASSERT_FALSE(shot.empty());
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "mud_footprints.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(shot == ReadAll(golden)) << "the footprints differ from " << golden;
}

} // namespace
