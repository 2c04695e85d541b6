// Movement orders: the mover record, a move order turned into a path
// request, and the drive that turns a waypoint and a look point into a
// command for the character's move-to controller.
#include "ai/core/AIMover.h"

#include "ai/core/AICharacter.h"
#include "ai/core/AIMotionLinks.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharMoveTo.h"
#include "game/entity/EntityMessage.h"

namespace {

// The AI's lean side (1 right, 2 left) in the move-to controller's numbering (1 left, 2 right).
uint8_t ControllerLean(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : 0; }

// Pace runs from 0 to 2: 0 becomes 1, while 1 and 2 give 2.
int32_t FasterPace(int32_t pace) { return pace == 0 ? 1 : 2; }

bool SideDynamic(int side) {
    const AI_Entity* manager = TheAIManager();
    return manager && manager->sideDynamic[side ? 1 : 0] != 0;
}

} // namespace

void AIMover::Reset() {
    crouch = hurry = awaitsReply = 0;
    leanSide = 0;
    path.ClearRoute();
    timer.Init();
}

void AIMover::SetSide(int8_t offset) {
    if (offset < -2 || offset > 2) return;
    leanSide = offset < 0 ? 1 : offset > 0 ? 2 : 0;
}

// The flags are taken before the repeat test, so a repeated order can still change crouch and
// hurry while its route stays.
bool AIMover::PlanMove(const GridPoint& from, const GridPoint& to, float time, const GridPoint& via1,
                       const GridPoint& via2, uint8_t crouchFlag, uint8_t hurryFlag, const PathPointArray& avoid,
                       bool officer) {
    crouch = crouchFlag;
    hurry = hurryFlag;
    if (path.state != 0 && GridPointsMatch(orderFrom, from) && GridPointsMatch(orderTo, to) &&
        GridPointsMatch(path.cover1, via1) && GridPointsMatch(path.cover2, via2) && path.avoid.SamePoints(avoid))
        return true;
    orderFrom = from;
    orderTo = to;
    GridPoint start = from;
    // In path state 2, a current waypoint within twice CharacterProximity becomes the new start,
    // so the new route goes on from where the character is already heading. It has to be read
    // before ClearRoute drops the route.
    if (path.state == 2) {
        GridPoint w;
        if (path.GetCurrentWaypoint(w) &&
            PathDistanceSq64(w, from) < Squared64(2 * int64_t(gAITuning.CharacterProximity)))
            start = w;
    }
    path.ClearRoute();
    if (!to.IsSet()) return false;
    timer.SetFree(time);
    // A destination closer than MinMoveDistance counts as success without a search, and the route
    // stays cleared.
    if (PathDistanceSq64(from, to) < Squared64(gAITuning.MinMoveDistance)) return true;
    return path.FindPath(start, to, via1, via2, avoid, officer);
}

bool AIMover::IsFollowing() const {
    return HasReadyPath() && timer.mode != AITimer::kHeld && timer.mode != AITimer::kBlocked;
}

void AIMover::GetWaypoint(GridPoint& out) const {
    out.Clear();
    if (IsSearching()) return;
    path.GetCurrentWaypoint(out);
}

bool AIMover::IsEndPoint(const GridPoint& point) const { return path.IsEndPoint(point); }

