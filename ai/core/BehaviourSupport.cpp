/*
 * Helpers that behaviours share: tests on what a brain has heard or on who has seen it, weighted
 * choice of a state, and simple moves away from or towards a threat. They keep no state of their
 * own and work from the brain, the tuning values, the cell map and the running manager. Where the
 * map or manager is missing they fall back to false or to an empty avoid list.
 */
#include "ai/core/BehaviourSupport.h"

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include <cstdio>
#include <cstring>

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathPoint.h"
#include "engine/DebugPrint.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

bool HeardRecentGunfire(const AICharacter& brain, float now) {
    return brain.gunfireHeard && now < brain.soundTime + gAITuning.StressDelay && brain.soundStrength >= 50;
}

// The limit itself still counts as lately: with a NotSeenDelay of 5, a character seen at 20 passes
// through 25.
bool WasSeenLately(const AICharacter& brain, float now) {
    return !(brain.vision.lastSeenByAnyone + gAITuning.NotSeenDelay < now);
}

bool CellHasWayOut(const AICharacter& brain) {
    if (!gCubeCellMap || brain.cell == kNoCell || brain.cell >= gCubeCellMap->cellCount) return false;
    return gCubeCellMap->GetCubeCell(brain.cell).LinksBeyond(brain.cell);
}

// Draws an index in proportion to its weight, counting negative weights as 0. With weights 10, -5
// and 30 the sum is 40; a draw of 12 passes the running sums 10 and 10 and stops at 40, giving
// index 2.
int32_t DrawWeightedState(const int32_t* weights, int32_t count, int32_t current) {
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += weights[i] > 0 ? weights[i] : 0;
    // Without a positive weight there is nothing to draw, and the remainder below would divide by
    // zero.
    if (sum <= 0) return current;
    const int64_t r = GameRand() % sum;
    int64_t running = 0;
    for (int32_t i = 0; i < count; ++i) {
        running += weights[i] > 0 ? weights[i] : 0;
        // The first state whose running sum exceeds the draw, as the weights were tuned for.
        if (running > r) return i;
    }
    return current;
}

int32_t WithHoldBonus(int32_t weight, bool held, int32_t stateHold) {
    // A weight below 1 gets no bonus, so holding a state cannot revive one that was ruled out.
    // Weight 5 with stateHold 2 and an influence of 10 becomes 25.
    if (held && weight >= 1) weight += stateHold * gAITuning.PreviousActionInfluence;
    return weight;
}

bool IsMoverIdle(const AICharacter& brain) {
    return brain.mover.timer.mode == AITimer::kIdle;
}

// Takes the best evidence first: an officer if one is in view, then the last sound heard, then the
// position of side 0's leader. FindNearest chooses among all known officers, so its pick need not
// be the one in view.
GridPoint SurrenderThreatPoint(const AICharacter& brain) {
    if (brain.vision.CountSeen(kBrainOfficer, true) > 0)
        if (AICharacter* officer = brain.vision.FindNearest(brain, brain.position, kBrainOfficer))
            return officer->position;
    if (brain.heardSound && brain.soundPoint.IsSet()) return brain.soundPoint;
    return AI_Entity::GetLeaderPosition(0);
}

// Orders a move to the brain's own position, so only the look point matters. The position is
// copied first, so the destination stays fixed even if the move changes brain.position.
void StandFacing(AICharacter& brain, const GridPoint& look, float now) {
    PathPointArray avoid(20);
    const GridPoint here = brain.position;
    brain.MoveTo(here, now, look, GridPoint{}, GridPoint{}, 0, 0, avoid);
}

bool RunAvoidingOfficers(AICharacter& brain, const GridPoint& to, const GridPoint& look, float now) {
    PathPointArray avoid(20);
    if (AI_Entity* manager = TheAIManager()) manager->CollectOfficerPoints(avoid);
    return brain.MoveTo(to, now, look, GridPoint{}, GridPoint{}, 0, 1, avoid);
}

// Searches a path from the threat's cell to the brain's cell and takes the first path point inside
// the brain's cell, which is where the threat would come in. On false, out is left unchanged.
bool FindHidingPoint(const AICharacter& brain, const GridPoint& threat, GridPoint& out) {
    if (!gCubeCellMap || !threat.IsSet() || brain.cell == kNoCell) return false;
    const uint16_t from = gCubeCellMap->CellOfGridPoint(threat);
    // A threat in the same cell has no entry point to find.
    if (from == kNoCell || from == brain.cell) return false;
    AIRoute route;
    if (SearchNodePath(route, from, brain.cell, threat, brain.position, false, false) != 1) return false;
    route.route.SetCursor(nullptr);
    GridPoint p;
    for (PathNode* node = route.route.GetCurrentPoint(p); node; node = route.route.Advance(p)) {
        if (!p.IsSet()) break;
        if (gCubeCellMap->CellOfGridPoint(p) == brain.cell) {
            out = p;
            return true;
        }
    }
    return false;
}

bool StandsOrComplies(const AICharacter* brain) {
    if (!brain || !brain->IsPresent()) return false;
    const int32_t c = brain->Condition();
    return c == kCharStanding || c == kCharComplying;
}

int64_t PlainDistanceOrNone(const GridPoint& a, const GridPoint& b) {
    // Returns -1 because 0 is a real distance, that of two equal points.
    if (!a.IsSet() || !b.IsSet()) return -1;
    return PlainDistanceSq64(a, b);
}

bool PointsDiffer(const GridPoint& a, const GridPoint& b) {
    return !GridPointsMatch(a, b);
}

// Prints only when the name differs from the one last logged, so calling it repeatedly does not
// flood the log. The caller keeps the buffer for each brain.
void NoteStateName(AICharacter& brain, char (&logged)[kStateNameSize]) {
    if (std::strncmp(brain.stateName, logged, kStateNameSize) == 0) return;
    std::snprintf(logged, sizeof logged, "%s", brain.stateName);
    const char* kind = brain.kind == kBrainSuspect ? "suspect" : "civilian";
    DebugPrint("AI %s '%s' is %s", kind, brain.character ? brain.character->GetName() : "", logged);
}

int32_t StateForStartMode(int32_t startMode) {
    switch (startMode) {
    case 1:
    case 5:
        return 3;
    case 2:
        return 6;
    case 3:
        return 5;
    case 4:
        return 1;
    default:
        return 4;
    }
}

// Changes the caller's array as well as summing it: 4, -2 and 6 become 4, 0 and 6, and the result
// is 10.
int32_t ClampedWeightSum(int32_t* weights, int32_t count) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (weights[i] < 0) weights[i] = 0;
        sum += weights[i];
    }
    return sum;
}
