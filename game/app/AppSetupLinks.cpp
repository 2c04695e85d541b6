/*
 * Connects the setup record to the career, the scenario list, the mods, the preferences and the
 * lobby, so that the setup need not know where the application keeps them. Calls that change
 * something do nothing when their target is absent, and lookups then give null or zero. Nothing is
 * stored between calls.
 */
#include "game/app/AppSetupLinks.h"

#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/LobbyClient.h"
#include "game/app/ModManager.h"
#include "game/app/ScenarioList.h"

void AppSetupLinks::CareerMissionChosen(const char* mapName) {
    if (app_.career) app_.career->ChooseMission(mapName);
}

void AppSetupLinks::CareerEntryPointsReset() {
    if (app_.career) app_.career->ResetEntryPoints();
}

const char* AppSetupLinks::GetOfficerFirstName(int32_t index) {
    // Null without a career, unlike the mission query of the same name, which gives an empty
    // string; callers have to check.
    return app_.career ? app_.career->GetOfficerFirstName(index) : nullptr;
}

int32_t AppSetupLinks::GetOfficerRace(int32_t index) {
    return app_.career ? app_.career->GetOfficerRace(index) : 0;
}

void AppSetupLinks::SelectScenarioMap(const char* mapName) {
    if (app_.scenarios) app_.scenarios->SelectMap(mapName);
}

const char* AppSetupLinks::GetScenarioName(int32_t index) {
    return app_.scenarios ? app_.scenarios->ScenarioName(index) : nullptr;
}

const ScenarioInfo* AppSetupLinks::GetScenario(int32_t index) {
    return app_.scenarios ? app_.scenarios->GetScenario(index) : nullptr;
}

void AppSetupLinks::SelectScenario(int32_t index) {
    if (app_.scenarios) app_.scenarios->SelectScenarioByIndex(index);
}

const char* AppSetupLinks::GetEntryPointName(int32_t side, int32_t index) {
    return app_.scenarios ? app_.scenarios->EntryPointName(side, index) : nullptr;
}

DropInMission* AppSetupLinks::FindDropInMission(const char* mapName) {
    return app_.mods && mapName ? app_.mods->FindMission(mapName) : nullptr;
}

bool AppSetupLinks::HostsOnlineRoom() {
    // All three must hold: a lobby client with a game room, an existing setup record, and that
    // record marked as host. A host outside a lobby room therefore gets false.
    LobbyClient* lobby = TheLobbyClient();
    return lobby && lobby->GameRoom() && app_.setup && app_.setup->host;
}

OfficerProfile* AppSetupLinks::GetActiveProfile() {
    // The preferences are a member object of the application, so no null check is needed.
    return app_.prefs.GetActiveOfficerProfile();
}

ModManager* AppSetupLinks::GetModManager() {
    return app_.mods;
}
