/*
 * Checks camouflage patterns and the texture overrides that belong to them. A pattern's name takes
 * the place of CAMO in a texture name, and an override may then swap the resulting name for
 * another on one skin. RecordingSkin collects the replacements that ApplyToSkin asks for, and
 * Applied turns them back into names to compare. The remaining tests cover reading, error texts
 * and the random choice within a team.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MissionTableSupport.h"
#include "game/data/CamoDataTable.h"
#include "game/data/Random.h"

using namespace tabletest;

namespace {

// A pattern line holds name, team code, second name and shown text. An override line holds
// pattern, skin, the texture name after CAMO is replaced, and the name to use instead.
const char kCamo[] = "Camos\n{\n"
                     "urban 0 urb Urban grey\n"
                     "woodland 1 wood $woodland_text\n"
                     "desert 1 des Desert\n"
                     "}\n"
                     "CamoTexOverrides\n{\n"
                     "desert officer officer_desert_legs officer_sand_legs\n"
                     "}\n";

// Stands in for a real skin: it changes no texture and just keeps each pair of handles in the
// order of the calls.
class RecordingSkin : public CamoSkin {
public:
    void ReplaceTexture(ResourceHandle from, ResourceHandle to) override { changes.emplace_back(from, to); }
    std::vector<std::pair<ResourceHandle, ResourceHandle>> changes;
};

class CamoDataTableTest : public MissionTableTest {
protected:
    // The texture names the skin ends with, after the camo is applied to the two textures.
    std::vector<std::string> Applied(const CamoDataTable& table, const char* skinName, const char* camo) {
        // One name contains CAMO and one does not, so each call shows both a texture to rename and
        // one to leave alone.
        const ResourceHandle textures[] = {assets.FindTexture("officer_CAMO_legs", false),
                                           assets.FindTexture("officer_face", false)};
        RecordingSkin skin;
        table.ApplyToSkin(skinName, camo, skin, textures, 2);
        std::vector<std::string> names = {assets.NameOf(textures[0]), assets.NameOf(textures[1])};
        // Changes are matched against the starting handles, so a texture without a change keeps
        // its first name, and the last of several changes wins.
        for (const auto& [from, to] : skin.changes)
            for (size_t i = 0; i < 2; ++i)
                if (textures[i] == from) names[i] = assets.NameOf(to);
        return names;
    }
};

} // namespace

TEST_F(CamoDataTableTest, PatternsAndOverridesAreRead) {
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nwoodland_text Woodland green\n}\n");
    CamoDataTable table;
    ExpectQuiet([&] { Load(table, kCamo); });
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetEntry(1)->teamCode, 1);
    EXPECT_STREQ(table.GetEntry(1)->secondName.Text(), "wood");
    EXPECT_STREQ(table.GetEntry(1)->displayName.Text(), "Woodland green");
    EXPECT_STREQ(table.GetEntry(0)->displayName.Text(), "Urban grey");
    // The skin is found whatever its case, and the texture is asked for by its name after the
    // pattern was put in.
    EXPECT_STREQ(table.FindOverride("OFFICER", "desert", "officer_desert_legs"), "officer_sand_legs");
    EXPECT_EQ(table.FindOverride("officer", "urban", "officer_desert_legs"), nullptr);

    LoadOverride(table, "Camos\n{\nURBAN 2 u City\n}\nCamoTexOverrides\n{\n"
                        "desert officer officer_desert_legs dune\nurban officer x y\n}\n");
    // URBAN replaces urban in its place instead of adding a fourth pattern.
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetEntry(0)->teamCode, 2);
    EXPECT_STREQ(table.FindOverride("officer", "desert", "officer_desert_legs"), "dune");
    // The desert line replaced the one with the same pattern, skin and texture, and the urban line
    // was added: 1 + 1 = 2.
    EXPECT_EQ(table.Overrides().Count(), 2);
}

TEST_F(CamoDataTableTest, BadLinesNameTheirReason) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a colon in the name", "Camos\n{\nwood:land 1 w W\n}\n",
         "Error reading camo data, line 3  Camo name may not contain ':'"},
        {"two words", "Camos\n{\nwoodland 1\n}\n", "Error reading camo data, line 3  Unable to read section 'Camos'"},
        {"an override of an unknown pattern", "Camos\n{\nurban 0 u U\n}\nCamoTexOverrides\n{\njungle a b c\n}\n",
         "Error reading camo data, line 11  Unable to read section 'CamoTexOverrides'"},
        {"an override of three words", "Camos\n{\nurban 0 u U\n}\nCamoTexOverrides\n{\nurban a b\n}\n",
         "Error reading camo data, line 11  Unable to read section 'CamoTexOverrides'"},
        {"no override section", "Camos\n{\nurban 0 u U\n}\n", "Error reading camo data, line 8  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError<CamoDataTable>(c.text), c.expected) << c.what;
}

TEST_F(CamoDataTableTest, ApplyingAPatternRenamesOnlyTheCamoTextures) {
    CamoDataTable table;
    Load(table, kCamo);
    // The skin name carries a suffix from the star on; the desert case below shows that overrides
    // for officer still apply to it.
    EXPECT_EQ(Applied(table, "officer*S", "woodland"),
              (std::vector<std::string>{"officer_woodland_legs", "officer_face"}));
    EXPECT_EQ(assets.texturesLoaded["officer_woodland_legs"], 1) << "the new texture is loaded";
    EXPECT_EQ(Applied(table, "officer*S", "desert"), (std::vector<std::string>{"officer_sand_legs", "officer_face"}))
        << "the override of officer:desert:officer_desert_legs";
    EXPECT_EQ(Applied(table, "guard", "desert"), (std::vector<std::string>{"officer_desert_legs", "officer_face"}))
        << "the override belongs to the skin officer only";
}

TEST_F(CamoDataTableTest, PickRandomDrawsFromTheTeam) {
    CamoDataTable table;
    Load(table, kCamo);
    // A fixed seed makes the hundred draws the same on each run, enough for both patterns of the
    // team to turn up.
    GameSrand(11);
    std::set<int32_t> team1;
    for (int i = 0; i < 100; ++i)
        team1.insert(table.PickRandom(1 + 256));
    // 257 & 255 = 1, the team of woodland and desert, whose indices are 1 and 2.
    EXPECT_EQ(team1, (std::set<int32_t>{1, 2})) << "the low 8 bits of the code";
    // No pattern has team 5, and the answer is then index 0.
    EXPECT_EQ(table.PickRandom(5), 0);
}
