// A career through the application on the build's content: a new career plays
// the demo on a custom scenario, finishes the mission and saves; a second
// application loads the save and has the same next mission and squad.
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/ScenarioList.h"
#include "game/data/MODataTable.h"

namespace {

// Plays missions on the demo map through a recording application and checks what the career keeps
// of them. Both tests set up a hosted co-op game, raise the host start event, run one frame, press
// escape and step frames until the game screen shows. StopGame must come before FinishMission,
// because the stop scores the record that finishing then files. One test follows the score from
// the record into the career's totals. The other saves, starts a second application and compares
// text snapshots of the squad from before and after the load.
class CareerEndToEnd : public AppTest {
protected:
    // Tests the screen before each frame, so a screen already showing costs none, and again after
    // the loop, so one reached by the last allowed frame still counts.
    bool RunUntilScreen(RecordingApp& app, int32_t screen, int frames = 80) {
        for (int i = 0; i < frames && app.appScreen != screen; ++i)
            Frame();
        return app.appScreen == screen;
    }
    // What a save must bring back of the squad.
    static std::vector<std::string> Squad(Career& career) {
        // Everything becomes text, so one vector comparison covers the next mission, the element,
        // the roles, the officers and the loadouts, and a mismatch prints readable values.
        std::vector<std::string> out = {career.NextMissionEntry(), std::to_string(career.Element()),
                                        std::to_string(career.Leader())};
        for (int32_t role = 69; role <= 72; ++role)
            out.push_back(std::to_string(career.Role(role)));
        // Record 0 is left out. The loop dereferences Officer() unchecked, so it must stay within
        // the records that exist.
        for (int32_t number = 1; number < kCareerOfficers; ++number) {
            const OfficerRecord& o = *career.Officer(number);
            out.push_back(std::string(o.firstName.Text()) + " " + o.lastName.Text() + " " + o.nickName.Text() + " " +
                          std::to_string(o.health) + " " + std::to_string(o.years) + " " +
                          std::to_string(o.medals[0] + o.medals[1] + o.medals[2] + o.medals[3]));
        }
        // This range starts at 68, one before the roles above, because the player's own loadout
        // has to survive as well. Item 6 is the one the save test raises.
        for (int32_t number = 68; number <= 72; ++number)
            out.push_back(std::to_string(career.GetPrimaryWeapon(number)) + " " +
                          std::to_string(career.GetLoadoutCount(number, 6)));
        return out;
    }
};

} // namespace

// The game's stop scores the career's mission: the record keeps the mission's length, both leaders'
// totals count the mission, and the filed record and the career's totals carry them on.
TEST_F(CareerEndToEnd, TheStopScoresTheCareerMission) {
    RecordingApp& app = Start();
    Career& career = app.GetCareer();
    career.StartNewCareer();
    app.setup->Reset();
    app.setup->SetGameType(kGameCoop);
    app.setup->singlePlayerMode = 1;
    app.setup->SetMap("demo");
    app.setup->scenarioIndex = -2;
    app.OnAppEvent(kEventHostStart, nullptr, 0);
    Frame();
    app.OnKeyDown(plat::VK_ESCAPE, 1);
    ASSERT_TRUE(RunUntilScreen(app, kScreenGame));
    // Game time has to pass the record's start, or the length checked below would be zero and
    // prove nothing.
    for (int i = 0; i < 10; ++i)
        Frame();
    const MissionRecord* record = career.CurrentRecord();
    ASSERT_NE(record, nullptr);
    // Until the mission is scored, elapsed holds the game time at its start; scoring overwrites it
    // with the length. The start must be copied first: a start at 2.0 and a stop at 2.5 leave 0.5.
    const float start = record->elapsed;
    ASSERT_GT(gEngineGlobals->gameTime, start) << "the mission must have lasted";

    app.StopGame();
    // Scoring works on the record in place, so the pointer taken before the stop still reads the
    // scored values.
    ASSERT_EQ(career.CurrentRecord(), record);
    EXPECT_TRUE(record->scored);
    EXPECT_FLOAT_EQ(record->elapsed, gEngineGlobals->gameTime - start);
    // The outcome of these few frames does not matter here: success and failure must add up to
    // exactly one counted mission.
    for (const LeadershipTotals* totals : {&record->totalsA, &record->totalsB})
        EXPECT_EQ(totals->value[LeadershipTotals::kMissionsSucceeded] + totals->value[LeadershipTotals::kMissionsFailed],
                  1);

    career.FinishMission();
    EXPECT_EQ(career.GetLeadershipTotals().value[LeadershipTotals::kMissionsSucceeded] +
                  career.GetLeadershipTotals().value[LeadershipTotals::kMissionsFailed],
              1)
        << "the career's totals moved";
    ASSERT_EQ(career.History().size(), 1u);
    // No frame is run after the stop, so the same gameTime gives the expected length. It is read
    // from the history, where FinishMission put the record.
    EXPECT_FLOAT_EQ(career.History()[0]->elapsed, gEngineGlobals->gameTime - start) << "the filed record's length";
}

