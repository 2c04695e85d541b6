#pragma once
// The words every team file shares: which members count, the side's leader,
// camp and mode, and the cell of a point.
#include <cstdint>

#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"

#include "engine/math/GVector.h"

namespace teamai {

// The manager's game time (0 without a manager).
float Now();
// Present and standing free or complying.
bool IsFree(const AICharacter* m);
// Placed, present and standing free, complying or hiding.
bool IsAvailable(const AICharacter* m);
// Stops the member: no move, no task under way, no item action.
void StopMember(AIOfficer& m, float time);
// The side leader's Char is missing or played by a player.
bool LeaderIsPlayer(const AITeam& team);
// The camp whose cleared flags the team reads and writes: 1 when its side
// leader is on the officers' side, else 0.
uint8_t Camp(const AITeam& team);
bool SideDynamic(const AITeam& team);
// The side's hurry: its dynamic flag in team games, always outside them.
uint8_t Hurry(const AITeam& team);
// The cube cell of a grid point; 65535 when unset or outside every cell.
uint16_t CellOf(const GridPoint& p);
// The root of a squared distance, rounded down.
int32_t Root(uint32_t squared);
// The world image of a grid point.
GVector World(const GridPoint& p);

} // namespace teamai
