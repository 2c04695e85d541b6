#pragma once
// The cell choices that need the manager's brains: the stop nodes the
// officers have reached, the next uncleared room to clear, and where to flee.
#include <cstdint>

#include "ai/nav/GridPoint.h"

class CubeCell;
class CubeCellMap;

// Sets a stop node's reached flag for the side once a free or complying officer stands within twice its radius.
void MarkDoorsReached(CubeCell& cell, uint8_t side);
// An uncleared neighbour of cell c, preferring one that leads no further, or
// one with a toolkit trigger still to work; with randomise, the officers' side
// may stop early by chance. -1 when none.
int32_t FindUnclearedNeighbourCell(CubeCellMap& map, int32_t c, uint8_t side, bool randomise);
// A random cell away from the fleer's, the threat's and side 1's leader's cells.
bool FindEscapePoint(CubeCellMap& map, const GridPoint& current, const GridPoint& threat, GridPoint& out,
                     uint8_t side);
