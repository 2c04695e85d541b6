#pragma once
// What the setup record asks of the application's other objects, answered
// from the mods, the preferences and the lobby; the rest keeps the answers of
// a machine without a career, scenarios or the mission set-up screen.
#include "game/app/GameSetup.h"

class GameApp;

class AppSetupLinks : public SetupLinks {
public:
    explicit AppSetupLinks(GameApp& app) : app_(app) {}
    DropInMission* FindDropInMission(const char* mapName) override;
    bool HostsOnlineRoom() override;
    OfficerProfile* GetActiveProfile() override;
    ModManager* GetModManager() override;

private:
    GameApp& app_;
};
