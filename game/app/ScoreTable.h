#pragma once
// The thirteen score rows of a deathmatch game, best first; a row with an
// empty name ends the table.
#include <cstdint>

#include "game/app/GameSetup.h"

namespace ScoreTable {

// Stands the row above the first that is empty, lower, or equal with more
// deaths; the rows below move down and the last falls off. A row that would
// stand below all thirteen is dropped.
void Insert(ScoreRow* rows, const char* name, int32_t goodKills, int32_t badKills, int32_t timesDied,
            int32_t evacuations, int32_t score, int32_t charId, int32_t slot, uint8_t firstSide);
// Rebuilds the setup's rows from the client game's characters while the game screen is shown.
void Build(GameSetup& setup);

} // namespace ScoreTable
