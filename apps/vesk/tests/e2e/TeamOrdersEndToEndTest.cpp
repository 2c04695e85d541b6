// The orders of the command menu given to the element in the real program, headless, on a copy
// of the demo whose office gunman is left out: each order ends in its report, read from the
// debug notes, within a bounded time of the mission. Runs are deterministic (the frozen clock
// moves 40 ms a frame), so a limit is a count of frames, generous beside what the run needs.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Count;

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
