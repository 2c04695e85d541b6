// How one officer clears a room with its team: its clearing point handed out
// by the team, the stand and look points for it, reporting open passages,
// opening cupboard doors and challenging whoever hides behind them, ticking
// points off; and the three stages of pieing a doorway before the entry.
#include "ai/core/OfficerClearing.h"

#include <cstdio>

#include "ai/core/AICharacter.h"
#include "ai/core/AIQueries.h"
#include "ai/core/AITeam.h"
#include "ai/core/AIVision.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/PathPoint.h"
#include "ai/nav/SidePointList.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/characters/RoomView.h"
#include "game/data/Random.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/GameEntity.h"

namespace {

// Within this of its stand point an ordinary clearing point counts as done.
constexpr uint32_t kStandReachedSq = 144;
// The trail is refreshed once the officer moved this far (squared).
constexpr uint32_t kTrailStepSq = 576;
constexpr int32_t kLookDistance = 2000;
// Pieing aims this much above the room point, then shifts the aim sideways in steps of 3, at most
// 10 of them, so no more than 30 steps' worth of units in all.
constexpr int32_t kPieRaise = 6;
constexpr int32_t kPieAimStep = 3;
constexpr int kPieAimSteps = 10;
// Added to the time given to Challenge: a longer wait when the officer was already in reach of the
// door, a shorter one when he opens it after or instead of walking.
constexpr float kChallengeAfterReach = 1.5f;
constexpr float kChallengeAfterWalk = 0.5f;
constexpr float kLightSeconds = 3.0f;
constexpr float kDynamicLightSeconds = 5.0f;

uint64_t Sq(int64_t v) {
    // Squared in 64 bits, so distances and tuning values do not overflow.
    return static_cast<uint64_t>(v * v);
}

AITeam* TeamOf(uint8_t team) {
    return FindAITeam(team);
}

uint16_t TeamTargetCell(uint8_t team) {
    const AITeam* t = TeamOf(team);
    return t ? t->targetCell : kNoCell;
}

CubeCell* UsableCell(uint16_t c) {
    // Callers may pass any cell number: the no-cell mark, a missing map and an index past the end
    // all give null.
    if (c == kNoCell || !gCubeCellMap || c >= gCubeCellMap->cellCount) return nullptr;
    return &gCubeCellMap->GetCubeCell(c);
}

void CheckRoomCleared(uint8_t team, const GridPoint& at, AICharacter* officer) {
    if (AITeam* t = TeamOf(team)) t->CheckRoomCleared(at, officer);
}

} // namespace

namespace {

template <class Points> void MarkNearOtherOfficers(int8_t officer, Points& points) {
    AI_Entity* manager = TheAIManager();
    if (!manager) return;
    for (int i = 0; i < manager->officerCount; ++i) {
        const AIOfficer& o = manager->officers[i];
        if (i == officer || !o.IsPlaced() || !o.IsActive()) continue;
        // An officer on the move is counted at his goal rather than where he is now, so that two
        // officers do not pick the same place to walk to.
        const GridPoint& at = o.mover.path.goal.IsSet() ? o.mover.path.goal : o.position;
        points.MarkVisitedWithin(at, gAITuning.CharacterClearance);
    }
}

} // namespace

void MarkPointsNearOtherOfficers(int8_t officer, PathPointArray& points) {
    MarkNearOtherOfficers(officer, points);
}

void MarkPointsNearOtherOfficers(int8_t officer, RankedByArrival& points) {
    MarkNearOtherOfficers(officer, points);
}

void AIOfficer::StartClear(const GridPoint& room, float now, uint8_t newTeam, int8_t side) {
    // Copied first because the caller may pass one of this officer's own points, which are written
    // below.
    const GridPoint p = room;
    // Only a fresh start drops the current clearing point and picks the side. Calling this again
    // while clearing just renews team and command points.
    if (commandState != CmdState::Clear) {
        clearPoint = PathPoint{};
        // ChooseClearStandPoint reads bits 1 and 2 as right, 4 and 8 as left. A negative side
        // therefore allows the left, a positive one the right, and 0 sets neither.
        clearSideMask = side < 0 ? 4 : side == 0 ? 0 : 2;
        const AI_Entity* manager = TheAIManager();
        const bool dynamic = !IsTeamGameType() || (manager && manager->sideDynamic[Side()]);
        if (dynamic && speechTimer.MaySpeak(now, 4) && cell != TeamTargetCell(newTeam)) {
            char mode[16];
            std::snprintf(mode, sizeof mode, "RANDOM_%d", static_cast<int>(GameRand() % 3 + 1));
            Say(now, "DYNAMIC_ENTRY", 0, mode, nullptr, 2);
        }
    }
    SetCommandState(CmdState::Clear, newTeam);
    commandPoint = p;
    commandDoorPoint = p;
}

