// The body tick of every brain: position, cell and trail upkeep, footsteps,
// the meters, and the following of the path a move order made — doors on the
// way, characters in the way, being stuck — with the answers the character
// sends back when a movement ends.
#include <cmath>
#include <cstring>

#include "ai/core/AICharacter.h"
#include "ai/core/AIMotionLinks.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharMoveTo.h"
#include "game/data/Random.h"

namespace {

// Least time between two stationary checks in UpdateMovement. Driving to the next waypoint is not
// held back by it.
constexpr float kUpkeepPeriod = 0.2f;
constexpr int32_t kDoorProbe = 24;
// UpdateMovement counts gunfire as loud from 50 below this, so a strength of 50 passes and 49 does
// not.
constexpr int32_t kFullSound = 100;
// A door in this state no longer stops ContinueMove and makes FindDoorAhead answer false.
constexpr uint8_t kDoorOpenState = 2;
// The detour keeps this far from a blocker's step point.
constexpr int32_t kBlockerAvoidRadius = 8;

// Reads 0 without a manager. Delay compares its end time with this value and does nothing when the
// two are equal.
float AINow() {
    const AI_Entity* manager = TheAIManager();
    return manager ? manager->now : 0.0f;
}

bool SideDynamic(int side) {
    const AI_Entity* manager = TheAIManager();
    return manager && manager->sideDynamic[side ? 1 : 0] != 0;
}

uint16_t CellAt(const GridPoint& g) { return gCubeCellMap ? gCubeCellMap->CellOfGridPoint(g) : kNoCell; }

bool NearPassage(const GridPoint& g) { return gCubeCellMap && gCubeCellMap->IsNearPassageNode(g); }

GridPoint Unset() { return GridPoint{}; }

// Each kind's brains of the manager, officers first.
template <class F> void ForEachBrain(F&& f) {
    // A callback that returns true ends the whole walk, not just the current group. With several
    // matches, the first in the order officers, suspects, civilians therefore wins, not the
    // nearest.
    AI_Entity* m = TheAIManager();
    if (!m) return;
    for (int i = 0; i < m->officerCount; ++i)
        if (f(static_cast<AICharacter&>(m->officers[i]))) return;
    for (int i = 0; i < m->suspectCount; ++i)
        if (f(static_cast<AICharacter&>(m->suspects[i]))) return;
    for (int i = 0; i < m->civilianCount; ++i)
        if (f(static_cast<AICharacter&>(m->civilians[i]))) return;
}

} // namespace

// Also false when there is no character, so a false answer alone does not mean that a player is in
// control.
bool AICharacter::IsAIDriven() const { return character && !character->mIsClientControlled.value; }

// Keeps the last conversion and repeats it only when the world position differs byte for byte, so
// a body at rest costs one memcmp per tick.
void AICharacter::GridPositionOf(const GVector& world, GridPoint& out) {
    if (!positionSourceKnown || std::memcmp(&world, &positionSource, sizeof world) != 0) {
        WorldToGrid(world, positionSourceGrid);
        positionSource = world;
        positionSourceKnown = true;
    }
    // The conversion sets the three coordinates alone; the distance scratch stays.
    out.x = positionSourceGrid.x;
    out.y = positionSourceGrid.y;
    out.z = positionSourceGrid.z;
}

