/*
 * Checks how a multiplayer model table is built from two sections of one text: models with a team
 * and a display name, and armour lines matched to them by model name. Good input goes through
 * Load, which parses as a required file, so a format error there would be fatal. LoadError catches
 * that fatal text, while LoadOverride parses a second text over a filled table and must stay
 * quiet.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MissionTableSupport.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/Random.h"

using namespace tabletest;

namespace {

// Armour comes before the models it refers to, so the sample also covers matching across that
// order. 'rat' has armour but no model, and 'gasmask' has a model but no armour line.
const char kModels[] = "MPModelArmor\n{\n"
                       "officer heavyvest 1.5\n"
                       "suspect jacket 0\n"
                       "tracksuit vest -1\n"
                       "worker suit 2\n"
                       "rat none 1\n"
                       "}\n"
                       "MPModels\n{\n"
                       "officer 0 Officer\n"
                       "suspect 1 $suspect_name\n"
                       "tracksuit 1 Gunman (tracksuit)\n"
                       "worker 1 Worker\n"
                       "gasmask 0 Officer (mask)\n"
                       "}\n";

class MPModelDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(MPModelDataTableTest, ModelsAndTheirArmourAreRead) {
    // Has to be in place before the first text lookup: '$suspect_name' is replaced by its entry
    // here, Gunman, while a name without the dollar sign is kept as written.
    files->Put("strings.dat", "Strings\n{\nplaceholder x\nsuspect_name Gunman\n}\n");
    MPModelDataTable table;
    ExpectQuiet([&] { Load(table, kModels); });
    ASSERT_EQ(table.Count(), 5) << "an armour line of a model without an entry is skipped";
    const MPModelData* officer = table.GetEntry(0);
    EXPECT_EQ(officer->teamCode, 0);
    EXPECT_STREQ(officer->displayName.Text(), "Officer");
    EXPECT_STREQ(officer->armorName.Text(), "heavyvest");
    EXPECT_FLOAT_EQ(officer->armorFactor, 1.5f);
    EXPECT_STREQ(table.GetEntry(1)->displayName.Text(), "Gunman");
    for (int32_t i : {1, 2, 3})
        EXPECT_FLOAT_EQ(table.GetEntry(i)->armorFactor, 1.0f) << "factors 0, -1 and 2 become 1";
    EXPECT_STREQ(table.GetEntry(4)->armorName.Text(), "") << "no armour line";
    EXPECT_FLOAT_EQ(table.GetEntry(4)->armorFactor, 1.0f);
}

TEST_F(MPModelDataTableTest, PickRandomDrawsFromTheTeam) {
    MPModelDataTable table;
    Load(table, kModels);
    GameSrand(2);
    // The team passed below is 257, which is 1 in its low byte, and the entries expected are those
    // of team 1: suspect, tracksuit and worker.
    std::set<int32_t> team1;
    for (int i = 0; i < 100; ++i)
        team1.insert(table.PickRandom(257));
    EXPECT_EQ(team1, (std::set<int32_t>{1, 2, 3}));
    // No model is on team 7, and entry 0 is the answer then.
    EXPECT_EQ(table.PickRandom(7), 0);
}

TEST_F(MPModelDataTableTest, AFailingModelSectionIsReportedAfterTheArmourSection) {
    // The expected line numbers run on across both sections. The bad armour line is the 7th of its
    // text and is reported as 4 + 7 = 11, after the 4 lines up to the end of the models. Without
    // an armour section the same 4 lines count twice, giving 8.
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a model without its team", "MPModels\n{\nofficer\n}\nMPModelArmor\n{\n}\n",
         "Error reading MP model data, line 3  Unable to read section 'MPModels'"},
        {"an armour line without its factor", "MPModels\n{\nofficer 0 O\n}\nMPModelArmor\n{\nofficer vest\n}\n",
         "Error reading MP model data, line 11  Unable to read section 'MPModelArmor'"},
        {"no armour section", "MPModels\n{\nofficer 0 O\n}\n", "Error reading MP model data, line 8  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError<MPModelDataTable>(c.text), c.expected) << c.what;
}

TEST_F(MPModelDataTableTest, AnOverrideStopsSilentlyAtItsBadLine) {
    MPModelDataTable table;
    Load(table, kModels);
    // SUSPECT matches the loaded suspect in any case, so its line replaces entry 1 instead of
    // adding one. 'bad' has no team and ends the section, so 'more' is not added and the count
    // stays 5.
    LoadOverride(table, "MPModels\n{\nSUSPECT 1 Suspect\nbad\nmore 1 More\n}\nMPModelArmor\n{\nofficer light 0.5\n}\n");
    EXPECT_EQ(table.Count(), 5);
    EXPECT_STREQ(table.GetEntry(1)->displayName.Text(), "Suspect");
    EXPECT_FLOAT_EQ(table.GetEntry(0)->armorFactor, 0.5f) << "the next section is still read";
}