void AIOfficer::RunClear(float now) {
    if (!character) return;
    character->PostAimEvent(1, 1.0f);
    DirStep facing;
    DirFromAngle(facing.dir, character->mAimHeading.value);
    bool sees = false;
    if (clearPoint.point.IsSet() && !clearPoint.visited) {
        sees = clearPoint.point.CanSeeAside(position, facing, false);
        // An open passage is not walked to. It is reported by its side of the line from the
        // command door, ticked off at once, and covered from here if another team member is
        // clearing as well.
        if (clearPoint.score == gAITuning.ThreatOpenDoor) {
            const int s = GetSideOfLine(clearPoint.point, commandDoorPoint, position);
            CheckRoomCleared(team, clearPoint.point, this);
            clearPoint.visited = 1;
            // The key is 15 characters long, as the dialog table has it.
            const char* key = s == 0 ? "OPEN_DOOR_CENTE" : s < 0 ? "OPEN_DOOR_LEFT" : "OPEN_DOOR_RIGHT";
            Say(now, key, 0, nullptr, nullptr, 2);
            AITeam* t = TeamOf(team);
            if (t && t->AnotherMemberClearing(this)) {
                RunPrepareCover(now, team, GridPoint(clearPoint.point), gAITuning.ThrowDistance, 0);
                return;
            }
        }
    }
    const bool blocked = mover.timer.mode == AITimer::kBlocked;
    const bool idle = !mover.path.goal.IsSet() || mover.timer.mode == AITimer::kIdle || moveFlags[2] != 0;
    // Goes on to the point when the officer has stopped or already sees it, but not while he is
    // blocked or still speaking.
    if (!blocked && (idle || sees) && clearPoint.point.IsSet() && speechTimer.IsOver(now)) {
        const uint8_t side = character->mAIFriendly.value == 1 ? 1 : 0;
        if (CubeCell* here = UsableCell(cell)) {
            // What lies in view from here is ticked off for the officer's own side, so the team
            // does not hand those points out again.
            GridPoint at = position;
            here->SidePoints(side).MarkSeen(at, facing, GridPoint{});
        }
        if (!clearPoint.visited) {
            // A cupboard door in the way takes the whole turn. The point stays unvisited and is
            // tried again on the next one.
            if (ClearCupboardDoor(now)) return;
            if (clearPoint.point.CanSeeAside(position, facing, false)) {
                const auto* room = dynamic_cast<const RoomView*>(FindCellEntityAt(WorldPosition()));
                if (room && room->UsesFlashlight()) {
                    const AI_Entity* manager = TheAIManager();
                    const float f = !IsTeamGameType() || (manager && manager->sideDynamic[Side()]) ? 1.0f : 0.0f;
                    lightOn = 1;
                    // 3 seconds, or 8 when the side is dynamic: at time 20 the light is wanted
                    // until 23 or 28. UpdateWeaponLight does the switching.
                    lightUntil = now + kLightSeconds + kDynamicLightSeconds * f;
                }
                // Sight is refreshed before the point is ticked off, so that a suspect standing
                // there is noticed first.
                UpdateSight(vision, *this, kBrainSuspect, now);
                vision.FindTrigger(*this);
                CheckRoomCleared(team, clearPoint.point, this);
                clearPoint.visited = 1;
            }
        }
        NextClearPoint(now, team);
    } else if (!blocked && !clearPoint.point.IsSet()) {
        NextClearPoint(now, team);
    }
    // The trail check looks for an officer in the way; nothing acts on it yet.
    if (UpdateDistanceSqPlain(position, clearTrailPoint) > kTrailStepSq) {
        clearTrailPoint = position;
        (void)FindBlockingCharacter(gAITuning.CharacterProximity);
    }
}

