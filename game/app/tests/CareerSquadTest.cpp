// The squad of a career: officer numbers, element and leader steps, role
// swaps, loadout limits with their pairs, healing, the end of a career and the
// choice of a playable mission.
#include <gtest/gtest.h>

#include <set>

#include "game/app/Career.h"
#include "game/data/Random.h"

// Numbers 1 to 66 give their own record, 67 to 72 go through the current element, leader and four
// roles, and 78 to 85 count through the element's eight officers. Numbers outside 1 to 85 give -1.
TEST(CareerSquad, OfficerNumbersNameTheirRecords) {
    Career career; // element 1, leader 7, roles 19 to 22
    struct Case {
        int32_t number, record;
    } const cases[] = {
        {1, 1},   {66, 66}, {67, 1},  {68, 7}, {69, 19}, {70, 20}, {71, 21},
        {72, 22}, {78, 19}, {85, 26}, {0, -1}, {86, -1}, {-3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(career.GetOfficerSlot(c.number), c.record) << c.number;
    // Changing the element moves the leader and the officers with it: 19 + 8 * (3 - 1) = 35, 26 +
    // 16 = 42, and leader 7 + 2 * (3 - 1) = 11.
    career.SetElement(3);
    EXPECT_EQ(career.GetOfficerSlot(78), 35);
    EXPECT_EQ(career.GetOfficerSlot(85), 42);
    EXPECT_EQ(career.GetOfficerSlot(68), 11);

    // A fixed seed keeps the draws the same from run to run.
    GameSrand(7);
    std::set<int32_t> drawn;
    for (int i = 0; i < 200; ++i) {
        // The index cycles through 73 to 77, the numbers that stand for a random officer, 40 times
        // each.
        const int32_t record = career.GetOfficerSlot(73 + i % 5);
        ASSERT_GE(record, 19);
        ASSERT_LE(record, 65);
        drawn.insert(record);
    }
    EXPECT_GT(drawn.size(), 1u); // a new draw on every call
}

// Leaders are records 7 to 18, two to an element, so eleven steps from 7 reach 18 in element 6 and
// the twelfth wraps to 7.
TEST(CareerSquad, LeaderStepsWrapAndCarryElementAndRoles) {
    Career career;
    for (int i = 0; i < 11; ++i)
        career.NextLeader();
    EXPECT_EQ(career.Leader(), 18u);
    EXPECT_EQ(career.Element(), 6u);
    career.NextLeader();
    EXPECT_EQ(career.Leader(), 7u);
    EXPECT_EQ(career.Element(), 1u);
    // The wrap must also put the roles back on element 1's first four officers: 69 - 50 = 19 up to
    // 72 - 50 = 22.
    for (int32_t role = 69; role <= 72; ++role)
        EXPECT_EQ(career.Role(role), static_cast<uint32_t>(role - 50));
    career.PrevLeader();
    EXPECT_EQ(career.Leader(), 18u);
    // Element 6 starts at record 19 + 8 * 5 = 59.
    EXPECT_EQ(career.Role(69), 59u);
}

TEST(CareerSquad, AssigningAnOfficerHeldElsewhereSwapsTheRoles) {
    Career career;
    career.AssignOfficerToRole(69, 72); // Blue2's officer to Red1
    EXPECT_EQ(career.Role(69), 22u);
    EXPECT_EQ(career.Role(72), 19u);
    EXPECT_EQ(career.GetRoleOfPosition(78), 72); // record 19 now in Blue2
    // No role holds record 25, so there is nothing to swap: record 20 just loses its role, and its
    // position 79 answers -1.
    career.AssignOfficerToRole(70, 25);
    EXPECT_EQ(career.Role(70), 25u);
    EXPECT_EQ(career.GetRoleOfPosition(79), -1);
}

TEST(CareerSquad, YearsRaceAndRank) {
    Career career;
    // 45 steps overshoot both ends of the range, which shows the clamping at 40 and at 0.
    for (int i = 0; i < 45; ++i)
        career.IncOfficerYears(12);
    EXPECT_EQ(career.GetOfficerYears(12), 40);
    for (int i = 0; i < 45; ++i)
        career.DecOfficerYears(12);
    EXPECT_EQ(career.GetOfficerYears(12), 0);
    // Races form a ring of 0 to 5, so a step back from 0 lands on 5.
    career.PrevOfficerRace(12);
    EXPECT_EQ(career.GetOfficerRace(12), 5);
    career.NextOfficerRace(12);
    EXPECT_EQ(career.GetOfficerRace(12), 0);

    // The pairs sit on either side of a threshold: 22 years for rank 1, 17 for rank 2, 11 for rank
    // 4. Ranks 0 and 5 are refused even at 40 years.
    struct Case {
        int32_t years, rank;
        bool has;
    } const cases[] = {{22, 1, true}, {21, 1, false}, {17, 2, true},  {16, 2, false}, {13, 3, true},
                       {11, 4, true}, {10, 4, false}, {40, 5, false}, {40, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Career::HasYearsForRank(c.years, c.rank), c.has) << c.years << " " << c.rank;
}

TEST(CareerSquad, RaisingACountTakesFromItsPair) {
    Career career;
    const auto raise = [&](int32_t item, int times) {
        for (int i = 0; i < times; ++i)
            career.IncLoadoutCount(68, item);
    };
    // Items 6 and 7 share a limit of 20, and 15 + 5 fills it exactly, so the next raise has to
    // take from item 7.
    raise(6, 15);
    raise(7, 5);
    raise(6, 1); // 16 + 5 is over 20: gas gives one
    EXPECT_EQ(career.GetLoadoutCount(68, 6), 16);
    EXPECT_EQ(career.GetLoadoutCount(68, 7), 4);
    // Four of these ten raises use up item 7; the other six change nothing.
    raise(6, 10);
    EXPECT_EQ(career.GetLoadoutCount(68, 6), 20);
    EXPECT_EQ(career.GetLoadoutCount(68, 7), 0);
    raise(6, 1); // nothing left to take
    EXPECT_EQ(career.GetLoadoutCount(68, 6), 20);
    // Item 8 stops at its own limit of 10.
    raise(8, 12);
    EXPECT_EQ(career.GetLoadoutCount(68, 8), 10);

    // With a shared limit of 6, the third raise of item 10 would make 4 + 3 = 7, so item 9 drops
    // to 3.
    career.SetMagazineLimit(9, 6);
    career.SetMagazineLimit(10, 6);
    raise(9, 4);
    raise(10, 3);
    EXPECT_EQ(career.GetLoadoutCount(68, 9), 3);
    EXPECT_EQ(career.GetLoadoutCount(68, 10), 3);
    EXPECT_EQ(career.GetLoadoutCount(69, 9), 0); // each loadout its own

    for (int i = 0; i < 25; ++i)
        career.DecLoadoutCount(68, 6);
    EXPECT_EQ(career.GetLoadoutCount(68, 6), 0);
    EXPECT_EQ(career.GetLoadoutCount(68, 5), 0);
    // Number 73 is past the five loadouts 68 to 72 and reads as 0.
    EXPECT_EQ(career.GetLoadoutCount(73, 6), 0);
}

TEST(CareerSquad, WeaponCyclesAndCopyingReachesAllFive) {
    Career career;
    // Weapons run from 0 to 3 and wrap both ways.
    career.PrevPrimaryWeapon(70);
    EXPECT_EQ(career.GetPrimaryWeapon(70), 3);
    career.NextPrimaryWeapon(70);
    EXPECT_EQ(career.GetPrimaryWeapon(70), 0);
    career.NextPrimaryWeapon(70);
    career.IncLoadoutCount(70, 8);
    career.CopyLoadoutToAll(70);
    for (int32_t number = 68; number <= 72; ++number) {
        EXPECT_EQ(career.GetPrimaryWeapon(number), 1);
        EXPECT_EQ(career.GetLoadoutCount(number, 8), 1);
    }
}

TEST(CareerSquad, HealingRaisesTwentyAndEightyBecomesFull) {
    Career career;
    struct Case {
        int32_t record;
        uint8_t before, after;
    } const cases[] = {{19, 75, 100}, {20, 59, 79}, {21, 0, 20}, {26, 100, 100}};
    // 59 + 20 = 79 stays as it is, while 75 + 20 = 95 is lifted to 100. Full health does not go
    // past 100.
    for (const Case& c : cases)
        career.Officer(c.record)->health = c.before;
    career.Officer(27)->health = 10; // element 2: untouched
    career.HealElement();
    for (const Case& c : cases)
        EXPECT_EQ(career.Officer(c.record)->health, c.after) << c.record;
    EXPECT_EQ(career.Officer(27)->health, 10);
}

TEST(CareerSquad, TheCareerEndsOnVictoryOrDefeat) {
    Career career;
    // Starts as true so that the first call shows the flag being cleared even when the answer is
    // no.
    bool victory = true;
    career.SetNextMissionEntry("VICTORY");
    EXPECT_FALSE(career.IsCareerOver(victory)); // outside a career
    EXPECT_FALSE(victory);
    career.SetInCareer(true);
    EXPECT_TRUE(career.IsCareerOver(victory));
    EXPECT_TRUE(victory);
    career.SetNextMissionEntry("defeat");
    EXPECT_TRUE(career.IsCareerOver(victory));
    EXPECT_FALSE(victory);
    career.SetNextMissionEntry("mission3");
    EXPECT_FALSE(career.IsCareerOver(victory));
}

TEST(CareerSquad, PickingAMissionSkipsSpecialNamesAndEndsWithoutOne) {
    const char* const special[] = {"MissionW", "DEFEAT", "victory"};
    // The result is an index into the array, or -1 when no name is left after skipping the special
    // ones, whatever their case.
    EXPECT_EQ(Career::PickPlayableMission(special, 3), -1);
    EXPECT_EQ(Career::PickPlayableMission(special, 0), -1);
    const char* const mixed[] = {"Victory", "mission1", "missionw", "mission2"};
    GameSrand(3);
    std::set<int32_t> picked;
    for (int i = 0; i < 50; ++i)
        picked.insert(Career::PickPlayableMission(mixed, 4));
    EXPECT_EQ(picked, (std::set<int32_t>{1, 3}));
}
