#pragma once
// What the suspect and the civilian behaviours share: the questions they ask
// of the senses and the cell, the weighted draw of the next state, and the
// small moves both make (stand facing a threat, find a hiding point).
#include <cstdint>

#include "ai/core/AICharacter.h"
#include "ai/nav/GridPoint.h"

class AICharacter;

// Gunfire heard less than StressDelay ago at a strength of 50 or more.
bool HeardRecentGunfire(const AICharacter& brain, float now);
// Some character saw the brain within NotSeenDelay.
bool WasSeenLately(const AICharacter& brain, float now);
// The brain's cell links to another; a brain in no cell has no way out.
bool CellHasWayOut(const AICharacter& brain);
// The first state whose running sum of weights exceeds a draw below the sum;
// current when the sum is 0 (and without drawing).
int32_t DrawWeightedState(const int32_t* weights, int32_t count, int32_t current);
// Negative weights become 0; the total of all.
int32_t ClampedWeightSum(int32_t* weights, int32_t count);
// The behaviour state a start mode begins in (suspects and civilians alike).
int32_t StateForStartMode(int32_t startMode);
// The hold bonus of a state already held: stateHold x PreviousActionInfluence on a weight of 1 or more.
int32_t WithHoldBonus(int32_t weight, bool held, int32_t stateHold);
// No move is under way.
bool IsMoverIdle(const AICharacter& brain);
// An officer seen now gives the nearest known officer's position, else a
// heard sound's point, else side 1's leader's position.
GridPoint SurrenderThreatPoint(const AICharacter& brain);
// Stands where it is, facing the point, neither crouching nor hurrying.
void StandFacing(AICharacter& brain, const GridPoint& look, float now);
// Runs to the point keeping clear of the officers; false when no path.
bool RunAvoidingOfficers(AICharacter& brain, const GridPoint& to, const GridPoint& look, float now);
// The node graph searched from the threat's cell toward the brain's: the
// route's first node in the brain's own cell; false when there is none.
bool FindHidingPoint(const AICharacter& brain, const GridPoint& threat, GridPoint& out);
// The character of the brain stands free or complies.
bool StandsOrComplies(const AICharacter* brain);
// Plain squared distance between two set points; -1 when either is unset.
int64_t PlainDistanceOrNone(const GridPoint& a, const GridPoint& b);
// The points differ: x or z unequal, or heights more than 18 apart.
bool PointsDiffer(const GridPoint& a, const GridPoint& b);
// Writes "AI <kind> '<name>' is <state name>" to the debug log when the name changed since the last note.
void NoteStateName(AICharacter& brain, char (&logged)[kStateNameSize]);