bool AIOfficer::ClearCupboardDoor(float now) {
    EntityHandle door;
    // A fixed threat looks for a door around the point itself. If there is none its score is
    // lowered by 1, not below 0, so that it can be treated as an ordinary point, which coming
    // close is enough to clear.
    if (clearPoint.score == kFixedThreat) {
        NavDoor* near = nullptr;
        if (FindDoorAroundNear(clearPoint.point, near) && near && near->Entity())
            door.SetFromEntity(near->Entity());
        else
            clearPoint.score = clearPoint.score > 1.0 ? clearPoint.score - 1.0 : 0.0;
    }
    if (!door.GetServerEntity()) FindClosedDoorToward(door, clearPoint.point);
    GameEntity* e = door.GetServerEntity();
    const DoorView* view = AsDoorView(e);
    // A door that joins two cells is a way through, not a cupboard, and is left to the rest of the
    // clearing.
    if (!view || DoorJoinsTwoCells(door)) return false;
    GridPoint d;
    WorldToGrid(e->GetPos(), d);
    GridPoint here = position;
    const uint32_t distance = position.IsSet() ? UpdateDistanceSq(here, d) : 0;
    AI_Entity* manager = TheAIManager();
    const auto openAndChallenge = [&](float after) {
        // The door is opened whether or not someone hides there; the challenge follows only for a
        // hider near it.
        OpenDoor(door, now);
        AICharacter* hider = manager ? manager->FindHiderNear(d) : nullptr;
        if (hider) Challenge(hider, now + after);
    };
    if (distance <= Sq(2 * gAITuning.MaxReachDistance)) {
        // In reach the turn is taken either way, but the door waits until the officer has finished
        // speaking.
        if (view->GetDoorState() == kDoorShut && speechTimer.IsOver(now)) openAndChallenge(kChallengeAfterReach);
        return true;
    }
    GridPoint q = d;
    if (gCubeCellMap) gCubeCellMap->ResolveDestination(d, q);
    // Already on the way to this door: asking for the same move again would restart the path.
    if (IsFollowingPath() && GridPointsNear(mover.path.goal, q)) return true;
    const PathPointArray none(0);
    GridPoint unset;
    const bool accepted = MoveTo(q, now, d, unset, unset, 0, mover.hurry, none);
    GridPoint from = position;
    // A walk counts only if it was accepted and is long enough to be worth making. Otherwise the
    // door is opened from where he stands, so that he does not get stuck in front of it.
    if (accepted && UpdateDistanceSqPlain(from, q) >= Sq(gAITuning.MinMoveDistance)) return true;
    openAndChallenge(kChallengeAfterWalk);
    return true;
}

GVector AIOfficer::WorldPosition() const {
    GVector w;
    GridToWorld(position, w);
    return w;
}

void AIOfficer::NextClearPoint(float now, uint8_t newTeam) {
    const PathPointArray none(0);
    if (clearPoint.point.IsSet() && !clearPoint.visited) {
        int8_t side = 0;
        ChooseClearStandPoint(clearPoint, 1, side);
        mover.SetSide(side);
        // The points are copied because MoveTo belongs to the same officer and may change the
        // members they come from while it runs.
        const GridPoint to = holdPoint, look = clearPoint.point, via2 = mover.path.cover2;
        if (!MoveTo(to, now, look, look, via2, mover.crouch, mover.hurry, none)) {
            // A point that cannot be walked to is ticked off, or it would hold the officer up on
            // each turn.
            CheckRoomCleared(newTeam, clearPoint.point, this);
            clearPoint.visited = 1;
        }
        if (holdPoint.IsSet()) holdDistance = static_cast<int32_t>(UpdateDistanceSq(holdPoint, position));
        // The limit is a square: within 12 units of the stand point the place counts as cleared.
        // At 10 units the value is 100 and passes. Fixed threats are left out, as they have to be
        // seen or opened.
        if (!clearPoint.visited && static_cast<uint32_t>(holdDistance) < kStandReachedSq &&
            clearPoint.score != kFixedThreat) {
            CheckRoomCleared(newTeam, clearPoint.point, this);
            clearPoint.visited = 1;
        }
    }
    // Still on the way to the old point. The team is asked for a new one only after this one is
    // ticked off.
    if (clearPoint.point.IsSet() && !clearPoint.visited) return;
    AITeam* t = TeamOf(newTeam);
    if (t && t->ChooseClearPoint(position, roomPoint, this, clearPoint)) {
        int8_t side = 0;
        ChooseClearStandPoint(clearPoint, 0, side);
        GridPoint look;
        ChooseClearLookPoint(position, holdPoint, clearPoint.point, look);
        mover.SetSide(side);
        const GridPoint to = holdPoint, at = clearPoint.point;
        MoveTo(to, now, at, at, look, mover.crouch, mover.hurry, none);
        Delay(now, true);
        return;
    }
    if (commandState != CmdState::Clear) return;
    clearPoint = PathPoint{};
    GridPoint p = commandPoint;
    const uint16_t pointCell = CellOfPoint(commandPoint);
    const CubeCell* pc = UsableCell(pointCell);
    // The ordered point is kept only if it lies in the team's target cell and in the officer's own
    // cell or one linked to it. Otherwise he holds where he stands.
    if (pointCell != TeamTargetCell(newTeam) || (pointCell != cell && (!pc || !pc->LinksToCell(cell)))) p = position;
    HoldAndCover(p, now, newTeam);
    mover.SetSide(0);
}

