#include "game/app/StandInPlacement.h"

#include <cstdio>
#include <vector>

#include "engine/EngineUtils.h"
#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/ScenarioPlacement.h"
#include "game/app/StandInOfficer.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/entity/EntityRecord.h"

namespace {

// Registered here, beside the only code that makes it, so that the program's link keeps it.
PluginRegistration<GameEntity, StandInOfficer> gOfficerRegistration(kPluginEntity, StandInOfficer::kClassName,
                                                                     StandInOfficer::kClassId);

// A "Position" above 0 has 7 subtracted: 8 to 16 are roles 1 to 9.
constexpr int32_t kPositionBase = 7;

// A local static is built at first use, so the list is ready even for a call made during static
// initialisation.
std::vector<OfficerStart>& Starts() {
    static std::vector<OfficerStart> starts;
    return starts;
}

// The cursor carries the search position from one find to the next. An entity without a record is
// passed over.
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
    CubeCellMapService* nav = TheCubeCellMap();
    // This test stands before the deletions, so a map without cells loses none of its starts.
    // Scoring is still read on this path, although no placement runs. The map's own starts need no
    // navigation, so that kind goes past the test.
    if (kind != PlacementKind::kMapStarts && (!nav || nav->CellCount() == 0)) {
        EntityDebugPrint("No navigation database: the map's own starts are kept");
        scenarios->ReadDeathmatchScoring();
        return;
    }
    if (PlacementDeletesOfficerStarts(kind)) {
        // The remembered starts go together with the entities; otherwise PlaceStandInOfficers
        // would put officers on starts that the placement has replaced.
        ClearIgnoredStarts();
        DeleteStartsOfClass(server, "vsk_start");
    }
    if (PlacementDeletesCharacterStarts(kind)) DeleteStartsOfClass(server, "char_start");
    RunScenarioPlacement(*scenarios, setup, server.Host().GetCareer());
}

// Other classes are ignored. Zero and negative positions are kept as they are, while 1 to 7 fall
// to -6 to 0; PlaceStandInOfficers later skips the negative roles.
void NoteIgnoredStart(const EntityParams& params) {
    if (!StrEqualNoCase(params.GetString("classname"), "vsk_start")) return;
    OfficerStart start;
    params.GetVector(start.origin, "Origin");
    start.angle = params.GetFloat("Angle");
    const int32_t position = params.GetInt("Position");
    start.role = position > 0 ? position - kPositionBase : position;
    Starts().push_back(start);
}

void ClearIgnoredStarts() {
    Starts().clear();
}

int32_t IgnoredStartCount() {
    return static_cast<int32_t>(Starts().size());
}

// An index outside the list gives null. The pointer refers into the vector, so it is good only
// until another start is noted or the list is cleared.
const OfficerStart* IgnoredStartAt(int32_t i) {
    return i >= 0 && i < IgnoredStartCount() ? &Starts()[static_cast<size_t>(i)] : nullptr;
}

void PlaceStandInOfficers(GameServer& server) {
    bool placed[kRosterSlots] = {};
    for (const OfficerStart& start : Starts()) {
        // The first start of a role wins and later ones are skipped. The range test must come
        // first, as the role indexes placed.
        if (start.role < 0 || start.role >= kRosterSlots || placed[start.role]) continue;
        placed[start.role] = true;
        char origin[96], angle[32], position[16];
        std::snprintf(origin, sizeof origin, "%f %f %f", start.origin.x, start.origin.y, start.origin.z);
        std::snprintf(angle, sizeof angle, "%f", start.angle);
        // The role is written without the base of 7, because StandInOfficer reads the key as a
        // slot: a map position of 9 became role 2 and is passed on as "2".
        std::snprintf(position, sizeof position, "%d", start.role);
        KeyValueList pairs;
        pairs.Append("classname", StandInOfficer::kClassName);
        pairs.Append("Origin", origin);
        pairs.Append("Angle", angle);
        pairs.Append("Position", position);
        // PostSpawn runs only when the spawn returned a record. A failed role stays marked, so a
        // duplicate start does not try it again.
        if (EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs))) record->PostSpawn();
    }
}
