#pragma once
// What the game-application tests share: the running game's tables over small
// files in memory (three guns, three models, three camouflages, one map), a
// game-state source the test fills, and setup links that record what the
// setup record tells the rest of the application.
#include <string>
#include <vector>

#include "MissionTableSupport.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/OfficerProfile.h"
#include "game/app/Preferences.h"

namespace apptest {

// Guns: 0 "pistol" (sidearm, 3 + 0 magazines), 1 "rifle" (4 + 2), 2 "shotgun"
// (kind 2, 5 + 3 from its own pair). Models: 0 "red" (code 0), 1 "blue"
// (code 1), 2 "navyman" (code 1). Camouflages: 0 "track" (code 0), 1 "navy"
// (code 1), 2 "urban" (code 1). One map, "lobby".
void PutStandardTables(tabletest::MemoryFiles& files);

class FakeState : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { return setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return device; }
    bool IsChangeTrackingOn() const override { return tracking; }
    bool IsCustomCampaignPlaying() const override { return customCampaign; }
    ResourceHandle GetQuerySceneHandle() const override { return scene; }
    const ScenarioList* GetQueryScenarios() const override { return scenarios; }

    Preferences prefs; // before the setup, whose constructor reads the difficulty
    GameSetup setup;
    int32_t device = 2;
    bool tracking = true;
    bool customCampaign = false;
    ResourceHandle scene = 0;
    const ScenarioList* scenarios = nullptr;
};

class RecordingLinks : public SetupLinks {
public:
    void CareerMissionChosen(const char* map) override { told.push_back(std::string("mission ") + map); }
    void CareerEntryPointsReset() override { told.push_back("entry points 0"); }
    void SelectScenarioMap(const char* map) override { told.push_back(std::string("scenario map ") + map); }
    const char* GetEntryPointName(int32_t side, int32_t index) override {
        entryNames[side] = "side" + std::to_string(side) + "-entry" + std::to_string(index);
        return entryNames[side].c_str();
    }
    bool HostsOnlineRoom() override { return room; }
    void PublishShortGameInfo(GameSetup&) override { ++published; }
    int32_t GetShownPlayer() override { return shown; }
    void ShowPlayer(int32_t index) override { shown = index; }
    OfficerProfile* GetActiveProfile() override { return hasProfile ? &profile : nullptr; }

    std::vector<std::string> told;
    std::string entryNames[2];
    bool room = false;
    int published = 0;
    int32_t shown = -1;
    bool hasProfile = false;
    OfficerProfile profile;
};

// Tables, state and links installed for each test.
class AppTest : public tabletest::MissionTableTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new player record, Set with the values and added to the state's setup.
    PlayerInfo* AddPlayer(const char* name, int32_t clientId, int32_t slot, bool local = false);

    FakeState state;
    RecordingLinks links;
};

} // namespace apptest