// The tick runs in stages: meters and capture rule, then position, cell and noise, then movement
// for AI characters alone. While an AI path search is pending, the whole tick is skipped, meters
// included. Movement takes one of three branches: drive to the next waypoint, issue a deferred
// move, or make the periodic stationary check.
void AICharacter::UpdateMovement(float time, uint8_t crouchArg) {
    if (IsAIDriven() && mover.IsSearching()) return;
    UpdateMeters(time);
    // Runs ahead of the presence and standing tests, so it and the meters still work for a
    // character that fails them.
    RunCaptureRule(*this, time);
    if (!character || !IsPresent() || Condition() != kCharStanding) return;
    Char& c = *character;

    GridPositionOf(c.mCharPos.value, position);
    if (!GridPointsNear(position, lastMovedPosition)) {
        const uint16_t found = CellAt(position);
        if (found != cell) {
            // previousCell stays different from cell until the door-closing step below makes them
            // equal, which is how that step knows a crossing is still to be handled.
            // cellChangePoint keeps the last anchor before the crossing.
            previousCell = cell;
            cell = found;
            cellChangePoint = lastMovedPosition;
        }
        // Only a shift of more than 2 units (2 squared is 4) restarts the move timer's clock and
        // moves the anchor. Smaller shuffles are measured from the same anchor until they add up.
        if (PlainDistanceSq64(lastMovedPosition, position) > 4) {
            mover.timer.since = time;
            lastMovedPosition = position;
        }
        // Deathmatch always uses the walking noise. A team game uses the running noise only while
        // side 0 is dynamic, and other modes always use it.
        const bool running = (!IsTeamGameType() || SideDynamic(0)) && !IsDeathmatchGame();
        PropagateNoise(running ? gAITuning.Run : gAITuning.Walk, time);
        // A player in deathmatch whose position is in no cell by either lookup has the flashbang
        // level set to 10 again on each tick that finds the body moved.
        if (c.mIsClientControlled.value && IsDeathmatchGame() && cell == kNoCell &&
            !TheNavWorld().FindCellEntityAt(c.mCharPos.value)) {
            c.mFlashbangLevel.MarkChanged();
            c.mFlashbangLevel.value = 10.0f;
        }
    }
    // 576 is 24 squared: the trail gets a new point once the body is 24 units from the last one,
    // and the old point is kept as the previous one.
    if (PlainDistanceSq64(trailPosition, position) >= 576) {
        previousTrailPosition = trailPosition;
        trailPosition = lastMovedPosition;
    }

    // A player is not steered. The goal simply follows the body, so the distance-to-goal tests
    // elsewhere see a character that has arrived, and everything below is for AI characters.
    if (c.mIsClientControlled.value) {
        mover.path.goal = position;
        const int32_t lean = c.GetLeanSide();
        mover.leanSide = lean == 1 || lean == 2 ? lean : 0;
        return;
    }

    // Suspects and civilians may shut the door behind them after changing cell, if no recent loud
    // gunfire was heard and they know of no officers or suspects.
    if (kind != kBrainOfficer && previousCell != cell) {
        const bool gunfire =
            gunfireHeard && soundTime + gAITuning.StressDelay > time && soundStrength >= kFullSound - 50;
        if (!gunfire && KnownOfficersAndSuspects(*this) == 0 && !IsInState6()) {
            const int64_t d = PlainDistanceSq64(cellChangePoint, position);
            const int64_t r = gAITuning.CharacterClearance;
            // The door is shut only between one and two clearances past the crossing: with a
            // clearance of 10, at 11 to 19 units. Each tick in that band has a one in three
            // chance, and state 1 makes it certain.
            if (d > Squared64(r) && d < Squared64(2 * r) &&
                (GameRand() % 3 == 0 || Condition() == kCharHiding || IsInState1())) {
                CloseDoorBehind(time);
                // Marks the crossing as handled, so the door is not closed again on the next tick.
                previousCell = cell;
            }
        }
    }

    GridPoint next, following;
    GridPoint* target = GetTargetPoint();
    const GridPoint look = target ? *target : Unset();
    if (mover.NextWaypoint(time, position, next, following)) {
        GridPoint current;
        mover.path.GetCurrentWaypoint(current);
        // Crouching is allowed outright when the mover is not following, on the leg that ends at
        // the goal, or when a deferred move is pending. Otherwise the caller's crouchArg decides.
        const bool allowCrouch = !mover.IsFollowing() ||
                                 (mover.path.state == 3 && current.IsSet() && GridPointsMatch(current, mover.path.goal)) ||
                                 moveFlags[2];
        mover.Drive(*this, next, look, time, true, allowCrouch ? true : crouchArg != 0, false);
        standing = 0;
        SetMoveStatus("Moving");
    } else if (!mover.IsFollowing() && moveFlags[2]) {
        // A deferred move waits until the mover has stopped following. It reuses the covers,
        // crouch and hurry of the current path, and the flag is cleared afterwards so that the
        // order is given once.
        PathPointArray avoid(20);
        MoveTo(pendingDestination, time, look, mover.path.cover1, mover.path.cover2, mover.crouch, mover.hurry,
               avoid);
        moveFlags[2] = 0;
        // The pause after a deferred re-plan is delayOffset long, 0 (none) by default.
        if (IsTeamGameType() && !SideDynamic(0) && !(IsAIDriven() && mover.IsSearching()))
            Delay(AINow() + delayOffset, true);
    } else if (time > stationaryCheckTime + kUpkeepPeriod) {
        stationaryCheckTime = time;
        if (mover.timer.mode == AITimer::kWaiting) {
            // An unset look point is not sent, so the character keeps its present aim.
            if (!GridPointsMatch(look, mover.lookPoint) && look.IsSet()) {
                GVector w;
                GridToWorld(look, w);
                c.AimAtPoint(w);
            }
            const int32_t charLean = c.GetLeanSide();
            const bool leaning = charLean != 0;
            const bool nearEnd = mover.path.goal.IsSet() &&
                                 PlainDistanceSq64(position, mover.path.goal) < Squared64(gAITuning.LeanDistance);
            const bool crouched = c.mViewOffset.value.y == c.mCrouchOffset.value;
            // An unwanted lean is corrected anywhere on the route. A missing lean or crouch is
            // corrected only within LeanDistance of the goal, because the pose matters at the end
            // of the move and not on the way.
            const bool stale = (mover.leanSide == 0 && leaning) || (mover.leanSide != 0 && !leaning && nearEnd) ||
                               ((mover.leanSide != 0) == leaning && mover.crouch && !crouched && nearEnd);
            if (stale) {
                GridPoint w;
                mover.GetWaypoint(w);
                mover.Drive(*this, w, look, time, true, crouchArg != 0, false);
            }
            ContinueMove(time);
        } else if (!mover.HasReadyPath()) {
            // Without a ready path, neither a deferred move nor a detour can still be under way,
            // so both flags are dropped before the character is told to hold its place.
            moveFlags[2] = moveFlags[3] = 0;
            if (!AvoidObstacles(time) && mover.timer.mode != AITimer::kBlocked &&
                mover.timer.mode != AITimer::kHeld) {
                mover.Drive(*this, position, look, time, false, true, true);
                standing = 1;
            } else if (!GridPointsMatch(look, mover.lookPoint) || look.IsSet() != mover.lookPoint.IsSet()) {
                // Stored before the order goes out, so the next check sees the same look point and
                // does not send it again.
                mover.lookPoint = look;
                GVector lookWorld;
                if (look.IsSet()) GridToWorld(look, lookWorld);
                // The controller numbers the lean sides the other way round: a leanSide of 1 is
                // passed as 2, and 2 as 1.
                c.MoveToController().Start(c.mCharPos.value, 0, mover.crouch, look.IsSet() ? &lookWorld : nullptr,
                                           0, nullptr, mover.leanSide == 1 ? 2 : mover.leanSide == 2 ? 1 : 0, 0);
            }
            if (waitTimer.mode == AITimer::kHeld) waitTimer.SetFree(time);
        }
    }

    // A wait that is free, or blocked and past its end, is reset and starts counting from now. A
    // move held by it is released in the same tick.
    if (waitTimer.mode == AITimer::kFree || (waitTimer.mode == AITimer::kBlocked && waitTimer.CheckUntil(time, true))) {
        waitTimer.Init();
        waitTimer.since = time;
        if (mover.timer.mode == AITimer::kHeld) mover.timer.SetFree(time);
    }
}

