#pragma once
// What the movement asks of the sight and the manager's queries, in one place.
#include <cstdint>

#include "ai/nav/GridPoint.h"

class AICharacter;
class PathPointArray;

// How many officers and suspects the brain knows of.
int32_t KnownOfficersAndSuspects(AICharacter& brain);
// The point can be seen from the brain's eye.
bool CanSeePointFromEye(AICharacter& brain, const GridPoint& point);
// The position of side 0's or side 1's leader (unset without a manager).
const GridPoint& LeaderPositionOf(int side);
// The points other characters hold, leaving one brain out.
void CollectOccupied(PathPointArray& out, AICharacter* except);
// The deathmatch capture rule of the brain's character.
void RunCaptureRule(AICharacter& brain, float time);
