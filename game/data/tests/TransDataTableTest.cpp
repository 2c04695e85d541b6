/*
 * Checks a table of transition times keyed by a pair of names: loading, lookup with its fallbacks,
 * and the messages for bad input. GetTime looks for the exact pair first, then for (default,
 * default), and last returns the time passed by the caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/TransDataTable.h"

using namespace tabletest;

namespace {

class TransDataTableTest : public MissionTableTest {};

} // namespace

// Names match in any case and words after the time are skipped. A stored 0 counts as found and
// doesn't give way to the caller's 2.0.
TEST_F(TransDataTableTest, TimesByPairWithTheDefaultPairAsFallback) {
    TransDataTable table;
    ExpectQuiet(
        [&] { Load(table, "Transition\n{\nwalk run 0.5 ignored\nWALK RUN 0.75\nrun walk 0\nwalk default 0.9\n}\n"); });
    EXPECT_EQ(table.Count(), 3) << "(WALK, RUN) replaces (walk, run)";
    EXPECT_FLOAT_EQ(table.GetTime("walk", "run", 2.0f), 0.75f);
    EXPECT_FLOAT_EQ(table.GetTime("RUN", "Walk", 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(table.GetTime("walk", "crawl", 2.0f), 2.0f) << "(walk, default) is no fallback";

    // An override adds to the loaded entries instead of replacing the table, so (walk, run) keeps
    // 0.75.
    LoadOverride(table, "Transition\n{\ndefault default 0.25\n}\n");
    EXPECT_FLOAT_EQ(table.GetTime("walk", "crawl", 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(table.GetTime("walk", "run", 2.0f), 0.75f);
}

// A negative time has its own reason text; a missing time or closing brace leaves that part empty.
TEST_F(TransDataTableTest, BadLinesAreRefused) {
    EXPECT_EQ(LoadError<TransDataTable>("Transition\n{\nwalk run -0.1\n}\n"),
              "Error reading trans data, line 3  Invalid transition time");
    EXPECT_EQ(LoadError<TransDataTable>("Transition\n{\nwalk run\n}\n"), "Error reading trans data, line 3  ");
    EXPECT_EQ(LoadError<TransDataTable>("Transition\n{\nwalk run 1\n"), "Error reading trans data, line 3  ");
    EXPECT_EQ(LoadError<TransDataTable>(""), "Section 'Transition' not found");
}