TEST_F(CareerEndToEnd, ACareerOnACustomScenarioSavesAndLoadsTheSameSquad) {
    std::filesystem::create_directories(folder / "Scenarios");
    // MapName ties the scenario to the map selected below, and the Neutralize line is the
    // objective looked for once the game runs.
    Write("Scenarios/raid.scn", "Mission_Info\n{\nMapName\tdemo\nShortName\tRaid\n}\n"
                                "Objectives\n{\nsuspect Neutralize 1 OrdertoChaos\n}\n"
                                "VESK_Start\n{\nfront\tHall\n}\nTerr_Start\n{\nback\tCellar\n}\n"
                                "Characters\n{\nsuspect\tboss\t\"The Boss\"\tNONE\tp9\t50\tNONE\t0\t90"
                                "\t1\t1\t1\t1\t1\t1\t1\t1\t1\tHall\n}\n");
    std::vector<std::string> saved;
    {
        RecordingApp& app = Start();
        Career& career = app.GetCareer();
        career.StartNewCareer();
        // These three changes set the squad apart from a fresh one, so a load that merely rebuilt
        // the defaults would fail the comparison.
        career.SetOfficerNickName(68, "Tester");
        career.AssignOfficerToRole(70, 25);
        career.IncLoadoutCount(69, 6);
        ASSERT_NE(app.scenarios, nullptr);
        app.scenarios->SelectMap("demo");
        // The file written above is the sole scenario for this map, which is why index 0 selects
        // it.
        ASSERT_EQ(app.scenarios->GetScenarioCount(), 1);
        app.scenarios->SelectScenarioByIndex(0);

        // The menus' way into a hosted co-op game on the scenario.
        app.setup->Reset();
        app.setup->SetGameType(kGameCoop);
        app.setup->singlePlayerMode = 1;
        app.setup->SetMap("demo");
        app.setup->scenarioIndex = 0;
        app.OnAppEvent(kEventHostStart, nullptr, 0);
        Frame();
        app.OnKeyDown(plat::VK_ESCAPE, 1);
        ASSERT_TRUE(RunUntilScreen(app, kScreenGame));
        ASSERT_TRUE(career.HasCurrentMissionRecord());
        EXPECT_EQ(app.setup->gameType, kGameCoop);
        // The server start built the record's objectives from the scenario.
        const MODataTable* objectives = career.CurrentRecord()->objectives.get();
        ASSERT_NE(objectives, nullptr);
        EXPECT_NE(objectives->Find("suspect", kObjectiveNeutralize), nullptr) << "the scenario's objective";

        app.StopGame();
        career.FinishMission();
        EXPECT_EQ(career.History().size(), 1u);
        ASSERT_EQ(career.Save("e2e"), 1);
        EXPECT_TRUE(std::filesystem::exists(folder / "careers" / "e2e.sav"));
        saved = Squad(career);
        EXPECT_STREQ(Career::ReadSaveSummary("e2e"), "demo");
        // The engine globals outlive this block, so the first game is deleted by hand and its
        // pointer cleared before the second application starts.
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }

    RecordingApp& again = Start();
    Career& loaded = again.GetCareer();
    // No career is started on this application, so being in one afterwards can only come from the
    // load.
    ASSERT_EQ(loaded.Load("e2e"), 1);
    EXPECT_TRUE(loaded.InCareer());
    EXPECT_EQ(loaded.History().size(), 1u);
    EXPECT_EQ(Squad(loaded), saved);
    // Checked against the literal, since a name lost before the snapshot was taken would be
    // missing from both sides of the comparison above.
    EXPECT_STREQ(loaded.GetOfficerNickName(68), "Tester");
}