// Deals with hindrances in a fixed order: a door ahead that is not open, then a character in the
// way, then a lack of progress. The first that applies usually ends the call, so the later ones
// wait for another check.
bool AICharacter::ContinueMove(float time) {
    NavDoor* door = FindDoorAheadOnPath(true);
    if (door && door->State() != kDoorOpenState) {
        GridPoint waypoint, following;
        mover.GetWaypoint(waypoint);
        if (!waypoint.IsSet()) waypoint = position;
        mover.path.PeekNextWaypoint(following);
        GridPoint doorPoint;
        WorldToGrid(door->Origin(), doorPoint);
        const int64_t h = HorizontalDistanceSq64(position, doorPoint);
        if (h < Squared64(16)) {
            const int64_t r = TruncatedRoot64(h);
            // A waypoint less than 4 units farther off than the door counts as standing at the
            // door: with the door 10 away, anything under 14. The route then skips to the next
            // waypoint, or, if there is none, the move is ordered to end at the present position.
            if (HorizontalDistanceSq64(position, waypoint) < Squared64(r + 4)) {
                if (!following.IsSet()) {
                    PathPointArray avoid(20);
                    GridPoint* target = GetTargetPoint();
                    MoveTo(position, time, target ? *target : Unset(), mover.path.cover1, mover.path.cover2,
                           mover.crouch, mover.hurry, avoid);
                    return true;
                }
                mover.path.AdvanceWaypoint();
            }
            // The door must lie across the line to this waypoint or to the following one, and be
            // the same door that was found ahead. This keeps a neighbouring door from being opened
            // by mistake.
            NavDoor* onLine = nullptr;
            GridPoint from = position;
            bool found = FindDoorOnLine(from, waypoint, onLine, false);
            if (!found && following.IsSet()) {
                from = position;
                found = FindDoorOnLine(from, following, onLine, false);
            }
            if (found && onLine == door) {
                EntityHandle handle;
                handle.SetFromEntity(door->Entity());
                if (OpenDoor(handle, time)) return true;
                // Reached only when OpenDoor refused. The door is unlocked now, and opening it is
                // left to a later check.
                door->Unlock();
                return false;
            }
        }
    }

    GridPoint p;
    GetStepPoint(p);
    if (AICharacter* b = FindBlockingCharacter(gAITuning.CharacterClearance - 4)) {
        // Being blocked by an officer alerts a suspect. A civilian is alerted by anyone who is not
        // a civilian.
        if ((kind == kBrainSuspect && b->kind == kBrainOfficer) || (kind == kBrainCivilian && b->kind != kBrainCivilian))
            alerted = 1;
        // Officers stay silent here, and the speech timer limits how often the others call out.
        if (kind != kBrainOfficer && b->character && speechTimer.MaySpeak(time, 2)) {
            const int32_t type = b->character->mCharType.value;
            if (type == 3 && !b->character->mAIFriendly.value)
                SaySpeech(*this, time, "SUSPECT", 0);
            else if (type == 4)
                SaySpeech(*this, time, "HOSTAGE", 0);
        }
        if (b->IsMovingAway(position)) {
            // Someone already leaving is given 0.2 to clear the way, though near a passage no
            // pause is made, so as not to stop there. During a detour this is skipped and the
            // progress check below runs instead.
            if (!moveFlags[3]) {
                const float until = time + 0.2f;
                if (until != AINow() && !NearPassage(position)) Delay(until, true);
                return true;
            }
        } else {
            GridPoint q;
            b->GetStepPoint(q);
            return MoveAround(q, kBlockerAvoidRadius, time);
        }
    }

    if (mover.IsStale(time)) {
        GridPoint waypoint;
        mover.GetWaypoint(waypoint);
        if (!waypoint.IsSet()) waypoint = position;
        // Less than 13 units from the waypoint counts as near enough: the timer is freed and the
        // route kept. Farther away, a new route is planned.
        if (PathDistanceSq64(position, waypoint) < Squared64(13)) {
            mover.timer.SetFree(time);
            return true;
        }
        // The waypoint that could not be reached goes into the avoid list, so that the new plan to
        // the same goal does not lead straight back to it.
        PathPointArray avoid(20);
        PathPoint stuck;
        stuck.point = waypoint;
        stuck.rank = 1;
        avoid.InsertSorted(stuck);
        // Held in locals because ClearRoute works on the path these values live in, and MoveTo
        // still needs them afterwards.
        const GridPoint end = mover.path.goal;
        const GridPoint via1 = mover.path.cover1, via2 = mover.path.cover2;
        mover.path.ClearRoute();
        GridPoint* target = GetTargetPoint();
        MoveTo(end, time, target ? *target : Unset(), via1, via2, mover.crouch, mover.hurry, avoid);
        // Restarts the progress clock, so the new route is not judged by the time lost on the old
        // one.
        mover.timer.since = time;
        return false;
    }
    return true;
}