void AIOfficer::ChooseClearStandPoint(const PathPoint& clearing, uint8_t limit, int8_t& side) {
    // Staying put is the answer when the search finds nothing or each place is taken.
    holdPoint = position;
    side = 0;
    const bool right = (clearSideMask & 3) != 0, left = (clearSideMask & 12) != 0;
    int32_t maxDistance = gAITuning.CoverDistance;
    if (limit) {
        GridPoint from = position;
        // On a second try the new place must bring him nearer: from 100 units away the search is
        // limited to 88.
        maxDistance = TruncatedRoot(UpdateDistanceSqPlain(from, clearing.point)) - 12;
    }
    AI_Entity* manager = TheAIManager();
    PathPointArray occupied(manager ? 20 : 0);
    if (manager) manager->CollectOccupiedPoints(occupied, this);
    // Only the first place left free counts, so the places are not kept sorted.
    RankedByArrival list(20);
    if (gCubeCellMap &&
        FindApproachPositions(*gCubeCellMap, position, clearing.point, list, left, right, &occupied, maxDistance)) {
        // Places close to other officers are marked as visited first, so that FirstUnvisited skips
        // them.
        MarkPointsNearOtherOfficers(index, list);
        if (const PathPoint* first = list.FirstUnvisited()) holdPoint = first->point;
    }
    side = static_cast<int8_t>(GetSideOfLine(holdPoint, position, clearing.point));
}

void AIOfficer::ChooseClearLookPoint(const GridPoint& a, const GridPoint& b, const GridPoint& c, GridPoint& out) {
    int8_t d = kDirNone;
    // a is the officer, b his stand point, c the clearing point. With no walk between a and b
    // there is no direction to turn from, and he looks at c itself.
    DirStep::FromPoints(d, a, b);
    if (d == kDirNone) {
        out = c;
        return;
    }
    int8_t e = kDirNone;
    DirStep::FromPoints(e, a, c);
    // With c to one side of the walk, the look direction is turned two compass steps to the other
    // side, and the far point below is laid off from c that way.
    if (IsDirCCWOf(e, d, false)) {
        RotateDirCW(d, 2);
    } else if (IsDirCWOf(e, d, false)) {
        RotateDirCCW(d, 2);
    } else if (clearSideMask & 3) {
        RotateDirCW(d, 2);
    } else if (clearSideMask & 12) {
        RotateDirCCW(d, 2);
    } else {
        int8_t e2 = kDirNone;
        // c lies straight along the walk and no side was ordered, so it is judged from the stand
        // point instead. Here the turn goes toward the side c is on.
        DirStep::FromPoints(e2, b, c);
        if (IsDirCCWOf(e2, d, false))
            RotateDirCCW(d, 2);
        else if (IsDirCWOf(e2, d, false))
            RotateDirCW(d, 2);
    }
    out = c;
    out.Step(d, kLevelSame, kLookDistance);
}

