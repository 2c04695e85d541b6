/*
 * Checks how officers are read from a file that holds both their lines and their texts. A line
 * gives the number, rank, squad, code name, race, portrait and medals; names and biography are
 * then found in the Strings section by keys built from the number, such as Officer7_FirstName. The
 * first test goes through the global table, and the error cases load tables of their own so that
 * each fatal text can be caught.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/OfficerDataTable.h"
#include "game/data/StringDataTable.h"

using namespace tabletest;

namespace {

std::string OfficerFile(const std::string& lines) {
    return "Officers\n{\n" + lines +
           "}\n"
           "Strings\n{\n"
           "placeholder x\n"
           "Officer7_FirstName Dana\n"
           "Officer7_LastName Reyes   (acting)\n"
           "Officer7_NickName Hawk\n"
           "Officer7_Bio Twelve years (mostly nights) on the east dock.\n"
           "}\n";
}

class OfficerDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(OfficerDataTableTest, OfficerLinesTakeTheirTextsFromTheSameFile) {
    // Each line covers a variant: rank letters in both cases, different race codes, and medals as
    // a short list, an empty one, a plain 0 and a full four.
    files->Put("Officers.dat", OfficerFile("7 s 6 VX-7 WB reyes_face (2,1)\n"
                                           "8 E 1 VX-8 WG face8 ()\n"
                                           "9 a 3 VX-9 W face9 0\n"
                                           "10 S 2 VX-10 WX face10 (1,2,3,4)\n"
                                           "11 S 2 VX-11 H face11 (1)\n"));
    // The table is loaded on this first call, so the file has to be in place before it.
    ExpectQuiet([] { GetOfficerTable(); });
    OfficerDataTable* table = GetOfficerTable();
    ASSERT_EQ(table->Count(), 5);
    int32_t index = -1;
    const OfficerData* reyes = table->FindByNumber(7, &index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(reyes->rank, 0) << "rank letters in lower case";
    // Squads are written 1 to 6 and stored from 0, so 6 becomes 5.
    EXPECT_EQ(reyes->squad, 5);
    EXPECT_STREQ(reyes->codeName.Text(), "VX-7");
    EXPECT_EQ(reyes->race, kRaceWhiteBrownEyes);
    EXPECT_EQ(reyes->portrait, assets.Known("sprite", "reyes_face"));
    EXPECT_EQ(reyes->medals[0], 2);
    EXPECT_EQ(reyes->medals[1], 1);
    // Medals the list leaves out are 0.
    EXPECT_EQ(reyes->medals[2], 0);
    EXPECT_STREQ(reyes->firstName.Text(), "Dana");
    EXPECT_STREQ(reyes->lastName.Text(), "Reyes") << "without the remark and the blanks before it";
    EXPECT_STREQ(reyes->nickName.Text(), "Hawk");
    // The remark in brackets is cut from the last name only; the biography keeps its own.
    EXPECT_STREQ(reyes->biography.Text(), "Twelve years (mostly nights) on the east dock.");

    EXPECT_EQ(table->FindByNumber(8)->race, kRaceWhiteGreenEyes);
    EXPECT_EQ(table->FindByNumber(8)->rank, 1);
    EXPECT_EQ(table->FindByNumber(9)->race, kRaceWhiteBlueEyes);
    EXPECT_EQ(table->FindByNumber(9)->rank, 2);
    // The code WX is not refused: a W followed by neither B nor G counts as blue eyes, just like W
    // alone.
    EXPECT_EQ(table->FindByNumber(10)->race, kRaceWhiteBlueEyes);
    EXPECT_EQ(table->FindByNumber(10)->medals[3], 4);
    EXPECT_EQ(table->FindByNumber(11)->race, kRaceHispanic);
    // A missing text is not an error; the field holds a message naming the key.
    EXPECT_STREQ(table->FindByNumber(8)->firstName.Text(), "<string 'Officer8_FirstName' not found>");
    // An unknown number gives the first officer and index 0, not null.
    EXPECT_EQ(table->FindByNumber(99, &index), reyes);
    EXPECT_EQ(index, 0);
}

TEST_F(OfficerDataTableTest, FormatErrorsAreFatal) {
    // Squads 0 and 7 lie just outside 1 to 6, and five medals are one more than an officer can
    // have. The last line lacks the medal field altogether, so it fails as incomplete, with an
    // empty reason.
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"7 X 1 c W f ()\n", "invalid rank"},
        {"7 S 0 c W f ()\n", "invalid squad"},
        {"7 S 7 c W f ()\n", "invalid squad"},
        {"7 S 1 c Z f ()\n", "invalid race"},
        {"7 S 1 c W f (1,x)\n", "invalid medal format"},
        {"7 S 1 c W f (1,2,3,4,5)\n", "invalid medal format"},
        {"7 S 1 c W f (1,2\n", "invalid medal format"},
        {"7 S 1 c W f\n", ""},
    };
    for (const Case& c : cases) {
        // Replaces the file for each case, and a new table reads it, so nothing is left over from
        // the case before.
        files->Put("Officers.dat", OfficerFile(c.line));
        OfficerDataTable table;
        EXPECT_EQ(FatalTextOf([&] { table.LoadFile("Officers.dat", 1); }),
                  std::string("Error reading 'Officers.dat', line 3  ") + c.reason)
            << c.line;
    }
    // A file without the section and a file that does not exist give different messages, neither
    // with a line number.
    files->Put("Officers.dat", "Strings\n{\nplaceholder x\n}\n");
    OfficerDataTable table;
    EXPECT_EQ(FatalTextOf([&] { table.LoadFile("Officers.dat", 1); }), "Section 'Officers' not found");
    OfficerDataTable missing;
    EXPECT_EQ(FatalTextOf([&] { missing.LoadFile("None.dat", 1); }), "Error opening None.dat");
}
