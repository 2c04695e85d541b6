/*
 * Checks the armour table, where each body type has a file of its own, named after it with
 * _armor.dat added. The tests read marks and protection back, compare error texts for required and
 * optional files, and follow GetArmorData as it falls back to the default type. The last one shows
 * that an override changes nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/ArmorDataTable.h"

using namespace tabletest;

namespace {

std::string ArmorFile(const std::string& lines) {
    return "ArmorVsBody\n{\n" + lines + "}\n";
}

class ArmorDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(ArmorDataTableTest, AnArmourFileFillsItsBodyType) {
    // A line holds a body part, a percentage and three pairs of marks, for less-lethal, small and
    // large wounds in that order. The second chest line is laid over the first: 75 replaces 80,
    // and welt fills the mark that was 0.
    files->Put("vest_armor.dat", ArmorFile("Chest 80 bruise 0 hole exit big bigexit\n"
                                           "head 10 a b c d e f extra words\n"
                                           "CHEST 75 0 welt 0 0 0 0\n"));
    ArmorDataTable table;
    ExpectQuiet([&] { table.LoadFile("vest", 1); });
    const ArmorData* vest = table.FindEntry("VEST");
    ASSERT_NE(vest, nullptr);
    EXPECT_STREQ(vest->name.Text(), "vest");
    EXPECT_FLOAT_EQ(vest->protection[2], 0.75f) << "a part named twice takes its last line";
    EXPECT_FLOAT_EQ(vest->protection[0], 0.1f);
    EXPECT_FLOAT_EQ(vest->protection[1], 0.0f);
    EXPECT_STREQ(vest->Mark1(2, kWoundLTL), "bruise") << "a 0 keeps the earlier name";
    EXPECT_STREQ(vest->Mark2(2, kWoundLTL), "welt");
    EXPECT_STREQ(vest->Mark1(2, kWoundSmall), "hole");
    EXPECT_STREQ(vest->Mark2(2, kWoundLarge), "bigexit");
    EXPECT_STREQ(vest->Mark1(0, kWoundLarge), "e");
    EXPECT_STREQ(vest->Mark1(5, kWoundSmall), "") << "an unset name is empty";
    // Kinds run from 0 to 2 and body parts from 0 to 20; anything outside gives null, unlike an
    // unset mark, which gives an empty text.
    EXPECT_EQ(vest->Mark1(2, 3), nullptr);
    EXPECT_EQ(vest->Mark2(2, -1), nullptr);
    EXPECT_EQ(vest->Mark1(21, 0), nullptr);
}

TEST_F(ArmorDataTableTest, AnArmourFileThatOpensIsReadAsRequired) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"seven words", "ArmorVsBody\n{\nHead 10 a b c d e\n}\n",
         "Error reading armor data, line 3  Invalid entry format"},
        {"no body part", "ArmorVsBody\n{\nTail 10 a b c d e f\n}\n",
         "Error reading armor data, line 3  Invalid body part"},
        {"no closing brace", "ArmorVsBody\n{\nHead 10 a b c d e f\n",
         "Error reading armor data, line 3  Section 'ArmorVsBody' truncated"},
        {"no section", "Other\n{\n}\n", "Error reading armor data, line 3  Section 'ArmorVsBody' not found"},
    };
    for (const Case& c : cases) {
        files->Put("bad_armor.dat", c.text);
        // The flag matters just for a file that cannot be opened: a bad line is fatal with 1 and
        // with 0 alike.
        for (int required : {1, 0}) {
            ArmorDataTable table;
            EXPECT_EQ(FatalTextOf([&] { table.LoadFile("bad", required); }), c.expected) << c.what;
        }
    }
    ArmorDataTable table;
    EXPECT_EQ(FatalTextOf([&] { table.LoadFile("missing", 1); }), "Error opening missing_armor.dat");
    // An optional file that is missing adds no entry and raises no error.
    ExpectQuiet([&] { table.LoadFile("missing", 0); });
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(ArmorDataTableTest, BodyTypesWithoutAFileGetTheDefault) {
    files->Put("default_armor.dat", ArmorFile("Head 5 a b c d e f\n"));
    files->Put("heavy_armor.dat", ArmorFile("Head 90 h h h h h h\n"));
    ExpectQuiet([&] {
        // No civilian file exists yet, so the entry returned is the default one and carries that
        // name.
        ArmorData* fallback = GetArmorData("civilian");
        ASSERT_NE(fallback, nullptr);
        EXPECT_STREQ(fallback->name.Text(), "default");
        ArmorData* heavy = GetArmorData("heavy");
        ASSERT_NE(heavy, nullptr);
        EXPECT_FLOAT_EQ(heavy->protection[0], 0.9f);
        // The same pointer comes back for another spelling, so the type is not loaded twice.
        EXPECT_EQ(GetArmorData("HEAVY"), heavy);
    });
    // The file appears later: the next call asks the file manager again.
    files->Put("civilian_armor.dat", ArmorFile("Head 1 c c c c c c\n"));
    // The earlier fallback was not remembered as civilian's own entry, or default would come back
    // here.
    ExpectQuiet([&] { EXPECT_STREQ(GetArmorData("civilian")->name.Text(), "civilian"); });
}

TEST_F(ArmorDataTableTest, OverrideFilesHaveNoEffect) {
    files->Put("default_armor.dat", ArmorFile("Head 5 a b c d e f\n"));
    ArmorDataTable table;
    table.LoadFile("default", 1);
    LoadOverride(table, ArmorFile("Head 99 x x x x x x\n"));
    // The 5 percent of the first load is still there; the override's 99 would give 0.99.
    EXPECT_FLOAT_EQ(table.Default()->protection[0], 0.05f);
}
