// A career mission scored at the game's stop, in the real program, headless: a
// new career is saved from its board; restored, its first mission is played with
// the first team officer hurt (a cheat-word script binds the up arrow to it), then
// aborted; the failed mission's debrief is accepted, which books it and saves the
// career automatically. That save holds the leader's new leadership score, the officer's injury carried
// over into his record, and the filed mission's length.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// The save's layout: a 424-byte header (leader at 210, the four roles at 211), the 11 totals, the five
// loadouts, the filed mission records, then the 66 officers of 313 bytes (last name at 100,
// leadership at 306, health at 307).
constexpr size_t kLeaderAt = 210;
constexpr size_t kRolesAt = 211;
constexpr size_t kFirstRecordAt = 424 + 11 * 4 + 5 * 56;
constexpr size_t kOfficerSize = 313;
constexpr size_t kOfficers = 66;

struct Save {
    std::string bytes;
    uint8_t Byte(size_t at) const { return static_cast<uint8_t>(bytes.at(at)); }
    size_t Officer(uint8_t number) const {
        return bytes.size() - kOfficers * kOfficerSize + (number - 1) * kOfficerSize;
    }
    std::string LastName(uint8_t number) const { return bytes.c_str() + Officer(number) + 100; }
    uint8_t Leadership(uint8_t number) const { return Byte(Officer(number) + 306); }
    uint8_t Health(uint8_t number) const { return Byte(Officer(number) + 307); }
    // The first filed record's elapsed seconds.
    float FirstRecordElapsed() const {
        float value = 0;
        std::memcpy(&value, bytes.data() + kFirstRecordAt + 100 + 8, 4);
        return value;
    }
};

class CareerMissionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { folder = democopy::NewGameFolder("vesk-career-mission-"); }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run(const std::string& keys, int frames, const std::string& extra = "") {
        const fs::path log = folder / "debug.txt";
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
            " VESK_HEADLESS_KEYS='" + keys + "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY +
            "' -screensize 800 600 -nointro " + extra + " > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }
    Save ReadSave(const char* name) const { return {ReadAll(folder / "careers" / name)}; }

    fs::path folder;
};

TEST_F(CareerMissionEndToEnd, AnAcceptedMissionKeepsTheLeadersScoreAndAnOfficersInjuryInTheSave) {
    // Main menu: a new career, its board saved as "Test1".
    std::string text = Run(democopy::kNewCareerTest1, 300);
    const Save before = ReadSave("Test1.sav");
    ASSERT_EQ(before.bytes.size(), kFirstRecordAt + kOfficers * kOfficerSize) << "no record yet\n" << text;
    const uint8_t red1 = before.Byte(kRolesAt);
    ASSERT_TRUE(red1 >= 1 && red1 <= kOfficers);
    EXPECT_EQ(before.Health(red1), 100);
    const std::string name = before.LastName(red1);
    ASSERT_TRUE(!name.empty() && name.find(' ') == std::string::npos) << name;

    // Restored: the board's Next, the van's Next, the crime briefing's Start, the opening text
    // skipped; the up arrow hurts Red 1; the game menu's Abort and its Yes; the failed mission's Accept.
    std::ofstream(folder / "hurt.con") << "pinecrestway\nmapkey +UP \"ent " << name << " set Health 40;\";\n";
    const char* mission = "10:move 960 522,12:click 960 522,40:move 960 663,42:click 960 663,"
                          "80:move 1115 663,82:click 1115 663,"
                          "140:move 1680 988,142:click 1680 988,170:click 1680 988,200:click 1680 988,270:space,"
                          "360:up,390:escape,400:move 338 247,402:click 338 247,420:move 351 356,422:click 351 356,"
                          "570:move 1680 988,572:click 1680 988";
    text = Run(mission, 630, "-script hurt.con");
    size_t at = 0;
    for (const char* line : {"Creating player UI", "set Health 40", "Showing screen 2", "Stopping game"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << text;
    }

    // An accepted mission is booked in the career's automatic save.
    const Save after = ReadSave("AutoSave.sav");
    ASSERT_GT(after.bytes.size(), before.bytes.size()) << "the mission's record is filed\n" << text;
    EXPECT_EQ(after.Byte(216), 1) << "one filed record";
    const uint8_t leader = after.Byte(kLeaderAt);
    ASSERT_TRUE(leader >= 1 && leader <= kOfficers);
    EXPECT_NE(after.Leadership(leader), before.Leadership(leader)) << "the mission scored the leader";
    EXPECT_LT(after.Leadership(leader), 100) << "a failed mission costs him";
    EXPECT_GT(after.Leadership(leader), 0) << "his officers came back and nobody was hurt by force";
    EXPECT_EQ(after.Health(red1), 60) << "the 40 he came back with, healed by 20 after the mission";
    EXPECT_GT(after.FirstRecordElapsed(), 1.0f) << "the mission's length, not its start time";
}

} // namespace