void AIMover::Drive(AICharacter& brain, const GridPoint& waypoint, const GridPoint& look, float time,
                    bool withMessage, bool allowCrouch, bool settle) {
    Char* c = brain.character;
    if (!waypoint.IsSet() || !c) return;
    GVector target;
    GridToWorld(waypoint, target);
    GridPoint here;
    // The body tick has mostly converted this very position already.
    brain.GridPositionOf(c->mCharPos.value, here);
    // Without a goal D is 0, which counts as being at the goal: the crouch is allowed and the lean
    // side is kept.
    const int64_t D = path.goal.IsSet() ? PlainDistanceSq64(here, path.goal) : 0;
    const int64_t leanSq = Squared64(gAITuning.LeanDistance);
    const bool crouchFlag = crouch && allowCrouch && D < leanSq;
    const bool officer = brain.kind == kBrainOfficer;
    const int side = c->mCurCharRole.value < 5 ? 0 : 1;

    int32_t pace = hurry ? 1 : 0;
    if (officer) {
        // An officer's pace starts at 1 when hurried, outside team games or with a dynamic side.
        // It rises a step when the leader is beyond MaxFollowRange and the goal beyond half of it:
        // with a range of 100, a leader at 120 and a goal at 60 turn pace 1 into 2, while a goal
        // at 40 does not.
        if (!hurry) pace = !IsTeamGameType() || SideDynamic(side) ? 1 : 0;
        const GridPoint& leader = LeaderPositionOf(side);
        const int64_t follow = gAITuning.MaxFollowRange;
        if (leader.IsSet() && PlainDistanceSq64(brain.position, leader) > Squared64(follow) &&
            path.goal.IsSet() && PlainDistanceSq64(brain.position, path.goal) > Squared64(follow / 2))
            pace = FasterPace(pace);
    } else if (brain.IsInState1() || brain.IsMovingState() || brain.shooterKnown) {
        pace = FasterPace(pace);
    }

    GridPoint sent;
    // While either flag is set the look is frozen: the point stored by an earlier call is sent
    // instead of the argument.
    if (!brain.moveFlags[2] && !brain.moveFlags[3]) {
        if (look.IsSet()) {
            sent = look;
            GridPoint ahead;
            // An officer who knows of no one and cannot see the look point faces the route ahead
            // instead. The stored lookPoint keeps the requested look, not this substitute.
            if (officer && KnownOfficersAndSuspects(brain) == 0 &&
                path.PointAlongPath(ahead, gAITuning.ClearingDistance) && ahead.IsSet() &&
                !CanSeePointFromEye(brain, look))
                sent = ahead;
        }
        lookPoint = look;
    } else {
        sent = lookPoint;
    }
    GVector lookWorld;
    const bool hasLook = sent.IsSet();
    if (hasLook) GridToWorld(sent, lookWorld);
    const int32_t lean = D > leanSq ? 0 : leanSide;
    CharMoveTo& controller = c->MoveToController();

    // No answer is asked for here. With settle the timer goes idle; otherwise it waits with
    // message 0, and NextWaypoint's distance test can end the wait.
    if (!withMessage) {
        if (settle)
            timer.Init();
        else {
            timer.mode = AITimer::kWaiting;
            timer.message = 0;
            timer.until = 0.0f;
            timer.since = time;
        }
        controller.Start(target, pace, crouchFlag ? 1 : 0, hasLook ? &lookWorld : nullptr, 1, nullptr,
                         ControllerLean(lean), 0);
        return;
    }
    const bool wary = (!IsTeamGameType() || SideDynamic(0)) && D > Squared64(kGrid18) &&
                      ((gCubeCellMap && gCubeCellMap->IsNearPassageNode(brain.position)) || !hasLook ||
                       !IsGridLineClear(brain.position, look, false, true));
    EntityMessage message;
    EntityMessage::Create(message, TheAIManager(), c);
    // The argument word names the wait the answer ends, as the manager reads it.
    message.argument = message.serial;
    // The serial ties the reply to this command, and since starts the clock that IsStale reads.
    timer.mode = AITimer::kWaiting;
    timer.message = message.serial;
    timer.until = 0.0f;
    timer.since = time;
    controller.Start(target, pace, crouchFlag ? 1 : 0, hasLook ? &lookWorld : nullptr, brain.IsClearing() ? 1 : 0,
                     &message, ControllerLean(lean), wary ? 1 : 0);
    awaitsReply = 1;
}

