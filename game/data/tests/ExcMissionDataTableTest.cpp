/*
 * Tests two rule tables that read their sections from objectives.dat and are then judged against a
 * career's records. An exclusion rule closes a mission after another one was played without
 * success or after a given event in it; a valor rule grants an award once an event was counted
 * often enough. FakeCareer supplies the records, and each test changes them step by step to show
 * which fact turns the answer.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "MissionTableSupport.h"
#include "engine/EngineUtils.h"
#include "game/data/ExcMissionDataTable.h"
#include "game/data/ValorDataTable.h"

using namespace tabletest;

namespace {

// Mission records: which missions were played, which succeeded, and the events per (mission, event, character).
class FakeCareer : public CareerRecords {
public:
    // The set compares names exactly, so this answers only for the spelling recorded, whereas
    // CountMissionEvents ignores the case of the mission name.
    bool HasMissionRecord(const char* mission) const override { return played.count(mission) != 0; }
    int32_t GetMissionStat(const char* mission, int32_t stat) const override {
        // The condition groups as (stat == 21 && succeeded) ? 1 : 0; any other stat number gives
        // 0.
        return stat == 21 && succeeded.count(mission) ? 1 : 0;
    }
    // Adds up the counts of all characters when `character` is null. A rule's "0" is stored as
    // empty text, so the table has to pass null for it; an empty string would match none of the
    // names recorded here.
    int32_t CountMissionEvents(const char* mission, int32_t event, const char* character) const override {
        int32_t n = 0;
        for (const auto& [key, count] : events) {
            const auto& [m, e, c] = key;
            if (StrEqualNoCase(m.c_str(), mission) && e == event && (!character || c == character)) n += count;
        }
        return n;
    }
    std::set<std::string> played, succeeded;
    std::map<std::tuple<std::string, int32_t, std::string>, int32_t> events;
};

const char kRules[] = "ExcludeMission\n{\n"
                      "bank none_such 0 vault\n"
                      "}\n";

class ExcMissionDataTableTest : public MissionTableTest {};

} // namespace

// In the records below, KilledThreat is event 5 and ShotNonThreat is event 2. The section name is
// matched without regard to case, and words after the target mission are ignored, as in the pier
// rule.
TEST_F(ExcMissionDataTableTest, RulesExcludeAfterAFailureOrAnEvent) {
    files->Put("objectives.dat", "ExcludeMission\n{\n"
                                 "bank KilledThreat boss vault\n"
                                 "dock ShotNonThreat 0 pier extra words\n"
                                 "}\n");
    ExcMissionDataTable table;
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("objectives.dat", "excludemission"), 1); });
    ASSERT_EQ(table.Rules().size(), 2u);
    EXPECT_STREQ(table.Rules()[1].character.Text(), "");

    FakeCareer career;
    EXPECT_FALSE(table.IsExcluded("vault", career)) << "the bank not played yet";
    EXPECT_FALSE(table.IsExcluded("other", career)) << "no rules";
    career.played = {"bank"};
    EXPECT_TRUE(table.IsExcluded("VAULT", career)) << "the bank was played without success";
    career.succeeded = {"bank"};
    EXPECT_FALSE(table.IsExcluded("vault", career));
    // From here on the bank has succeeded, so only its events can exclude the vault.
    career.events[{"bank", 5, "grunt"}] = 1;
    EXPECT_FALSE(table.IsExcluded("vault", career)) << "only the boss counts";
    career.events[{"bank", 5, "boss"}] = 1;
    EXPECT_TRUE(table.IsExcluded("vault", career));
    // dock is not among the played missions, so the event alone is enough to exclude the pier.
    career.events[{"dock", 2, "anyone"}] = 1;
    EXPECT_TRUE(table.IsExcluded("pier", career)) << "a rule without a character counts everyone";
}

// With the brace on the header's own line the section is not recognised, which gives 0 and no
// rules. A missing file gives the same quiet 0 and no fatal error.
TEST_F(ExcMissionDataTableTest, TheHeaderMustBeTheWholeLine) {
    files->Put("objectives.dat", "ExcludeMission {\nbank KilledThreat 0 vault\n}\n");
    ExcMissionDataTable table;
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("objectives.dat", "ExcludeMission"), 0); });
    EXPECT_TRUE(table.Rules().empty());
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("absent.dat", "ExcludeMission"), 0); });
}

TEST_F(ExcMissionDataTableTest, BadRulesAreFatal) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {kRules, "Error reading 'objectives.dat', line 3  Invalid game event"},
        {"ExcludeMission\n{\nbank KilledThreat vault\n}\n", "Error reading 'objectives.dat', line 3  "},
        {"ExcludeMission\n{\nbank KilledThreat 0 vault\n", "Error reading 'objectives.dat', line 3  "},
    };
    for (const Case& c : cases) {
        files->Put("objectives.dat", c.text);
        ExcMissionDataTable table;
        EXPECT_EQ(FatalTextOf([&] { table.ReadSection("objectives.dat", "ExcludeMission"); }), c.expected) << c.text;
    }
}

// Secured is event 7 and DefusedBomb is event 14. The last column is the count needed: three
// events 7 by the grunt do not help the boss rule, while one event 14 each from "a" and "b" add up
// to the 2 that the other rule asks for.
TEST_F(ExcMissionDataTableTest, ValorRulesAwardTheirMission) {
    files->Put("objectives.dat", "ValorEvents\n{\n"
                                 "bank Secured boss 1\n"
                                 "bank DefusedBomb 0 2\n"
                                 "}\n");
    ValorDataTable table;
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("objectives.dat", "ValorEvents"), 1); });
    FakeCareer career;
    EXPECT_FALSE(table.IsAwardEarned("bank", career));
    EXPECT_FALSE(table.IsAwardEarned("dock", career)) << "a mission without rules";
    career.events[{"bank", 7, "grunt"}] = 3;
    EXPECT_FALSE(table.IsAwardEarned("bank", career));
    career.events[{"bank", 14, "a"}] = 1;
    career.events[{"bank", 14, "b"}] = 1;
    EXPECT_TRUE(table.IsAwardEarned("BANK", career)) << "either rule; 0 counts every character";
    // Clearing removes the bomb events, so the award that follows can only come from the boss
    // rule.
    career.events.clear();
    career.events[{"bank", 7, "boss"}] = 1;
    EXPECT_TRUE(table.IsAwardEarned("bank", career));

    // Reading does not empty the table first, so two rules read twice make four. A caller that
    // wants fresh rules needs a fresh table.
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("objectives.dat", "ValorEvents"), 1); });
    EXPECT_EQ(table.Rules().size(), 4u) << "a second reading appends";
    // "Valor" is only the beginning of the header, and a partial match does not count.
    ExpectQuiet([&] { EXPECT_EQ(table.ReadSection("objectives.dat", "Valor"), 0); });
}

TEST_F(ExcMissionDataTableTest, BadValorRulesAreFatal) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ValorEvents\n{\nbank none 0 1\n}\n", "Error reading 'objectives.dat', line 3  Invalid game event"},
        {"ValorEvents\n{\nbank Secured 0\n}\n", "Error reading 'objectives.dat', line 3  "},
        {"ValorEvents\n{\nbank Secured 0 many\n}\n", "Error reading 'objectives.dat', line 3  "},
        {"ValorEvents\n{\n", "Error reading 'objectives.dat', line 2  "},
    };
    for (const Case& c : cases) {
        files->Put("objectives.dat", c.text);
        ValorDataTable table;
        EXPECT_EQ(FatalTextOf([&] { table.ReadSection("objectives.dat", "ValorEvents"); }), c.expected) << c.text;
    }
}
