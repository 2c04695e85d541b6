#pragma once
// Start placement until the scenario code and the level's start entities
// exist. The placement that the game type and scenario choice select is
// chosen as the scenario code will choose it, but every choice places nothing
// and keeps the map's own starts. The map's officer starts, which no class
// takes yet, are remembered as the server ignores them, and one stand-in
// officer is put on the start of each roster position.
#include <cstdint>

#include "engine/math/GVector.h"

class EntityParams;
class GameServer;

enum class StartPlacement : int32_t {
    kMapStarts,              // any other case: the map's own starts
    kCoopRandom,             // character starts deleted first
    kCoopStandard,           // nothing deleted
    kCoopScenario,           // officer and character starts deleted
    kTeamDeathmatch,         // officer and character starts deleted
    kTeamDeathmatchScenario, // officer and character starts deleted
    kDeathmatchScenario,     // officer and character starts deleted
    kDeathmatch,             // officer and character starts deleted
};

// rosterMode: a network game, single-player mode or a custom career.
StartPlacement SelectStartPlacement(int32_t gameType, int32_t scenario, bool rosterMode);
// The server start's placement step.
void RunStartPlacement(GameServer& server);

struct OfficerStart {
    GVector origin = {0, 0, 0};
    float angle = 0.0f;
    int32_t role = 0; // roster position 0..9
};

// The server met a map entity of a class it does not know; officer starts are kept.
void NoteIgnoredStart(const EntityParams& params);
void ClearIgnoredStarts();
int32_t IgnoredStartCount();
const OfficerStart* IgnoredStartAt(int32_t i);
// One stand-in officer on the first start of each roster position 0..9.
void PlaceStandInOfficers(GameServer& server);
