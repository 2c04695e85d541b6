#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MissionTableSupport.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/Random.h"

using namespace tabletest;

namespace {

const char kModels[] = "MPModelArmor\n{\n"
                       "swat heavyvest 1.5\n"
                       "thug jacket 0\n"
                       "robber vest -1\n"
                       "boss suit 2\n"
                       "ghost none 1\n"
                       "}\n"
                       "MPModels\n{\n"
                       "swat 0 SWAT officer\n"
                       "thug 1 $thug_name\n"
                       "robber 1 Robber\n"
                       "boss 1 Boss\n"
                       "medic 0 Medic\n"
                       "}\n";

class MPModelDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(MPModelDataTableTest, ModelsAndTheirArmourAreRead) {
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nthug_name Street thug\n}\n");
    MPModelDataTable table;
    ExpectQuiet([&] { Load(table, kModels); });
    ASSERT_EQ(table.Count(), 5) << "an armour line of a model without an entry is skipped";
    const MPModelData* swat = table.GetEntry(0);
    EXPECT_EQ(swat->teamCode, 0);
    EXPECT_STREQ(swat->displayName.Text(), "SWAT officer");
    EXPECT_STREQ(swat->armorName.Text(), "heavyvest");
    EXPECT_FLOAT_EQ(swat->armorFactor, 1.5f);
    EXPECT_STREQ(table.GetEntry(1)->displayName.Text(), "Street thug");
    for (int32_t i : {1, 2, 3})
        EXPECT_FLOAT_EQ(table.GetEntry(i)->armorFactor, 1.0f) << "factors 0, -1 and 2 become 1";
    EXPECT_STREQ(table.GetEntry(4)->armorName.Text(), "") << "no armour line";
    EXPECT_FLOAT_EQ(table.GetEntry(4)->armorFactor, 1.0f);
}

TEST_F(MPModelDataTableTest, PickRandomDrawsFromTheTeam) {
    MPModelDataTable table;
    Load(table, kModels);
    GameSrand(2);
    std::set<int32_t> team1;
    for (int i = 0; i < 100; ++i)
        team1.insert(table.PickRandom(257));
    EXPECT_EQ(team1, (std::set<int32_t>{1, 2, 3}));
    EXPECT_EQ(table.PickRandom(7), 0);
}

TEST_F(MPModelDataTableTest, AFailingModelSectionIsReportedAfterTheArmourSection) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a model without its team", "MPModels\n{\nswat\n}\nMPModelArmor\n{\n}\n",
         "Error reading MP model data, line 3  Unable to read section 'MPModels'"},
        {"an armour line without its factor", "MPModels\n{\nswat 0 S\n}\nMPModelArmor\n{\nswat vest\n}\n",
         "Error reading MP model data, line 11  Unable to read section 'MPModelArmor'"},
        {"no armour section", "MPModels\n{\nswat 0 S\n}\n", "Error reading MP model data, line 8  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError<MPModelDataTable>(c.text), c.expected) << c.what;
}

TEST_F(MPModelDataTableTest, AnOverrideStopsSilentlyAtItsBadLine) {
    MPModelDataTable table;
    Load(table, kModels);
    LoadOverride(table, "MPModels\n{\nTHUG 1 Thug\nbad\nmore 1 More\n}\nMPModelArmor\n{\nswat light 0.5\n}\n");
    EXPECT_EQ(table.Count(), 5);
    EXPECT_STREQ(table.GetEntry(1)->displayName.Text(), "Thug");
    EXPECT_FLOAT_EQ(table.GetEntry(0)->armorFactor, 0.5f) << "the next section is still read";
}