// Looks along the compass direction to the current waypoint. The aim heading serves as a second
// choice, and with pathOnly it is not used, so a character without a usable path direction gets
// null.
NavDoor* AICharacter::FindDoorAheadOnPath(bool pathOnly) {
    int8_t dir = kDirNone;
    GridPoint w;
    bool haveDir = false;
    if (mover.HasReadyPath()) {
        mover.path.GetCurrentWaypoint(w);
        if (w.IsSet()) {
            DirStep::FromPoints(dir, position, w);
            haveDir = dir >= 0 && dir < 8;
        }
    }
    if (!haveDir && pathOnly) return nullptr;
    if (!character) return nullptr;
    // Tries straight ahead first, then one compass step clockwise, then one counter-clockwise, and
    // returns the first hit. A door straight ahead therefore wins over one at the side.
    auto probe = [&](float heading) -> NavDoor* {
        int8_t d = kDirNone;
        DirFromAngle(d, heading);
        if (d < 0 || d > 7) return nullptr;
        GridPoint end = position;
        end.Step(d, kLevelSame, kDoorProbe);
        NavDoor* door = nullptr;
        GridPoint from = position;
        if (FindDoorOnLine(from, end, door, false)) return door;
        // The side probes use the measured length of the straight one, so all three are given the
        // same reach.
        const int64_t length = TruncatedRoot64(PathDistanceSq64(position, end));
        DirStep primary, secondary;
        DirStep::Between(primary, position, end, secondary);
        for (int turn = 0; turn < 2; ++turn) {
            int8_t side = primary.dir;
            if (turn == 0) RotateDirCW(side, 1);
            else RotateDirCCW(side, 1);
            GridPoint e = position;
            e.Step(side, kLevelSame, static_cast<int32_t>(length));
            from = position;
            if (FindDoorOnLine(from, e, door, false)) return door;
        }
        return nullptr;
    };
    NavDoor* found = nullptr;
    if (haveDir) {
        float angle = 0.0f;
        DirToAngle(dir, angle);
        found = probe(angle);
    } else {
        found = probe(character->mAimHeading.value);
    }
    // Needed only when the path direction was probed and found nothing. Without a direction, the
    // aim heading has been tried already.
    if (!found && !pathOnly && haveDir) found = probe(character->mAimHeading.value);
    return found;
}

