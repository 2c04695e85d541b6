#pragma once
// What the clearing officers share with the team code: keeping their stand
// points apart.
#include <cstdint>

class PathPointArray;
class RankedByArrival;

// Points within CharacterClearance of another officer's destination (else position) are taken.
void MarkPointsNearOtherOfficers(int8_t officer, PathPointArray& points);
void MarkPointsNearOtherOfficers(int8_t officer, RankedByArrival& points);
