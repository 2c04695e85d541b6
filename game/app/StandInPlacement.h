#pragma once
// The server start's placement step, and the stand-in officers that stand on
// the officer starts until the character classes take them. The map's
// officer starts, which no class takes yet, are remembered as the server
// ignores them (also those the placement makes), and one stand-in officer is
// put on the start of each roster position.
#include <cstdint>

#include "engine/math/GVector.h"

class EntityParams;
class GameServer;

// The placement the setup selects, deleting the map's starts first as it
// says. Without a navigation database nothing can be placed, so the map's
// own starts are kept.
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
