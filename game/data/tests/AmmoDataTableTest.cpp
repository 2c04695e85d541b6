/*
 * Checks how ammunition files become records: definitions first, then a line of body groups and a
 * line of material groups, each matched to its definition by name. The helpers build a valid file
 * from three blocks of lines, so a test can spoil one block and leave the others correct. The
 * early tests read values back, a table of cases pins the exact error texts, and the last two
 * tests load an override on top of a filled table, where a missing section or a bad line is
 * tolerated.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/AmmoDataTable.h"

using namespace tabletest;

namespace {

// n groups, each the text given.
std::string Groups(int n, const std::string& group) {
    // A blank goes before every group, so the result can directly follow a name; a count of 0
    // gives an empty string.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " " + group;
    return out;
}

// The default group is stored as 0.4, 0.1 and a small wound. Passing another n makes a line with
// too few or too many groups.
std::string BodyLine(const std::string& name, const std::string& group = "(40,10,small)", int n = kBodyPartCount) {
    return name + Groups(n, group) + "\n";
}

// The first part of a group is a percentage, 25 giving 0.25; the two names follow it.
std::string MaterialLine(const std::string& name, const std::string& group = "(25,spark,hole)",
                         int n = kAmmoMaterialCount) {
    return name + Groups(n, group) + "\n";
}

// A whole file: the three sections with the lines given.
std::string AmmoFile(const std::string& defs, const std::string& body, const std::string& materials) {
    return "AmmoDefs\n{\n" + defs + "}\nAmmoVsBody\n{\n" + body + "}\nAmmoVsMaterials\n{\n" + materials + "}\n";
}

// After the name come damage, a percentage, three 0 or 1 numbers, range, noise and the shown text,
// which may hold blanks. A text beginning with $ is a key to look up in strings.dat.
const std::string kDefs = "ball 1.5 80 0 0 0 200 90 Ball rounds\n"
                          "_throw_stun 0.2 10 1 1 0 20 70000 $stun_name\n";

class AmmoDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(AmmoDataTableTest, DefinitionsHoldTheirValues) {
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nstun_name Stun bag\n}\n");
    AmmoDataTable table;
    ExpectQuiet([&] {
        Load(table, AmmoFile(kDefs, BodyLine("ball") + BodyLine("_throw_stun"),
                             MaterialLine("ball") + MaterialLine("_throw_stun")));
    });
    ASSERT_EQ(table.Count(), 2);
    // The file spells the name in small letters; the search ignores case.
    const AmmoData* ball = table.FindEntry("BALL");
    EXPECT_EQ(ball->index, 0);
    EXPECT_FLOAT_EQ(ball->damage, 1.5f);
    // The file's 80 is a percentage: 80 / 100 = 0.8.
    EXPECT_FLOAT_EQ(ball->fraction, 0.8f);
    EXPECT_FLOAT_EQ(ball->range, 200.0f);
    EXPECT_EQ(ball->noise, 90);
    EXPECT_EQ(ball->thrown, 0);
    EXPECT_STREQ(ball->displayName.Text(), "Ball rounds");

    const AmmoData* stun = table.GetEntry(1);
    EXPECT_EQ(stun->index, 1);
    EXPECT_EQ(stun->lessLethal, 1);
    EXPECT_EQ(stun->kindFlag2, 1);
    // Thrown has no column of its own; it follows from the name's beginning, _throw.
    EXPECT_EQ(stun->thrown, 1);
    // 70000 - 65536 = 4464, which fits the signed 16-bit field.
    EXPECT_EQ(stun->noise, static_cast<int16_t>(70000 & 0xFFFF)) << "the low 16 bits";
    EXPECT_STREQ(stun->displayName.Text(), "Stun bag");
}

TEST_F(AmmoDataTableTest, ThrownIsCaseSensitiveAndAMissingTextKeyShowsItsNotFoundText) {
    AmmoDataTable table;
    // The capital T alone keeps this name from counting as thrown. No strings.dat is put in place,
    // so the key cannot be found.
    Load(table, AmmoFile("_Throw_x 1 1 0 0 0 1 1 $absent\n", BodyLine("_Throw_x"), MaterialLine("_Throw_x")));
    EXPECT_EQ(table.GetEntry(0)->thrown, 0);
    EXPECT_STREQ(table.GetEntry(0)->displayName.Text(), "<string 'absent' not found>");
}

TEST_F(AmmoDataTableTest, BodyAndMaterialGroupsFillTheirRecords) {
    AmmoDataTable table;
    // Three groups and 18 more make 21, one for each body part. The mixed spelling of the wound
    // kinds shows that their case is ignored.
    std::string body = "ball (10,20,LTL) (30,40,SMALL) (50,60,large)" + Groups(18, "(1,2,small)") + "\n";
    // Two groups and ten more make the 12 that a material line needs.
    std::string materials = "ball (25,spark,0hole) (50,0,dent)" + Groups(10, "(5,a,b)") + "\n";
    Load(table, AmmoFile(kDefs, body + BodyLine("_throw_stun"), materials + MaterialLine("_throw_stun")));
    const AmmoData* ball = table.GetEntry(0);
    EXPECT_FLOAT_EQ(ball->body[0].a, 0.1f);
    EXPECT_FLOAT_EQ(ball->body[0].b, 0.2f);
    EXPECT_EQ(ball->body[0].kind, kWoundLTL);
    EXPECT_EQ(ball->body[1].kind, kWoundSmall);
    EXPECT_EQ(ball->body[2].kind, kWoundLarge);
    // Index 20 is the last body part; its 1 percent shows that the line was stored to its end.
    EXPECT_FLOAT_EQ(ball->body[20].a, 0.01f);
    EXPECT_FLOAT_EQ(ball->materials[0].a, 0.25f);
    EXPECT_STREQ(ball->materials[0].name1.Text(), "spark");
    EXPECT_STREQ(ball->materials[0].name2.Text(), "") << "a name beginning with 0 is none";
    EXPECT_STREQ(ball->materials[1].name1.Text(), "");
    EXPECT_STREQ(ball->materials[1].name2.Text(), "dent");
}

TEST_F(AmmoDataTableTest, BadLinesEndTheParseWithTheirSectionsReason) {
    const std::string defs = "ball 1 1 0 0 0 1 1 Ball\n";
    const std::string body = BodyLine("ball");
    const std::string materials = MaterialLine("ball");
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"seven definition words", AmmoFile("ball 1 1 0 0 0 1\n", body, materials),
         "Error reading ammo data, line 3  Unable to read section 'AmmoDefs'"},
        {"blanks after the commas", AmmoFile(defs, BodyLine("ball", "(40, 10, small)"), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"20 body groups", AmmoFile(defs, BodyLine("ball", "(40,10,small)", 20), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"22 body groups", AmmoFile(defs, BodyLine("ball", "(40,10,small)", 22), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"a name alone", AmmoFile(defs, "ball\n", materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"an unknown wound kind", AmmoFile(defs, BodyLine("ball", "(40,10,huge)"), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"a group without its bracket", AmmoFile(defs, BodyLine("ball", "40,10,small)"), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"an ammunition not defined", AmmoFile(defs, BodyLine("slug"), materials),
         "Error reading ammo data, line 11  Unable to read section 'AmmoVsBody'"},
        {"11 material groups", AmmoFile(defs, body, MaterialLine("ball", "(1,a,b)", 11)),
         "Error reading ammo data, line 23  Unable to read section 'AmmoVsMaterials'"},
        {"a material group of two parts", AmmoFile(defs, body, MaterialLine("ball", "(1,a)")),
         "Error reading ammo data, line 23  Unable to read section 'AmmoVsMaterials'"},
        {"a section missing", "AmmoDefs\n{\n" + defs + "}\nAmmoVsBody\n{\n" + body + "}\n",
         "Error reading ammo data, line 20  "},
        {"the file ending inside a section", "AmmoDefs\n{\n" + defs,
         "Error reading ammo data, line 3  "
         "Unable to read section 'AmmoDefs'"},
    };
    // Several cases expect the same text, so the label is what tells their failures apart.
    for (const Case& c : cases)
        EXPECT_EQ(LoadError<AmmoDataTable>(c.text), c.expected) << c.what;
}

TEST_F(AmmoDataTableTest, AnOverrideOfDefinitionsOnlyKeepsTheBodyAndMaterialRecords) {
    AmmoDataTable table;
    // The first group differs from the one BodyLine gives _throw_stun, so records that changed
    // places would show.
    const std::string body = "ball (10,20,LTL)" + Groups(20, "(30,40,large)") + "\n";
    Load(table, AmmoFile(kDefs, body + BodyLine("_throw_stun"), MaterialLine("ball") + MaterialLine("_throw_stun")));
    // One known ammunition in capitals and one new one, with the first section alone; a main file
    // like this would be refused.
    LoadOverride(table, "AmmoDefs\n{\n_THROW_STUN 9 10 1 1 0 20 70 Stun\nslug 3 50 0 0 0 100 95 Slug\n}\n");

    ASSERT_EQ(table.Count(), 3);
    const AmmoData* stun = table.GetEntry(1);
    // The entry is replaced in its place: index and wound records stay, while damage and the
    // spelling of the name are new.
    EXPECT_EQ(stun->index, 1);
    EXPECT_FLOAT_EQ(stun->damage, 9.0f);
    EXPECT_STREQ(stun->name.Text(), "_THROW_STUN");
    EXPECT_EQ(stun->body[0].kind, kWoundSmall);
    EXPECT_FLOAT_EQ(stun->body[0].a, 0.4f);
    EXPECT_STREQ(stun->materials[11].name2.Text(), "hole");
    const AmmoData* slug = table.GetEntry(2);
    EXPECT_STREQ(slug->materials[0].name1.Text(), "") << "a new ammunition starts without records";
    EXPECT_EQ(table.FindIndex("ball"), 0);
    EXPECT_EQ(table.GetEntry(0)->body[0].kind, kWoundLTL);
}

TEST_F(AmmoDataTableTest, AnOverridesBadBodyLineLeavesTheEntryAndTheNextSectionIsRead) {
    AmmoDataTable table;
    Load(table, AmmoFile(kDefs, BodyLine("ball") + BodyLine("_throw_stun"),
                         MaterialLine("ball") + MaterialLine("_throw_stun")));
    // The first section defines nothing, so ball has to come from the earlier load. Its body line
    // is one group short; values stored while reading would show as 0.9 below.
    LoadOverride(table, AmmoFile("", BodyLine("ball", "(90,90,large)", 20), MaterialLine("ball", "(5,new,0)")));
    const AmmoData* ball = table.GetEntry(0);
    EXPECT_EQ(ball->body[0].kind, kWoundSmall) << "a short line changes nothing";
    EXPECT_FLOAT_EQ(ball->body[0].a, 0.4f);
    EXPECT_STREQ(ball->materials[3].name1.Text(), "new");
}