// The handle is filled in for any door found, even an open one, for which the answer is false. A
// false result therefore does not mean that out is empty.
bool AICharacter::FindDoorAhead(EntityHandle& out, bool pathOnly) {
    out.Clear();
    NavDoor* door = FindDoorAheadOnPath(pathOnly);
    if (!door) return false;
    out.SetFromEntity(door->Entity());
    return door->State() != kDoorOpenState;
}

bool AICharacter::AvoidObstacles(float time) {
    if (!character || character->mIsClientControlled.value) return false;
    NavDoor* door = nullptr;
    // The door this character is waiting on comes first; the search ahead is made only if there is
    // none.
    if (GameEntity* inUse = waitEntity.GetServerEntity()) door = TheNavWorld().DoorOfEntity(inUse);
    if (!door) door = FindDoorAheadOnPath(false);
    if (door && (door->State() == 3 || door->State() == 4) && door->SwingSide(character->mCharPos.value) == 1) {
        GridPoint doorPoint;
        WorldToGrid(door->Origin(), doorPoint);
        const int64_t L = WorldToGridUnits(double(door->Length()));
        // The reach is the door's own length plus 12 units, so a door 40 long matters to a body
        // less than 52 from its origin.
        if (PathDistanceSq64(position, doorPoint) < Squared64(L + 12)) {
            GridPoint aside = doorPoint;
            int8_t across = kDirNone;
            DirStep::FromPoints(across, doorPoint, position);
            if (across < 0 || across > 7) across = 0;
            // The point starts at the door's origin and goes 12 units towards the character, or
            // the opposite way when the opening side is 2. A direction outside 0 to 7 has been
            // replaced by 0, since Step needs a real one.
            if (door->OpeningSide() == 2) across = OppositeDir(across);
            aside.Step(across, kLevelSame, 12);
            StepAside(position, aside, time);
            return true;
        }
    }
    AICharacter* player = nullptr;
    ForEachBrain([&](AICharacter& other) {
        if (&other == this || !other.character || !other.character->mIsClientControlled.value) return false;
        GridPoint p;
        GetStepPoint(p);
        // The margin here is 4 above the clearance, where ContinueMove uses 4 below it, so a
        // standing character reacts to a player sooner than a moving one does to a blocker.
        if (IsBlocking(other, p, gAITuning.CharacterClearance + 4)) {
            player = &other;
            return true;
        }
        return false;
    });
    if (player) {
        GridPoint q;
        player->GetStepPoint(q);
        return StepAside(position, q, time);
    }
    return false;
}

