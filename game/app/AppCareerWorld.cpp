#include "game/app/AppCareerWorld.h"

#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/ScenarioList.h"
#include "platform/clock.h"

float AppCareerWorld::GameTime() const {
    return app_.GameTime();
}

bool AppCareerWorld::HasServerGame() const {
    return app_.server != nullptr;
}

void AppCareerWorld::PauseBeforeObjectives() {
    plat::Sleep(500);
}

bool AppCareerWorld::SlotHasPlayer(int32_t slot) const {
    return app_.setup && app_.setup->FindPlayerBySlot(slot) != nullptr;
}

bool AppCareerWorld::InGameScreen() const {
    return app_.appScreen == kScreenGame;
}

const ScenarioInfo* AppCareerWorld::CurrentScenario() const {
    return app_.scenarios ? app_.scenarios->Current() : nullptr;
}

DropInMission* AppCareerWorld::FindDropInMission(const char* mapName) const {
    return app_.mods && mapName ? app_.mods->FindMission(mapName) : nullptr;
}
