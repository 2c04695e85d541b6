/*
 * Checks the table that keeps a script as plain lines in file order instead of as keyed records.
 * Text arrives through the in-memory files or as an override, and is read back by line number,
 * with null outside the range.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/ScriptDataTable.h"

using namespace tabletest;

namespace {

class ScriptDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(ScriptDataTableTest, LinesAreKeptInFileOrderAndOverridesFollow) {
    // The second { is neither kept nor counted as a nested level, so the first } ends the script.
    files->Put("door.dat", "ignored line\nScripts:\n{\n  wait 2   // a pause\ntrigger door1\n{\n}\nafter\n");
    ExpectQuiet([] { GetScriptDataTable("door.dat"); });
    ScriptDataTable* table = GetScriptDataTable("door.dat");
    ASSERT_EQ(table->LineCount(), 2);
    EXPECT_STREQ(table->GetLine(0), "wait 2");
    EXPECT_STREQ(table->GetLine(1), "trigger door1");
    EXPECT_EQ(table->GetLine(2), nullptr) << "the end of the script";
    EXPECT_EQ(table->GetLine(-1), nullptr);
    LoadOverride(*table, "script\n{\nsay done\n}\n");
    EXPECT_STREQ(table->GetLine(2), "say done");
    EXPECT_EQ(table->Count(), 0) << "the keyed index stays empty";
}

TEST_F(ScriptDataTableTest, AMissingHeaderOrEndIsFatalOnlyWhenRequired) {
    EXPECT_EQ(LoadError<ScriptDataTable>("Scrip\n"), "Section 'Script' not found");
    // Header, brace, wait line and blank make four lines; the error names the last one read.
    EXPECT_EQ(LoadError<ScriptDataTable>("Script\n{\nwait 1\n\n"), "Error reading script data, line 4  ");
    ScriptDataTable table;
    LoadOverride(table, "Script\n{\nwait 1\n");
    EXPECT_STREQ(table.GetLine(0), "wait 1") << "the lines read before stay";
    LoadOverride(table, "nothing here\n");
}
