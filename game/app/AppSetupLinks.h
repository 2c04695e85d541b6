#pragma once
// What the setup record asks of the application's other objects, answered
// from the career, the scenarios, the mods, the preferences and the lobby; the
// rest keeps the answers of a machine without the mission set-up screen.
#include "game/app/GameSetup.h"

class GameApp;

class AppSetupLinks : public SetupLinks {
public:
    explicit AppSetupLinks(GameApp& app) : app_(app) {}
    void CareerMissionChosen(const char* mapName) override;
    void CareerEntryPointsReset() override;
    void SelectScenarioMap(const char* mapName) override;
    const char* GetScenarioName(int32_t index) override;
    const ScenarioInfo* GetScenario(int32_t index) override;
    void SelectScenario(int32_t index) override;
    DropInMission* FindDropInMission(const char* mapName) override;
    const char* GetEntryPointName(int32_t side, int32_t index) override;
    bool HostsOnlineRoom() override;
    OfficerProfile* GetActiveProfile() override;
    const char* GetOfficerFirstName(int32_t index) override;
    int32_t GetOfficerRace(int32_t index) override;
    ModManager* GetModManager() override;

private:
    GameApp& app_;
};
