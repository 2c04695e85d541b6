/*
 * Answers the career's questions about the running game by reading the application object at the
 * time of each call, so nothing here can go stale. The setup, the scenarios and the mods may be
 * absent, and the answer is then false or null. The character list does not come from the
 * application object: it is built by walking the live entities with a handle as cursor.
 */
#include "game/app/AppCareerWorld.h"

#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "game/app/ScenarioList.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"
#include "platform/clock.h"

void AppCareerWorld::ListCharacters(std::vector<CareerCharacterView>& out) const {
    out.clear();
    EntityHandle cursor;
    // The cursor starts empty and each call moves it to the next "char" entity; null ends the
    // walk.
    while (GameEntity* entity = cursor.NextActorOfClass("char")) {
        CareerCharacterView view;
        view.name.Assign(entity->GetCharName());
        view.charId = static_cast<uint32_t>(entity->GetCharID());
        view.role = static_cast<uint32_t>(entity->GetCharRole());
        view.type = static_cast<uint32_t>(entity->GetCharType());
        view.health = entity->GetHealth();
        view.clientControlled = entity->IsClientControlled();
        out.push_back(std::move(view));
    }
}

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
    // A null map name is answered here and never reaches the mod manager.
    return app_.mods && mapName ? app_.mods->FindMission(mapName) : nullptr;
}
