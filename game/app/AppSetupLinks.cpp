#include "game/app/AppSetupLinks.h"

#include "game/app/GameApp.h"
#include "game/app/LobbyClient.h"
#include "game/app/ModManager.h"

DropInMission* AppSetupLinks::FindDropInMission(const char* mapName) {
    return app_.mods && mapName ? app_.mods->FindMission(mapName) : nullptr;
}

bool AppSetupLinks::HostsOnlineRoom() {
    LobbyClient* lobby = TheLobbyClient();
    return lobby && lobby->GameRoom() && app_.setup && app_.setup->host;
}

OfficerProfile* AppSetupLinks::GetActiveProfile() {
    return app_.prefs.GetActiveOfficerProfile();
}

ModManager* AppSetupLinks::GetModManager() {
    return app_.mods;
}
