#pragma once
// A brain's movement orders: the move timer, the path, and how the next
// waypoint becomes a command for the character's move-to controller (pace,
// crouch, lean side and look point).
#include <cstdint>

#include "ai/core/AITimer.h"
#include "ai/nav/AIPath.h"
#include "ai/nav/GridPoint.h"

class AICharacter;

class AIMover {
public:
    // The move timer's modes here: idle (no move), free (a waypoint is due),
    // moving (a command was given), held (until the wait timer frees it),
    // blocked (standing while a door opens, delaying).
    void Reset();
    // -2..2: negative leans right (1), positive left (2), zero none; others change nothing.
    void SetSide(int8_t offset);
    // False for an unset destination; an identical request changes nothing.
    bool PlanMove(const GridPoint& from, const GridPoint& to, float time, const GridPoint& via1,
                  const GridPoint& via2, uint8_t crouchFlag, uint8_t hurryFlag, const PathPointArray& avoid,
                  bool officer);
    bool IsFollowing() const;
    // Unset while a search is under way.
    void GetWaypoint(GridPoint& out) const;
    bool HasReadyPath() const { return path.state >= 1 && path.state <= 3; }
    bool HasPath() const { return HasReadyPath(); }
    bool IsSearching() const { return path.state >= 4 && path.state <= 6; }
    // Tells the character to walk to the waypoint facing the look point.
    void Drive(AICharacter& brain, const GridPoint& waypoint, const GridPoint& look, float time, bool withMessage,
               bool allowCrouch, bool settle);

    // Path following.
    bool NextWaypoint(float time, const GridPoint& position, GridPoint& next, GridPoint& following);
    bool IsNearFinalPoint(const GridPoint& point, bool ignoreDistance) const;
    bool IsStale(float time) const;
    // The path's start and end points: true when either is unset, else whether they coincide.
    bool IsEndPoint(const GridPoint& point) const;

    AITimer timer;
    AIPath path;
    uint8_t crouch = 0;
    uint8_t hurry = 0;
    // 0 none, 1 right, 2 left.
    int32_t leanSide = 0;
    GridPoint lookPoint;
    uint8_t awaitsReply = 0;
    // The order as given (the path keeps the points it snapped), to tell a repeated one.
    GridPoint orderFrom;
    GridPoint orderTo;

    // Suspects and civilians: stop exactly on the end point (cleared when they give in).
    uint8_t preciseStop = 0;
};