bool AICharacter::StepAside(const GridPoint&, const GridPoint&, float) { return false; }

// Without force, nothing happens near a passage node, so a character does not pause in a doorway.
void AICharacter::Delay(float until, bool force) {
    if (until == AINow()) return;
    if (!force && NearPassage(position)) return;
    // The present position becomes a waypoint before the stop, so that the route can be taken up
    // again from where the body stands.
    if (mover.path.state != 0) mover.path.InsertWaypoint(position);
    StopMove(until, true);
    mover.timer.SetUntil(until);
    SetMoveStatus("Delaying");
}

// Predicts where the body will be a short step from now, and the blocking tests compare these
// points. A player's is 6 units along the heading; an AI character's lies on its path, or is its
// own position when no waypoint is ready.
void AICharacter::GetStepPoint(GridPoint& out) const {
    if (character && character->mIsClientControlled.value) {
        out = position;
        int8_t d = kDirNone;
        DirFromAngle(d, character->mCharHeading.value);
        out.Step(d, kLevelSame, 6);
        return;
    }
    if (!mover.HasReadyPath()) {
        out = position;
        return;
    }
    GridPoint w;
    mover.path.GetCurrentWaypoint(w);
    if (!w.IsSet()) {
        out = position;
        return;
    }
    // From 8 units on, the point is 6 units towards the waypoint; nearer than that, it is the
    // waypoint itself. A waypoint 20 away gives a point 6 away, and one 7 away is used as it is.
    if (PathDistanceSq64(position, w) >= 64)
        GridPoint::PointToward(position, w, 6, out);
    else
        out = w;
}

AICharacter* AICharacter::FindBlockingCharacter(int32_t radius) {
    // Within 12 units of the goal (144 is 12 squared) nobody counts as blocking, so a crowded
    // destination does not set off detours at the last moment.
    if (mover.path.goal.IsSet() && PathDistanceSq64(position, mover.path.goal) < 144) return nullptr;
    GridPoint p;
    GetStepPoint(p);
    AICharacter* found = nullptr;
    ForEachBrain([&](AICharacter& other) {
        if (IsBlocking(other, p, radius)) {
            found = &other;
            return true;
        }
        return false;
    });
    return found;
}

