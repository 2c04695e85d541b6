/*
 * Loads character tables from text and checks the parsed records, the refused lines, the split of
 * model names into civilians and suspects, and the random draw. One sample table serves both the
 * parsing and the drawing tests, so its row order matters: a row's position is the index that
 * GetEntry takes and PickRandom returns. Rows 0 and 3 have suspect models, rows 1 and 4 civilian
 * ones, and row 2 has no model and belongs to neither kind.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MissionTableSupport.h"
#include "game/data/CharDataTable.h"
#include "game/data/Random.h"

using namespace tabletest;

namespace {

// The rows also carry the edge cases of the format. The first description ends at its own }, and
// the rows after it must still load; $clerk_text is looked up in strings.dat; a model or
// description of 0 reads as empty, as does a missing description.
const char kCharacters[] = "Characters\n{\n"
                           "gunman 5 6 7 8 2 BG1 heavy A man with a gun } not this\n"
                           "clerk 11 -3 0 40 1 MH1 default $clerk_text\n"
                           "kid 1 1 1 1 1 0 default 0\n"
                           "thug 2 2 2 2 2 tac2 default\n"
                           "nurse 1 1 1 1 1 fh1 default Nurse\n"
                           "}\n";

class CharDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(CharDataTableTest, CharacterLinesFillTheirRecords) {
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nclerk_text The night clerk\n}\n");
    CharDataTable table;
    ExpectQuiet([&] { Load(table, kCharacters); });
    ASSERT_EQ(table.Count(), 5);
    const CharData* gunman = table.GetEntry(0);
    EXPECT_EQ(gunman->stress, 5);
    EXPECT_EQ(gunman->marksmanship, 6);
    EXPECT_EQ(gunman->aggression, 7);
    EXPECT_EQ(gunman->experience, 8);
    EXPECT_EQ(gunman->value5, 2);
    EXPECT_STREQ(gunman->model.Text(), "BG1");
    EXPECT_STREQ(gunman->armorClass.Text(), "heavy");
    EXPECT_STREQ(gunman->description.Text(), "A man with a gun") << "up to the first }";
    const CharData* clerk = table.GetEntry(1);
    EXPECT_EQ(clerk->stress, 11);
    EXPECT_EQ(clerk->marksmanship, -3) << "no lower bound";
    EXPECT_STREQ(clerk->description.Text(), "The night clerk");
    EXPECT_STREQ(table.GetEntry(2)->model.Text(), "");
    EXPECT_STREQ(table.GetEntry(2)->description.Text(), "");
    EXPECT_STREQ(table.GetEntry(3)->description.Text(), "");
}

TEST_F(CharDataTableTest, OutOfRangeAndShortLinesAreInvalidParameters) {
    const char* lines[] = {
        "a 12 1 1 1 1 BG1 default\n", "a 1 11 1 1 1 BG1 default\n", "a 1 1 11 1 1 BG1 default\n",
        "a 1 1 1 41 1 BG1 default\n", "a 1 1 1 1 1 BG1\n",          "a 1 1 x 1 1 BG1 default\n",
    };
    for (const char* line : lines) {
        EXPECT_EQ(LoadError<CharDataTable>(std::string("Characters\n{\n") + line + "}\n"),
                  "Error reading char data, line 3  Invalid parameter")
            << line;
    }
}

TEST_F(CharDataTableTest, ModelNamesTellCiviliansFromSuspects) {
    for (const char* civilian : {"MH1", "fh2", "PRHx"})
        EXPECT_TRUE(IsCivilianModelName(civilian) && !IsSuspectModelName(civilian)) << civilian;
    for (const char* suspect : {"BG3", "bf1", "TAC"})
        EXPECT_TRUE(IsSuspectModelName(suspect) && !IsCivilianModelName(suspect)) << suspect;
    EXPECT_FALSE(IsCivilianModelName("KID") || IsSuspectModelName("KID") || IsSuspectModelName(""));
}

TEST_F(CharDataTableTest, PickRandomDrawsFromTheKindsAskedForOutsideTheExcluded) {
    CharDataTable table;
    Load(table, kCharacters);
    GameSrand(3);
    // With neither kind asked for there is nothing to draw from, and the answer is 0.
    EXPECT_EQ(table.PickRandom(false, false, nullptr, 0), 0);
    std::set<int32_t> suspects, civilians;
    // With two candidates in each kind, 200 draws are ample for both to turn up, and the fixed
    // seed keeps the sequence the same from run to run.
    for (int i = 0; i < 200; ++i) {
        suspects.insert(table.PickRandom(false, true, nullptr, 0));
        civilians.insert(table.PickRandom(true, false, nullptr, 0));
    }
    EXPECT_EQ(suspects, (std::set<int32_t>{0, 3}));
    EXPECT_EQ(civilians, (std::set<int32_t>{1, 4}));
    const int32_t excluded[] = {0, 3};
    // Both suspects are excluded, so the draw falls back to 0 although 0 is itself on the excluded
    // list. A caller can't tell this result from a real pick of row 0.
    EXPECT_EQ(table.PickRandom(false, true, excluded, 2), 0);
    const int32_t one[] = {1};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(table.PickRandom(true, false, one, 1), 4);
}
