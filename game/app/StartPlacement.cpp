/*
 * Prepares the navigation database when the selected placement needs one, removes the starts that
 * placement replaces, and runs it. The order matters: loading comes before any deletion, so a
 * failed load can still leave the map playable on its own starts.
 */
#include "game/app/StartPlacement.h"

#include <cstdio>
#include <vector>

#include "engine/EngineUtils.h"
#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/ScenarioPlacement.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"

namespace {

// The cursor carries the search position between finds; an entity without a record is passed over.
void DeleteStartsOfClass(GameServer& server, const char* className) {
    int32_t cursor = 0;
    while (GameEntity* start = server.MainList().FindByClassName(className, &cursor))
        if (EntityRecord* record = start->Record()) server.DeleteEntity(*record);
}

} // namespace

void RunStartPlacement(GameServer& server) {
    ScenarioList* scenarios = server.Host().GetScenarios();
    if (!scenarios) return;
    GameSetup& setup = server.Host().Setup();
    const bool rosterMode = IsMultiplayer() || IsSinglePlayerMode() || IsCustomCareer();
    const PlacementKind kind = SelectPlacement(setup.gameType, setup.scenarioIndex, rosterMode);
    // Stays null for kMapStarts, and is handed to RunScenarioPlacement that way.
    CubeCellMapService* nav = nullptr;
    if (kind != PlacementKind::kMapStarts) {
        nav = MakeCubeCellMap();
        // A missing service, a failed load and an empty map end alike: scoring is read and the
        // starts stay. The null test must come first.
        if (!nav || !nav->Load(0) || nav->CellCount() == 0) {
            EntityDebugPrint("No navigation database: the map's own starts are kept");
            scenarios->ReadDeathmatchScoring();
            return;
        }
    }
    if (PlacementDeletesOfficerStarts(kind)) DeleteStartsOfClass(server, "vsk_start");
    if (PlacementDeletesCharacterStarts(kind)) DeleteStartsOfClass(server, "char_start");
    RunScenarioPlacement(*scenarios, setup, server.Host().GetCareer(), nav);
}
