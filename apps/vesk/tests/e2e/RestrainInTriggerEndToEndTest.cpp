// The player standing inside the office trigger while the element restrains the complying
// hostage, in the real program, headless, on a copy of the demo whose office gunman is left out:
// the trigger shuts the office door once behind the player and leaves it alone after, so the
// officers coming and going are not held and the order ends in its report. Runs are deterministic
// (the frozen clock moves 40 ms a frame), so the limit is a count of frames, generous beside what
// the run needs.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "SanitizedBuild.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::Count;

// The office trigger's box in the demo's building source (x and z).
constexpr float kTriggerX0 = 480, kTriggerZ0 = 64, kTriggerX1 = 560, kTriggerZ1 = 192;

// At 25 frames a second: the element stacks on the office door at 24 s and opens it from 36 s.
// The player, who starts on the lobby's line facing east, turns 15 pixels (0.075 radians) to the
// right at 60 s and walks through the open doorway into the office trigger, which shuts the door
// behind him; he stops there and stays. The element opens the door again and comes through to
// clear the office from 76 s (a trigger that re-armed would shut it in their faces), clears the
// store room from 136 s and restrains the hostage from 144 s.
constexpr const char* kKeys = ",1500:move 335 240,1502:hold w,1755:release w";
constexpr const char* kOrders = "600:Stack:1:1:office:office_door,900:TryDoor:1:1:office:office_door,"
                                "1900:Clear:1:1:office:office_door,3400:Clear:1:1:storeroom:,3600:Restrain:1:1:worker_a:";

TEST(RestrainInTriggerEndToEnd, ThePlayerStandingInTheOfficeTriggerDoesNotHoldTheRestrain) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two minutes of mission: normal build only";
    const fs::path folder = democopy::NewGameFolder("vesk-restrain-trigger-e2e-");
    std::string error;
    const std::string source = democopy::EditedDemo(
        [](const std::string& block) { return block.find("key TargetName gunman_a\n") == std::string::npos; });
    ASSERT_TRUE(democopy::MakeDemoMod(folder, "quiet", source, error)) << error;
    const std::string log = democopy::RunDemo(folder, "quiet", 5200, kKeys, kOrders);
    fs::remove_all(folder);

    // Shut at the start, opened by the element, shut by the trigger as the player walks in, opened
    // by the element again and left open.
    const size_t opened = log.find("Door 'office_door' state 2\n");
    ASSERT_NE(opened, std::string::npos) << log;
    const size_t closing = log.find("Door 'office_door' state 5\n", opened);
    ASSERT_NE(closing, std::string::npos) << "the trigger shuts the door behind the player\n" << log.substr(opened);
    EXPECT_NE(log.find("Door 'office_door' state 2\n", closing), std::string::npos) << log.substr(closing);
    EXPECT_EQ(Count(log, "Door 'office_door' state 5\n"), 1u) << "the trigger fires once";

    const size_t ordered = log.find("Order 27 (Restrain) for team 2", closing);
    ASSERT_NE(ordered, std::string::npos) << log.substr(closing);
    const size_t secured = log.find("Dialog line ELEMENT.HOST_SECURED.", ordered);
    ASSERT_NE(secured, std::string::npos) << "the restrain is held\n" << log.substr(ordered);

    // From the order to its report the player stands inside the trigger's box.
    const std::string where = "Server: client 0's character 0 at ";
    size_t notes = 0;
    for (size_t at = log.find(where, ordered); at < secured; at = log.find(where, at + 1), ++notes) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at + where.size(), "%f %f %f", &x, &y, &z), 3) << log.substr(at, 80);
        ASSERT_TRUE(x > kTriggerX0 && x < kTriggerX1 && z > kTriggerZ0 && z < kTriggerZ1) << log.substr(at, 80);
    }
    EXPECT_GT(notes, 0u) << "the server notes where the player stands";
}

} // namespace
