// The loading prompt of a LAN game between two copies: every player's line on both machines, and a reject
// button beside the joined player on the host alone.
#include <gtest/gtest.h>

#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <string>

namespace {

using e2e::MissingInOrder;

class LoadingPrompt : public e2e::TwoPrograms {};

TEST_F(LoadingPrompt, BothMachinesShowBothPlayersAndOnlyTheHostMayRejectTheOther) {
    if (e2e::kSanitizedBuild) GTEST_SKIP() << "two-program mission: normal build only";
    const Pair pair = RunPair();
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_EQ(MissingInOrder(pair.hostLog, {"Showing screen 7", "Loading prompt: 2 players, 1 to reject",
                                            "Showing screen 6"}),
              "")
        << pair.hostLog;
    EXPECT_EQ(MissingInOrder(pair.joinLog, {"Showing screen 7", "Loading prompt: 2 players, 0 to reject",
                                            "Showing screen 6"}),
              "")
        << pair.joinLog;
}

} // namespace
