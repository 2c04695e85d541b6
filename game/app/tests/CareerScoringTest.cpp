// Leadership scores from their totals and weights, and the valor awards from
// a mission's characters and events.
#include <gtest/gtest.h>

#include "CareerTestSupport.h"

using namespace careertest;

namespace {

class CareerScoringTest : public CareerTest {
protected:
    // Replaces the whole file, so settings from an earlier call are gone. Each line passed in must
    // end with a newline, or the closing brace would join the last entry.
    void PutConfig(const std::string& lines) { files->Put("config.dat", "Strings\n{\nfirst 0\n" + lines + "}\n"); }
};

LeadershipTotals Totals(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    LeadershipTotals totals;
    for (const auto& [index, value] : values)
        totals.value[index] = value;
    return totals;
}

} // namespace

TEST_F(CareerScoringTest, ScoresFromWeightsAndRatios) {
    using T = LeadershipTotals;
    struct Case {
        const char* config;
        LeadershipTotals totals;
        int32_t score;
        int32_t respectPercent;
    };
    // Survival of 1 good and 3 bad is 25 percent, and a weight of 100 makes that the score. Five
    // weights of 90 would add up to 450 and are held at 100. For respect, three good marks and no
    // bad ones are worth 50 and the bonus is added on top: 50 + 60 is held at 100, and a bonus of
    // 20 alone gives 20.
    const Case cases[] = {
        {"", Totals({}), 0, 0},
        {"Leadership_Mission_Weight 100\n", Totals({{T::kMissionsSucceeded, 1}}), 100, 0},
        {"Leadership_Surv_Weight 90\nLeadership_Force_Weight 90\nLeadership_Respect_Weight 90\n"
         "Leadership_Rescue_Weight 90\nLeadership_Mission_Weight 90\n",
         Totals({{T::kSurvivalGood, 1},
                 {T::kForceGood, 1},
                 {T::kRespectGood, 1},
                 {T::kRespectBonus, 50},
                 {T::kRescueGood, 1},
                 {T::kMissionsSucceeded, 1}}),
         100, 100},
        {"Leadership_Respect_Weight 100\n", Totals({{T::kRespectGood, 3}, {T::kMissionsSucceeded, 1}}), 50, 50},
        {"Leadership_Respect_Weight 100\n",
         Totals({{T::kRespectGood, 3}, {T::kRespectBonus, 60}, {T::kMissionsSucceeded, 1}}), 100, 100},
        {"Leadership_Respect_Weight 100\n", Totals({{T::kRespectBonus, 20}, {T::kMissionsSucceeded, 1}}), 20, 20},
        {"Leadership_Surv_Weight 100\n", Totals({{T::kSurvivalGood, 1}, {T::kSurvivalBad, 3}, {T::kMissionsFailed, 1}}),
         25, 0},
    };
    for (const Case& c : cases) {
        PutConfig(c.config);
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        // ComputeScore writes the score and percentages back into its totals, so it works on a
        // copy of the constant case.
        LeadershipTotals totals = c.totals;
        EXPECT_EQ(totals.ComputeScore(), c.score) << c.config;
        EXPECT_EQ(totals.value[T::kScore], c.score);
        EXPECT_EQ(totals.value[T::kPercentFirst + 2], c.respectPercent) << c.config;
    }
}

TEST_F(CareerScoringTest, FreshTotalsTakeTheInitialCounts) {
    // Three good and no bad make survival 100 percent, and the weight of 100 carries that into the
    // score. The counts are also stored in the totals, as the checks below show.
    PutConfig("Leadership_Init_Surv 3\nLeadership_Init_Rescue 4\nLeadership_Surv_Weight 100\n");
    LeadershipTotals totals;
    EXPECT_EQ(totals.ComputeScore(), 100); // no missions yet: the initial counts stand in
    EXPECT_EQ(totals.value[LeadershipTotals::kSurvivalGood], 3);
    EXPECT_EQ(totals.value[LeadershipTotals::kRescueGood], 4);
}

