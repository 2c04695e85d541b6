// A career's life: a fresh squad, a new career, selecting missions with their
// default loadouts, and the end of a mission with medals, healing, the new
// team, the history and the next mission.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "CareerTestSupport.h"
#include "game/data/Random.h"

using namespace careertest;

namespace {

// Drives a Career directly, without an application: tables are put as text files, a career or a
// single mission is started, and the chosen mission, roles, loadouts, health and history are read
// back. MapLine writes one map entry in which the player's rifle and the last flag, whether the
// map is offered for choice, can vary; the other four loadouts are fixed. Tests that change a
// table already read must install new GameTables before the next reset. Where a draw matters,
// GameSrand fixes the seed so that each run repeats.
std::string MapLine(const char* name, const char* playerRifle = "M4", bool offered = true) {
    return std::string(name) + " 1 (" + playerRifle + ",3,4,2) (MP5S,1,1,1) (BEN,1,1,1) (MP5,1,1,1) (M4,1,1,1) " +
           "(0,0,0,0) " + (offered ? "1" : "0") + " desc pic\n";
}

class CareerLifeTest : public CareerTest {
protected:
    // The order of the names is the order of the missions, so the first is index 0 and finishing
    // one moves on to a later one. All are offered and give the player an M4.
    void PutMaps(std::initializer_list<const char*> names) {
        std::string text = "Maps\n{\n";
        for (const char* name : names)
            text += MapLine(name);
        files->Put("Maps.dat", text + "}\n");
    }
};

} // namespace

TEST_F(CareerLifeTest, ResetEndsOnATableOfOnlySpecialNames) {
    // None of these names may be drawn, whatever their letter case. Reset has to give up with an
    // empty name and index -1 instead of drawing for ever.
    PutMaps({"MissionW", "Defeat", "VICTORY"});
    career.Init();
    EXPECT_STREQ(career.GetMissionName(), "");
    EXPECT_EQ(career.GetMissionIndex(), -1);
    EXPECT_FALSE(career.InCareer());

    PutMaps({"MissionW", "lobby", "Victory"});
    // The assignment frees the tables already read, so the global pointer must be set to the new
    // ones before Reset uses them to read the changed Maps.dat.
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
    career.Reset();
    // One name is left to draw, so the result is certain without a seed.
    EXPECT_STREQ(career.GetMissionName(), "lobby");
    EXPECT_EQ(career.Leader(), 7u);
    EXPECT_EQ(career.Role(69), 19u);
}

// A career-only first map (not offered for choice) starts every career but is never drawn as the
// single mission; a table offering nothing still gives a mission.
TEST_F(CareerLifeTest, ResetDrawsOnlyOfferedMapsAndANewCareerTakesTheFirst) {
    struct Case {
        bool firstOffered, secondOffered;
        std::set<std::string> drawn;
    };
    // With one map offered, only that one may come up; with none offered, the flag is ignored and
    // both may.
    const Case cases[] = {
        {false, true, {"second"}},
        {false, false, {"careeronly", "second"}},
    };
    for (const Case& c : cases) {
        files->Put("Maps.dat", "Maps\n{\n" + MapLine("careeronly", "M4", c.firstOffered) +
                                   MapLine("second", "M4", c.secondOffered) + "}\n");
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        std::set<std::string> drawn;
        // Comparing the sets asks for two things: each permitted map turns up at least once in the
        // 24 draws, and no other does.
        for (int32_t seed = 1; seed <= 24; ++seed) {
            GameSrand(static_cast<uint32_t>(seed));
            career.Reset();
            drawn.insert(career.GetMissionName());
        }
        EXPECT_EQ(drawn, c.drawn);
        // A new career takes index 0 without looking at the offered flag, unlike the draw in
        // Reset.
        career.StartNewCareer();
        EXPECT_STREQ(career.GetMissionName(), "careeronly");
        EXPECT_EQ(career.GetMissionIndex(), 0);
    }
}

TEST_F(CareerLifeTest, ANewCareerMakesThePlayerTheLeaderWithDefaultNames) {
    PutMaps({"first", "second"});
    // All the first names are the same and so are all the last names, so the player is Ann Lee
    // whichever numbers are picked.
    files->Put("strings.dat", "Strings\n{\nplaceholder held\nDfltFirstName_1 Ann\nDfltFirstName_2 Ann\n"
                              "DfltFirstName_3 Ann\nDfltLastName_1 Lee\nDfltLastName_2 Lee\nDfltLastName_3 Lee\n"
                              "DfltLastName_4 Lee\nDfltLastName_5 Lee\nDfltLastName_6 Lee\nDfltLastName_7 Lee\n"
                              "DfltLastName_8 Lee\nDfltLastName_9 Lee\nDfltLastName_10 Lee\n}\n");
    career.StartNewCareer();
    EXPECT_TRUE(career.InCareer());
    EXPECT_STREQ(career.GetMissionName(), "first");
    EXPECT_EQ(career.Leader(), 12u);
    EXPECT_STREQ(career.GetOfficerFirstName(68), "Ann");
    EXPECT_STREQ(career.GetOfficerLastName(68), "Lee");

    // A name that is too long is cut to the limit, not refused.
    career.SetOfficerNickName(68, std::string(200, 'n').c_str());
    EXPECT_EQ(std::strlen(career.GetOfficerNickName(68)), kMostNickNameChars);
}

