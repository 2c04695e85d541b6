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
#include <vector>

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
    // The hostage, left alone since the start, is called to comply by an officer and does.
    const size_t called = log.find("ELEMENT.HOST_COMPLY_", ordered);
    ASSERT_NE(called, std::string::npos) << log.substr(ordered);
    const size_t complies = log.find("AI civilian 'worker_a' is Complying", called);
    EXPECT_LT(complies, log.find("ELEMENT.HOST_COMPLIED.", called)) << log.substr(called);
    EXPECT_LT(log.find("ELEMENT.HOST_COMPLIED.", called), store) << "she complies on the way";
}

// One order of the menu after the element has stacked at the office door (or as it stands), and
// the notes that must follow it, in order, before the run's last frame.
struct OrderRun {
    const char* name;
    const char* orders;
    int frames;
    std::vector<const char*> notes;
};

class OrderRunEndToEnd : public TeamOrdersEndToEnd, public ::testing::WithParamInterface<OrderRun> {};

TEST_P(OrderRunEndToEnd, EndsInItsReport) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "a minute of mission each: normal build only";
    const OrderRun& r = GetParam();
    const std::string log = Run(r.frames, r.orders);
    size_t at = 0;
    for (const char* note : r.notes) {
        const size_t next = log.find(note, at);
        ASSERT_NE(next, std::string::npos) << "'" << note << "' after\n" << log.substr(at);
        at = next;
    }
}

// At 25 frames a second: the stack is ordered at 24 s, the order itself at 36 s.
#define STACKED "600:Stack:1:1:office:office_door,900:"
#define CLEARED_TO_STORE STACKED "Clear:1:1:office:office_door,2400:Clear:1:1:storeroom:"

INSTANTIATE_TEST_SUITE_P(
    Menu, OrderRunEndToEnd,
    ::testing::Values(
        OrderRun{"FallIn", "600:FallIn:1:1::", 1200, {"Order 19 (FallIn) for team 2", "ELEMENT.FALL_IN_REPLY."}},
        OrderRun{"Stack", "600:Stack:1:1:office:office_door", 1200, {"Order 28 (Stack) for team 2", "ELEMENT.STK_INT_DONE."}},
        OrderRun{"Open", STACKED "TryDoor:1:1:office:office_door", 1800,
                 {"Order 29 (TryDoor) for team 2", "_TEAM.I_TRY_DOOR.", "ELEMENT.STK_INT_DOROPEN."}},
        OrderRun{"BreachClear", STACKED "BreachClear:1:1:office:office_door", 2400,
                 {"Order 10 (BreachClear) for team 2", "ELEMENT.STK_INT_DOROPEN.", "ELEMENT.CLEARED."}},
        OrderRun{"FlashbangClear", STACKED "BreachBang:1:1:office:office_door", 2400,
                 {"Order 8 (BreachBang) for team 2", "_TEAM.I_BANG_CLR.", "ELEMENT.CLEARED."}},
        OrderRun{"GasClear", STACKED "BreachGasClear:1:1:office:office_door", 2400,
                 {"Order 11 (BreachGasClear) for team 2", "_TEAM.I_DEPLOY_GAS.", "CSGas: item trigger",
                  "ELEMENT.CLEARED."}},
        OrderRun{"DeployC2", STACKED "DeployC2:1:1:office:office_door", 1800,
                 {"Order 22 (DeployC2) for team 2", "_TEAM.I_DEPLOY_C2.", "sending PlaceSemtex",
                  "Blowing semtex: sending BlowSemtex to office_door", "Team 2 changed to action Cover Exits"}},
        OrderRun{"DeployBreachingRound", STACKED "DeploySlug:1:1:office:office_door", 1800,
                 {"Order 25 (DeploySlug) for team 2", "_TEAM.I_DEPLOY_SGUN.", "benelli: using item",
                  "Door 'office_door' state", "Team 2 changed to action Cover Exits"}},
        OrderRun{"DeployFlashbang", STACKED "DeployBang:1:1:office:office_door", 1800,
                 {"Order 23 (DeployBang) for team 2", "_TEAM.I_DEPLOY_BANG.", "Flashbang: item trigger",
                  "Team 2 changed to action Cover Exits"}},
        OrderRun{"DeployGas", STACKED "DeployGas:1:1:office:office_door", 1800,
                 {"Order 24 (DeployGas) for team 2", "_TEAM.I_DEPLOY_GAS.", "CSGas: item trigger",
                  "Team 2 changed to action Cover Exits"}},
        OrderRun{"DeployChemlight", "600:DeployChem:1:1:office:office_door", 1500,
                 {"Order 21 (DeployChem) for team 2", "_TEAM.I_DEPLOY_CHEM.", "Chemlite: item trigger",
                  "Team 2 changed to action Cover Exits"}},
        // The hostage complies while the store room is cleared; then the order to cuff her.
        OrderRun{"Restrain", CLEARED_TO_STORE ",2600:Restrain:1:1:worker_a:", 4200,
                 {"ELEMENT.HOST_COMPLIED.", "Headless order 27 (red 1, blue 1) about 'worker_a' (found)",
                  "Order 27 (Restrain) for team 2", "ELEMENT.HOST_SECURED.", "Team 2 changed to action Cover Exits"}},
        // The player's reports about the standing hostage, named by the host's own entity; an
        // officer answers each.
        OrderRun{"Reports", "600:Down:1:1:worker_a:,700:Evacuate:1:1:worker_a:,800:Neutralized:1:1:worker_a:", 1000,
                 {"Headless order 35 (red 1, blue 1) about 'worker_a' (found)", "Order 35 (Down) for team 2",
                  "ELEMENT.HOST_STANDING.", "Order 36 (Evacuate) for team 2", "ELEMENT.HOST_EVAC_NO.",
                  "Order 37 (Neutralized) for team 2", "ELEMENT.HOST_STANDING."}}),
    [](const ::testing::TestParamInfo<OrderRun>& info) { return std::string(info.param.name); });

} // namespace