void AIOfficer::RunPieRoom(const GridPoint& room, const GridPoint& door, uint8_t side, float now, uint8_t newTeam) {
    // Copied because the caller may hand in this officer's own command points, which the first
    // stage overwrites.
    const GridPoint r = room, d = door;
    AI_Entity* manager = TheAIManager();
    PathPointArray occupied(20);
    GridPoint stand;
    // Each call moves one stage on: the first sets up, the next two follow from the state left
    // behind. Any state other than stage 1 or 2, stage 3 included, starts over.
    if (commandState != CmdState::PieStage1 && commandState != CmdState::PieStage2) {
        SetCommandState(CmdState::PieStage1, newTeam);
        commandPoint = r;
        commandPoint.y += kPieRaise;
        roomPoint = r;
        commandDoorPoint = d;
        pieSide = side;
        if (manager) manager->CollectOccupiedPoints(occupied, this);
        stand = position;
        if (gCubeCellMap) FindCornerPosition(*gCubeCellMap, d, r, position, stand, &occupied);
        holdPoint = stand;
        int8_t dir = kDirNone;
        DirStep::FromPoints(dir, d, r);
        const int s = GetSideOfLine(stand, r, d);
        const bool onFirstSide = s == 1 || s == 2;
        mover.SetSide(onFirstSide ? 2 : 1);
        // Sides 1 and 2 always turn the aim clockwise, 254 and 255, which are -2 and -1 in a byte,
        // always counterclockwise. Any other value goes by the side of the door line the stand
        // point is on.
        if (pieSide == 1 || pieSide == 2 || (pieSide < 254 && !onFirstSide))
            RotateDirCW(dir, 2);
        else
            RotateDirCCW(dir, 2);
        // The aim slides sideways as long as it can be seen from the stand point, and so ends at
        // the first spot hidden by the door frame or after the last step.
        for (int steps = 0; steps < kPieAimSteps && IsGridLineClear(holdPoint, commandPoint, false, true); ++steps)
            commandPoint.Step(dir, kLevelSame, kPieAimStep);
    } else if (commandState == CmdState::PieStage1) {
        SetCommandState(CmdState::PieStage2, newTeam);
        if (roomPoint.IsSet()) holdDistance = static_cast<int32_t>(UpdateDistanceSqPlain(roomPoint, holdPoint));
        // The second stand is on the line from the room point to the door, as far from the room
        // point as the first stand was. holdPoint is not changed, so stage 3 still works from the
        // first stand.
        GridPoint::PointToward(roomPoint, commandDoorPoint, TruncatedRoot(static_cast<uint32_t>(holdDistance)),
                               stand);
        stand.y = commandDoorPoint.y;
    } else {
        if (manager) manager->CollectOccupiedPoints(occupied, this);
        SetCommandState(CmdState::PieStage3, newTeam);
        stand = holdPoint;
        if (gCubeCellMap) FindFlankPoint(*gCubeCellMap, holdPoint, commandDoorPoint, stand, &occupied, true);
        holdPoint = stand;
    }
    const PathPointArray none(0);
    GridPoint unset;
    const GridPoint aim = commandPoint;
    if (!gCubeCellMap || !gCubeCellMap->ResolveDestination(position, stand) ||
        !MoveTo(stand, now, aim, aim, unset, 0, 0, none))
        SetCommandState(CmdState::InPosition, newTeam);
}

void AIOfficer::Challenge(AICharacter* target, float now) {
    if (!target || !target->character) return;
    GridPoint from = target->position;
    if (UpdateDistanceSqPlain(from, position) > Sq(gAITuning.CoverDistance)) return;
    // Counts this call too and stops at 5. The level is then 1 for the first call, 2 for the
    // second and third, 3 from the fourth on, and one in three of those is eased back to 2.
    const int32_t count = target->disturbanceCount + 1 < 5 ? target->disturbanceCount + 1 : 5;
    int32_t level = count / 2 + 1;
    if (level == 3 && GameRand() % 3 == 0) level = 2;
    const uint8_t type = target->character->mCharType.value;
    const char* word = type == 3 ? "SUS" : type == 4 ? "HOST" : "CIVI";
    char key[24];
    std::snprintf(key, sizeof key, "%s_COMPLY_%d", word, static_cast<int>(level));
    AI_Entity* manager = TheAIManager();
    // Done before anything is said, so the side counts as compromised even if the officer cannot
    // speak now.
    if (target->kind == kBrainSuspect && manager) manager->MarkSideCompromised(Side());
    if (level == 3 && target->HasSuspectLink()) {
        if (!Say(now, "HOST_RELEASE", 1, "ALL", nullptr, 2) || !manager) return;
        EntityMessage message;
        EntityMessage::Create(message, manager, manager);
        // The message carries its own serial as argument, and the one chosen to answer waits for
        // that same serial, so the two find each other when the message comes due 1.5 seconds
        // later.
        message.argument = message.serial;
        AICharacter* answering = GameRand() % 2 == 0 ? target : target->GetSuspectLink();
        if (!answering) answering = target;
        answering->speechTimer.BeginWait(now, message.serial);
        PostEntityMessage(message, 1004, 1.5f);
        return;
    }
    const bool armed = target->character->Inventory().GetCurrentGun() != nullptr;
    // If the call cannot be spoken, nobody is disturbed and nothing is noted, so the target does
    // not react to words that were never said.
    if (!Say(now, key, 1, armed ? "ARMED" : "UNARMED", nullptr, 2)) return;
    if (manager) manager->DisturbByOfficer(*this, false);
    target->NoteDisturbance(now, static_cast<uint8_t>(index));
    GridPoint here = position;
    const uint32_t distance = UpdateDistanceSqPlain(here, target->position);
    position.distSq = distance;
    target->OnYelledAt(distance, now);
}
