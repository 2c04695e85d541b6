#pragma once
// Questions about places that need no brain: a follower's standing ring,
// doors between two cells and the toolkit triggers of a cell.
#include <cstdint>

#include "ai/nav/GridPoint.h"
#include "game/entity/EntityHandle.h"

class CubeCell;

// p keeps clear of both a and b, is not farther from a than from b by more
// than CharacterClearance, and stays within the follow range of a (shortened
// by twice CharacterProximity). Stores the distances in a's and b's words.
bool IsInStandingRing(const GridPoint& p, GridPoint& a, GridPoint& b, uint8_t shortened);

// The door's front and a point just beyond it lie in two different cells;
// false for a handle that names no door.
bool DoorJoinsTwoCells(const EntityHandle& door);

// A trigger in the cell that the toolkit can work: its handle and grid point;
// false and an empty handle when none. A trigger whose origin lies in no room
// is moved up by its height when that finds one.
bool FindTriggerInCell(const CubeCell& cell, EntityHandle& trigger, GridPoint& out);