// Returns true when there is a waypoint to drive to. A free timer, or a waiting one within
// MinMoveDistance of the current waypoint, moves on along the route; an expired block repeats the
// current waypoint; the remaining timer cases return false and leave the route alone.
bool AIMover::NextWaypoint(float time, const GridPoint& position, GridPoint& next, GridPoint& following) {
    following.Clear();
    next.Clear();
    path.GetCurrentWaypoint(next);
    if (!next.IsSet()) {
        timer.Init();
        return false;
    }
    const int64_t minSq = Squared64(gAITuning.MinMoveDistance);
    if (timer.mode != AITimer::kFree) {
        const bool reached = PathDistanceSq64(position, next) < minSq && timer.mode == AITimer::kWaiting;
        if (!reached) {
            if (!(timer.mode == AITimer::kBlocked && time > timer.until)) return false;
            timer.SetFree(time);
            next.Clear();
            path.GetCurrentWaypoint(next);
            if (!next.IsSet()) return false;
            path.PeekNextWaypoint(following);
            return true;
        }
    }
    // Waypoints closer than MinMoveDistance are passed over in one call, so no command is given
    // for so short a step. Running out of route makes the timer idle.
    for (;;) {
        path.AdvanceWaypoint();
        next.Clear();
        path.GetCurrentWaypoint(next);
        if (!next.IsSet()) {
            timer.Init();
            return false;
        }
        if (PathDistanceSq64(position, next) >= minSq) break;
    }
    path.PeekNextWaypoint(following);
    return true;
}

// True also without a ready path or with a held or blocked timer, so true does not prove arrival.
// Otherwise the point must lie within 24 units (576 is 24 squared) of the current waypoint, unless
// distance is ignored, and the path must be in state 3 with that waypoint as its goal; unset
// points count as a match.
bool AIMover::IsNearFinalPoint(const GridPoint& point, bool ignoreDistance) const {
    if (!HasReadyPath() || timer.mode == AITimer::kHeld || timer.mode == AITimer::kBlocked) return true;
    GridPoint current;
    path.GetCurrentWaypoint(current);
    if (!ignoreDistance && PathDistanceSq64(point, current) > 576) return false;
    if (path.state != 3) return false;
    if (!point.IsSet() || !current.IsSet()) return true;
    return GridPointsMatch(current, path.goal);
}

bool AIMover::IsStale(float time) const {
    const float extra = IsTeamGameType() && !SideDynamic(0) ? 0.2f : 0.0f;
    return timer.mode == AITimer::kWaiting && time > timer.since + gAITuning.DelayedTime + extra;
}

namespace {
MoveOrderObserver gMoveObserver = nullptr;
} // namespace

void SetMoveOrderObserver(MoveOrderObserver observer) {
    gMoveObserver = observer;
}

bool AICharacter::MoveTo(const GridPoint& destination, float time, const GridPoint& look, const GridPoint& via1,
                         const GridPoint& via2, uint8_t crouch, uint8_t hurry, const PathPointArray& avoid) {
    if (gMoveObserver) gMoveObserver(*this, destination, time, look, via1, via2, crouch, hurry, avoid);
    SetTargetPoint(look);
    // Unfreezes the look, so that the next Drive sends the look point it is given.
    moveFlags[2] = moveFlags[3] = 0;
    if (!GridPointsMatch(destination, position)) standing = 0;
    // The start: the position, moved onto a usable stand point when it is off one.
    GridPoint start = position;
    if (gCubeCellMap) gCubeCellMap->ResolveDestination(position, start);
    if (!mover.PlanMove(start, destination, time, via1, via2, crouch, hurry, avoid, kind == kBrainOfficer)) {
        SetMoveStatus("No Path");
        return false;
    }
    // A move too short to need a path still returns true; what differs is the status text.
    SetMoveStatus(PathDistanceSq64(start, destination) >= Squared64(gAITuning.MinMoveDistance) ? "New Move Order"
                                                                                                 : "No Move");
    return true;
}

void AICharacter::StopMove(float time, bool immediate) {
    GridPoint* target = GetTargetPoint();
    const GridPoint look = target ? *target : GridPoint{};
    if (immediate) {
        mover.Drive(*this, position, look, time, false, true, true);
        return;
    }
    PathPointArray avoid(20);
    // These are copies because MoveTo takes references and PlanMove clears the path the points
    // live in. An order to the present position normally drops the route without a search.
    const GridPoint via1 = mover.path.cover1, via2 = mover.path.cover2;
    MoveTo(position, time, look, via1, via2, mover.crouch, mover.hurry, avoid);
}