TEST_F(CareerScoringTest, FirstAwardsByShotsAtSuspects) {
    struct Case {
        int shots, firedAt;
        bool downHostage;
        uint16_t first;
    };
    // The leader's 20 shots against 5 coming back earn award 2, and 25 against 5 earn award 1.
    // Fourteen against 5, or more shots received than fired, earn nothing. A downed hostage
    // cancels an award that 20 against 5 would give, and a single shot is not enough even with
    // none in return.
    const Case cases[] = {
        {20, 5, false, 2},         {25, 5, false, 1},       {14, 5, false, kNoAward},
        {20, 25, false, kNoAward}, {20, 5, true, kNoAward}, {1, 0, false, kNoAward},
    };
    for (const Case& c : cases) {
        // World characters pile up from case to case unless cleared, and BeginMission starts a
        // fresh record so that earlier shots are not counted again.
        world.characters.clear();
        world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
        world.Add("boss", 20, kCharTypeSuspect);
        world.Add("clerk", 30, kCharTypeHostage);
        career.BeginMission();
        for (int i = 0; i < c.shots; ++i)
            Event(kEventFiredShot, 0, 20);
        for (int i = 0; i < c.firedAt; ++i)
            Event(kEventFiredShot, 20, 0);
        if (c.downHostage) Event(kEventDownedNonThreat, 20, 30);
        // The two awards share one word: the first in the low 16 bits, the second in the high 16
        // bits.
        const uint32_t pair = career.GetAwards(career.CurrentRecord(), 68);
        EXPECT_EQ(pair & 0xFFFF, c.first) << c.shots << " " << c.firedAt;
    }
}

TEST_F(CareerScoringTest, SecondAwardNeedsEveryOfficerUp) {
    for (const bool downed : {false, true}) {
        world.characters.clear();
        world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
        world.Add("Red1", 1, kCharTypeOfficer, 100, 1);
        world.Add("boss", 20, kCharTypeSuspect);
        career.BeginMission();
        for (int i = 0; i < 7; ++i)
            Event(kEventFiredShot, 0, 20);
        if (downed) Event(kEventDownedThreat, 20, 1);
        // Asks for role 69 although the leader fired all the shots. The two runs differ in one
        // event alone, Red1 being downed, so that event decides between award 3 and none.
        const uint32_t pair = career.GetAwards(career.CurrentRecord(), 69);
        EXPECT_EQ(pair >> 16, downed ? kNoAward : 3u) << downed;
    }
}

TEST_F(CareerScoringTest, ScoringAMissionFillsBothLeadersTotals) {
    PutConfig("Leadership_Mission_Weight 100\n");
    world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
    world.Add("Red1", 1, kCharTypeOfficer, 100, 1);
    world.Add("clerk", 30, kCharTypeHostage);
    // The clock is set before BeginMission, which takes it as the start: 70 - 10 gives the 60
    // seconds checked below.
    world.time = 10;
    career.BeginMission();
    Event(kEventShotNonThreat, 0, 30);
    Event(kEventDumbOrder, 0, 1);
    Event(kEventEvacuated, 0, 30);
    // Changed after the mission began, so the 40 in the record shows that scoring reads health
    // again at the end.
    world.characters[1].health = 40;
    world.time = 70;
    career.ScoreMission();
    const MissionRecord& record = *career.CurrentRecord();
    EXPECT_FLOAT_EQ(record.elapsed, 60.0f);
    EXPECT_EQ(record.FindCharacter("Red1")->health, 40);
    using T = LeadershipTotals;
    // The leader's shot at the hostage and his bad order count against totalsA. Red1 did neither,
    // so totalsB has good force, and having been given the order earns it no respect.
    EXPECT_EQ(record.totalsA.value[T::kSurvivalGood], 1);
    EXPECT_EQ(record.totalsA.value[T::kForceBad], 1);
    EXPECT_EQ(record.totalsB.value[T::kForceGood], 1);
    EXPECT_EQ(record.totalsA.value[T::kRespectBad], 1);
    EXPECT_EQ(record.totalsB.value[T::kRespectGood], 0);
    EXPECT_EQ(record.totalsA.value[T::kRescueGood], 1);
    EXPECT_EQ(record.totalsA.value[T::kMissionsSucceeded], 1);
    // With mission success as the one weighted part, one success out of one gives the leader 100.
    EXPECT_EQ(career.Officer(68)->leadership, 100);
    EXPECT_EQ(career.SumLeadership(), 100);
}