TEST_F(CareerLifeTest, TheFirstMissionSelectedCopiesItsDefaultLoadouts) {
    files->Put("Maps.dat", "Maps\n{\n" + MapLine("first", "BENELLI") + MapLine("second", "MP5") + "}\n");
    career.SetMission(0);
    EXPECT_EQ(career.GetPrimaryWeapon(68), 0); // only the whole word "BEN" names the shotgun
    EXPECT_EQ(career.GetPrimaryWeapon(69), 3);
    EXPECT_EQ(career.GetPrimaryWeapon(70), 2);
    EXPECT_EQ(career.GetPrimaryWeapon(71), 1);
    // The three numbers after the rifle in the map line, 3, 4 and 2, become the counts of items 6,
    // 7 and 8 in that order.
    EXPECT_EQ(career.GetLoadoutCount(68, 6), 3);
    EXPECT_EQ(career.GetLoadoutCount(68, 7), 4);
    EXPECT_EQ(career.GetLoadoutCount(68, 8), 2);

    // Set to something other than 0, so that the 0 read after the next mission is chosen shows a
    // real reset.
    career.SetEntryPort(1, 2);
    // This map gives the player an MP5, which would read as weapon 1 if its loadouts were copied
    // too.
    career.SetMission(1);
    EXPECT_STREQ(career.GetMissionName(), "second");
    EXPECT_EQ(career.GetPrimaryWeapon(68), 0); // copied once a run
    EXPECT_EQ(career.GetEntryPort(1), 0);
    EXPECT_STREQ(career.GetEntryPortText(0), "");
    career.NextEntryPort(0); // no map-load entries: the port stays 0
    EXPECT_EQ(career.GetEntryPort(0), 0);
}

TEST_F(CareerLifeTest, FinishingAMissionHealsFilesAndMovesOn) {
    PutMaps({"a", "b", "c", "d"});
    // One threat killed in "a" rules out each of the three missions after it, so the search for
    // the next one runs to the end of the table.
    files->Put("objectives.dat", "ExcludeMission\n{\na KilledThreat 0 b\na KilledThreat 0 c\na KilledThreat 0 d\n}\n");
    career.Init();
    career.StartNewCareer();
    // These slots get 29 to 36, all far below the 75 given to slot 24, so the choice of leader
    // leaves no tie.
    for (uint32_t slot = 19; slot <= 26; ++slot)
        career.Officer(static_cast<int32_t>(slot))->health = static_cast<uint8_t>(10 + slot);
    career.Officer(24)->health = 75; // 95 after healing: 100
    world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
    world.Add("boss", 20, kCharTypeSuspect);
    career.BeginMission();
    // The kill does two jobs: it triggers the exclusions above and marks the boss as killed in the
    // record.
    Event(kEventKilledThreat, 0, 20);
    career.ScoreMission();
    // Must follow ScoreMission, since finishing files the record and leaves no current one to
    // score.
    career.FinishMission();

    EXPECT_EQ(career.Officer(24)->health, 100);
    EXPECT_EQ(career.Role(69), 24u); // the healthiest leads
    // Apart from slot 24 nobody started above 36, yet whoever takes role 72 is at full health.
    EXPECT_EQ(career.Officer(static_cast<int32_t>(career.Role(72)))->health, 100);
    ASSERT_EQ(career.History().size(), 1u);
    EXPECT_EQ(career.CurrentRecord(), nullptr);
    EXPECT_STREQ(career.GetMissionName(), "d"); // every later mission excluded: the last entry
    EXPECT_EQ(career.GetLeadershipTotals().value[LeadershipTotals::kMissionsSucceeded], 1);
    bool victory = true;
    EXPECT_FALSE(career.IsCareerOver(victory));
    // The answer comes from the filed history, since no record is current, and the name matches in
    // any letter case.
    EXPECT_TRUE(career.WasCharacterKilled("BOSS"));

    // Playing "a" again replaces its record.
    career.SetMissionByName("a");
    // No event is sent this time, so the record that replaces the first has the boss alive and the
    // answer below turns to false.
    career.BeginMission();
    career.FinishMission();
    EXPECT_EQ(career.History().size(), 1u);
    EXPECT_FALSE(career.WasCharacterKilled("boss"));
}

