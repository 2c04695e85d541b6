// The orders of the command menu given to the element in the real program, headless, on a copy
// of the demo whose office gunman is left out: each order ends in its report, read from the
// debug notes, within a bounded time of the mission. Runs are deterministic (the frozen clock
// moves 40 ms a frame), so a limit is a count of frames, generous beside what the run needs.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Count;
using democopy::ReadAll;

// The lines of "Dialog.dat" as "NOUN.VERB.CASE": a noun starts a line, a verb is indented by
// two blanks, a case by three and a number.
std::set<std::string> DialogKeys(const std::string& report) {
    std::set<std::string> keys;
    std::istringstream in(report);
    std::string noun, verb;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (line.empty() || first.empty()) continue;
        if (line[0] != ' ') noun = first;
        else if (line.rfind("   ", 0) != 0) verb = first;
        else if (std::isdigit(static_cast<unsigned char>(first[0]))) keys.insert(noun + "." + verb + "." + second);
    }
    return keys;
}

// Lines the officers ask for on the radio, which must have a recording.
TEST(RadioLines, EveryLineTheOfficersAskForIsInTheDialogTable) {
    const std::set<std::string> keys = DialogKeys(ReadAll(fs::path(VESK_DATA_DIR) / "Dialog.dat"));
    ASSERT_GT(keys.size(), 100u);
    for (const char* team : {"ELEMENT", "RED_TEAM", "BLUE_TEAM"}) {
        for (const char* line : {"SUSPECT_NEUT.STEALTH", "SUSPECT_NEUT.DYNAMIC", "SUSPECT_DOWN.STEALTH",
                                 "SUSPECT_DOWN.DYNAMIC", "FALL_IN_REMIND.RANDOM_1", "FALL_IN_REMIND.RANDOM_2"})
            EXPECT_EQ(keys.count(std::string(team) + "." + line), 1u) << team << "." << line;
    }
    // A hit officer's cry, by pair and member.
    for (const char* line : {"RED_TEAM.SHOT.RED_1", "RED_TEAM.SHOT.RED_2", "BLUE_TEAM.SHOT.BLUE_1",
                             "BLUE_TEAM.SHOT.BLUE_2"})
        EXPECT_EQ(keys.count(line), 1u) << line;
}

class TeamOrdersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-orders-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::string error;
        const std::string source = democopy::EditedDemo(
            [](const std::string& block) { return block.find("key TargetName gunman_a\n") == std::string::npos; });
        ASSERT_TRUE(democopy::MakeDemoMod(folder, "quiet", source, error)) << error;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Run(int frames, const std::string& orders, const std::string& keys = "") {
        return democopy::RunDemo(folder, "quiet", frames, keys, orders);
    }

    fs::path folder;
};

// The office cleared, then the store room beyond its arch, where the hostage kneels and complies
// in view of the officers: the second clearing finishes too.
TEST_F(TeamOrdersEndToEnd, ClearingTheStoreRoomPastAComplyingHostageEndsInItsReport) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two minutes of mission: normal build only";
    const std::string log =
        Run(2400 + 2000, "600:Stack:1:1:office:office_door,900:Clear:1:1:office:office_door,2400:Clear:1:1:storeroom:");
    const size_t office = log.find("Dialog line ELEMENT.CLEARED.");
    ASSERT_NE(office, std::string::npos) << log;
    const size_t ordered = log.find("Order 12 (Clear) for team 2", office);
    ASSERT_NE(ordered, std::string::npos) << log.substr(office);
    const size_t store = log.find("Dialog line ELEMENT.CLEARED.", ordered);
    EXPECT_NE(store, std::string::npos) << log.substr(ordered);
    EXPECT_NE(log.find("_COMPLIED", office), std::string::npos) << "the hostage complies on the way";
}

} // namespace