bool AICharacter::IsBlocking(AICharacter& other, const GridPoint& p, int32_t radius) {
    if (!other.character || !other.IsPresent()) return false;
    const int32_t condition = other.Condition();
    if (condition != kCharStanding && condition != kCharComplying) return false;
    // A brain is recognised as this one by address or by having the same kind and index, so a
    // character cannot block itself.
    if (&other == this || (other.kind == kind && other.index == index)) return false;
    GridPoint q;
    other.GetStepPoint(q);
    // Both tests must hold: the predicted steps come within the radius, and the bodies themselves
    // are within CharacterProximity. Step points that meet from far apart do not count.
    return PathDistanceSq64(p, q) < Squared64(radius) &&
           PathDistanceSq64(position, other.position) < Squared64(gAITuning.CharacterProximity);
}

bool AICharacter::IsMovingAway(const GridPoint& blocked) {
    GridPoint q;
    GetStepPoint(q);
    const int64_t d1 = PathDistanceSq64(blocked, position), d2 = PathDistanceSq64(blocked, q),
                  d3 = PathDistanceSq64(position, q);
    // The step must end farther from the blocked point than the body is now, and farther than the
    // step is long. At 10 units with a step to 16, 256 beats both 100 and 36; a step to 4 gives 16
    // and fails. A character about to arrive does not count, as it will soon stop.
    return d2 > Squared64(TruncatedRoot64(d1)) && d2 > Squared64(TruncatedRoot64(d3)) &&
           !mover.IsNearFinalPoint(position, false);
}

bool AICharacter::MoveAround(const GridPoint& q, int32_t radius, float time) {
    // So close to the goal a detour is not worth planning, and the present move is reported as
    // good.
    if (mover.path.goal.IsSet() && PathDistanceSq64(position, mover.path.goal) < Squared64(8)) return true;
    PathPointArray avoid(20);
    PathPoint blocker;
    blocker.point = q;
    blocker.rank = radius;
    avoid.InsertSorted(blocker);
    CollectOccupied(avoid, this);
    // A full copy of the route, because MoveTo may change it even when it fails. On failure the
    // copy is put back and the character goes on as before.
    AIPath saved;
    saved.CopyFrom(mover.path);
    if (IsAIDriven() && mover.IsSearching()) mover.path.ClearRoute();
    GridPoint* target = GetTargetPoint();
    const GridPoint end = mover.path.goal;
    if (!MoveTo(end, time, target ? *target : Unset(), mover.path.cover1, mover.path.cover2, mover.crouch,
                mover.hurry, avoid)) {
        mover.path.ClearRoute();
        mover.path.CopyFrom(saved);
        return false;
    }
    // Marks a detour, which keeps ContinueMove from pausing for a blocker that is moving off.
    // UpdateMovement drops it when no path is ready.
    moveFlags[3] = 1;
    SetMoveStatus("Moving Around");
    return true;
}

// Matches the serial against the move, wait and speech timers in that order, and the first match
// takes the message. False means that it belongs to none of them.
bool AICharacter::OnMessageDone(uint32_t serial, uint32_t code, float time) {
    (void)code;
    if (serial == 0) return false;
    if (serial == mover.timer.message) {
        // During a path search the message is taken but changes nothing, so the timer stays as the
        // search left it.
        if (IsAIDriven() && mover.IsSearching()) return true;
        if (mover.timer.mode == AITimer::kWaiting)
            mover.timer.SetFree(time);
        else
            mover.timer.CheckUntil(time, true);
        // Ticks at once, so that the next waypoint can be driven without waiting for the regular
        // update.
        UpdateMovement(time, 0);
        return true;
    }
    if (serial == waitTimer.message) {
        // The entity is forgotten before the timer is settled, so AvoidObstacles no longer takes
        // its door from a finished wait. No tick follows here; the end of a later UpdateMovement
        // picks the timer up.
        waitEntity.Clear();
        if (waitTimer.mode == AITimer::kWaiting)
            waitTimer.SetFree(time);
        else
            waitTimer.CheckUntil(time, true);
        return true;
    }
    if (serial == speechTimer.message) {
        OnSpeechDone(time, code);
        return true;
    }
    return false;
}