TEST_F(CareerLifeTest, TheHealthiestOfficersTakeTheRolesInRandomOrderAmongEquals) {
    PutMaps({"a", "victory"});
    career.StartNewCareer();
    std::set<uint32_t> leaders;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameSrand(seed);
        // Set again for each seed, because finishing changes health and would blur the three-way
        // tie between 19, 20 and 21.
        for (uint32_t slot = 19; slot <= 26; ++slot)
            career.Officer(static_cast<int32_t>(slot))->health = slot <= 21 ? 100 : 10;
        career.FinishMission();
        std::set<uint32_t> roles;
        for (int32_t role = 69; role <= 72; ++role)
            roles.insert(career.Role(role));
        // There are four roles and three officers at full health, so these three must be in the
        // team each time; the fourth place goes to one of the weaker ones.
        EXPECT_TRUE(roles.count(19) && roles.count(20) && roles.count(21)) << seed;
        leaders.insert(career.Role(69));
    }
    EXPECT_GT(leaders.size(), 1u);
    bool victory = false;
    // The map after "a" has a special name: reaching it ends the career as won.
    EXPECT_TRUE(career.IsCareerOver(victory));
    EXPECT_TRUE(victory);
}

TEST_F(CareerLifeTest, OutsideACareerFinishingOnlyDropsTheRecord) {
    PutMaps({"a", "b"});
    // Choosing a mission does not start a career, so finishing files nothing and stays on "a"
    // although "b" follows.
    career.SetMission(0);
    career.BeginMission();
    career.FinishMission();
    EXPECT_EQ(career.CurrentRecord(), nullptr);
    EXPECT_TRUE(career.History().empty());
    EXPECT_STREQ(career.GetMissionName(), "a");
}

TEST_F(CareerLifeTest, MenuTextsAndPositionsPastTheSquad) {
    files->Put("strings.dat", "Strings\n{\nplaceholder held\nelem_years Years\nelem_serial Serial\n}\n");
    // Number 69 is a role, held here by record 19, so the years set on the record show under the
    // role.
    career.Officer(19)->years = 12;
    EXPECT_STREQ(career.FormatOfficerYears(69).Text(), "Years 12");
    // The serial itself is not fixed, so only the label in front is compared.
    EXPECT_EQ(std::string(career.FormatOfficerSerial(69).Text()).rfind("Serial ", 0), 0u);
    career.SetElement(9); // no such element: its positions name no record
    EXPECT_EQ(career.GetOfficerSlot(85), -1);
    EXPECT_EQ(career.GetOfficerYears(85), 0);
    EXPECT_EQ(career.Officer(80), nullptr);
}

TEST_F(CareerLifeTest, SinglePlayerModeNamesThePlayersOwnRecords) {
    // The last argument is the slot, and 68 plus the slot is the number asked for: the three
    // players answer to 68, 71 and 72, and nobody to 69.
    AddPlayer("me", 0, 0);
    AddPlayer("second", 5, 3);
    AddPlayer("third", 6, 4);
    EXPECT_EQ(career.GetOfficerSlot(71), 21); // a career of its own: the roles
    state.setup.singlePlayerMode = 1;
    struct Case {
        int32_t number, record;
    } const cases[] = {
        {68, 12}, // client id 0
        {71, 8},  // list position 1: 1 + element 1 x 2 + 5
        {72, 19}, // list position 2: 2 + element 1 x 8 + 9
        {69, 19}, // slot 1 has no player: the role's record
    };
    for (const Case& c : cases)
        EXPECT_EQ(career.GetOfficerSlot(c.number), c.record) << c.number;
    // In a network game number 68 no longer leads to the player's own record 12 but to 7, and
    // nicknames come from the player list.
    state.setup.multiplayer = 1;
    EXPECT_EQ(career.GetOfficerSlot(68), 7);
    EXPECT_STREQ(career.GetOfficerNickName(71), "second");
}

// The advantage screen's stealth choice lives with the career: kept across missions chosen, and
// on again for a new career or a single mission's set-up.
TEST_F(CareerLifeTest, TheStealthChoiceIsKeptUntilANewCareerOrAReset) {
    PutMaps({"first", "second"});
    career.Init();
    EXPECT_TRUE(career.GetStealthMode());
    for (void (Career::*restart)() : {&Career::StartNewCareer, &Career::Reset}) {
        career.SetStealthMode(false);
        // Choosing a mission in between shows that this alone does not switch stealth back on.
        career.SetMissionByName("second");
        EXPECT_FALSE(career.GetStealthMode());
        (career.*restart)();
        EXPECT_TRUE(career.GetStealthMode());
    }
}
