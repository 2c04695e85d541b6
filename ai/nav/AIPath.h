#pragma once
// One path request and its path, followed waypoint by waypoint: within a
// cell one cube path; between cells a cube leg to the node route, the route
// itself, and a cube leg from its end to the goal. Searches run over frames.
#include <cstdint>

#include "ai/nav/CubePathSearch.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathPoint.h"

class CubeCell;
class AIPath;

// Sees every resumed search (a benchmark replays them); null: none.
using PathContinueObserver = void (*)(AIPath& path);
void SetPathContinueObserver(PathContinueObserver observer);

class AIPath {
public:
    AIPath() : avoid(20) {}
    AIPath(const AIPath&) = delete;
    AIPath& operator=(const AIPath&) = delete;

    // False when rejected (a path being followed stays in force); else see `state`.
    bool FindPath(const GridPoint& start, const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2,
                  const PathPointArray& avoid, bool side);
    // Resumes a search under way (states 4 to 6).
    bool Continue();
    bool GetCurrentWaypoint(GridPoint& out) const;
    bool PeekNextWaypoint(GridPoint& out) const;
    void AdvanceWaypoint();
    void InsertWaypoint(const GridPoint& p);
    // Appends copies of the other's lists; holders clear their own first.
    void CopyFrom(const AIPath& other);
    bool IsSameRequest(const GridPoint& start, const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2,
                       const PathPointArray& avoid) const;
    bool PointAlongPath(GridPoint& out, int32_t distance) const;
    int32_t RemainingLength(const GridPoint& from) const;
    // From the current waypoint to the end in grid units; 0 without a ready path.
    int32_t GetLength() const;
    // Empties the three legs; state 0.
    void ClearRoute();
    // True when the end point or the given point is unset, else whether they coincide.
    bool IsEndPoint(const GridPoint& point) const;

    bool SearchNodes(bool skipLeg, bool useDeadline);
    bool SearchFirstLeg();
    bool SearchLastLeg(const GridPoint& from, bool resume);
    // kind: 1 first leg, 2 last leg, 3 the whole path in one cell.
    static int8_t SearchCubeLeg(CubePathSearch& search, CubeCell* cell, const GridPoint& from, const GridPoint& to,
                                const GridPoint& cover1, const GridPoint& cover2, const PathPointArray* avoid,
                                uint8_t viaMode, int kind, bool validation, bool side);

    CubePathSearch firstLeg;
    AIRoute nodeRoute;
    CubePathSearch lastLeg;
    int32_t state = 0;
    GridPoint start;
    GridPoint goal;
    uint16_t startCell = 65535;
    uint16_t goalCell = 65535;
    GridPoint cover1;
    GridPoint cover2;
    uint8_t viaMode = 0;
    PathPointArray avoid;
    uint8_t side = 0;

private:
    int32_t ReadyState() const;
    CubeCell* CellAt(uint16_t index) const;
    PathNodeList* CurrentList();
};

// Forgets the last failed pair of the last leg (tests start clean).
void ResetPathFailureReport();
