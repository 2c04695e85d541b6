// The command-state workers that place an officer: into its place in a stack,
// onto a spot from which it covers a point, and behind the side's leader.
#include <cstdlib>

#include "ai/core/AICharacter.h"
#include "ai/core/AIQueries.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/RoomView.h"
#include "game/entity/EntityLookup.h"

namespace {

// Below 8 units from its place an officer is in it.
constexpr uint32_t kArrivedSq = kGrid12 * kGrid12;
// How long the weapon light stays on after a dark point was covered.
constexpr float kLightHold = 5.0f;

// Copies the coordinates alone, so the distance stored in the target point keeps its old value.
void CopyCoords(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

bool StandsFree(const AICharacter& c) {
    if (!c.IsPresent()) return false;
    const int32_t k = c.Condition();
    return k == kCharStanding || k == kCharComplying;
}

void SetTeamMemberPlace(uint8_t team, const GridPoint& place, const AICharacter* officer) {
    if (AITeam* t = FindAITeam(team)) t->SetMemberPlaceOf(place, officer);
}

// The point lies in a room that is dark or asks for the light.
bool IsDarkPoint(const GridPoint& p) {
    // An unset point, a missing map or a point outside all cells counts as not dark, so no light
    // is asked for.
    if (!p.IsSet() || !gCubeCellMap) return false;
    GVector w;
    GridToWorld(p, w);
    const uint16_t c = gCubeCellMap->FindCellForPoint(w.x, w.y, w.z);
    if (c == kNoCell) return false;
    if (NavRoom* room = gCubeCellMap->GetCubeCell(c).Primary(); room && room->LightLevel() == 1) return true;
    const RoomView* view = AsRoomView(FindCellEntityAt(w));
    return view && (view->GetLightLevel() == 1 || view->UsesFlashlight());
}

} // namespace

// Returns true when the officer is in place, already on his way or newly sent off, and false when
// no move could be started. The stored distance in the caller's place is updated on the way.
bool AIOfficer::MoveToStackPoint(GridPoint& place, float now, uint8_t newTeam, const GridPoint& face,
                                 const GridPoint& via2, uint8_t crouch, uint8_t hurry, const PathPointArray& avoid) {
    SetCommandState(CmdState::MovingToPosition, newTeam);
    CopyCoords(holdPoint, place);
    // Taken as a copy so that it stays the same even if face refers to one of the officer's own
    // points written here.
    const GridPoint look = face;
    CopyCoords(commandPoint, look);
    SetTargetPoint(look);
    if (position.IsSet()) UpdateDistanceSqPlain(place, position);
    if (place.distSq < kArrivedSq) {
        SetCommandState(CmdState::InPosition, newTeam);
        // The team hears of a ready place only on real arrival; the failed move at the end also
        // sets InPosition but reports nothing.
        if (AITeam* t = FindAITeam(newTeam)) t->ReportStackReady();
        return true;
    }
    // Already on the way there: keep the plan.
    const GridPoint& end = mover.path.goal;
    // The sideways coordinates must match exactly, while the height may differ by up to 17, so a
    // small step in the floor does not cause a new path.
    if (end.IsSet() && end.x == place.x && end.z == place.z && std::abs(end.y - place.y) < 18) return true;
    const GridPoint to = place, second = via2;
    if (MoveTo(to, now, look, look, second, crouch, hurry, avoid)) return true;
    SetCommandState(CmdState::InPosition, newTeam);
    return false;
}

// Stores the point and sets the state; the search for a spot is done by RunPrepareCover.
void AIOfficer::MoveToCover(uint8_t newTeam, const GridPoint& point) {
    const GridPoint p = point;
    CopyCoords(commandPoint, p);
    SetTargetPoint(p);
    SetCommandState(CmdState::PrepareCover, newTeam);
}

// Gathers cover spots around the point, leaves out those taken by others, rates them against the
// leader's position if that is known, and walks to the first unvisited one. Returns false for an
// unset point or when no spot is left.
bool AIOfficer::RunPrepareCover(float now, uint8_t newTeam, const GridPoint& point, int32_t distance, uint8_t hidden) {
    if (!point.IsSet()) return false;
    const GridPoint p = point;
    CopyCoords(commandPoint, p);
    mover.SetSide(0);
    PathPointArray occupied(20);
    if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, this);
    PathPointArray candidates(20);
    if (gCubeCellMap) {
        FindCoverPositions(*gCubeCellMap, position, p, distance, gAITuning.CoverDistance, true, hidden != 0, candidates,
                           &occupied, 1, true);
        const GridPoint leader = AI_Entity::GetLeaderPosition(Side());
        if (leader.IsSet()) {
            GVector w;
            GridToWorld(leader, w);
            const uint16_t c = gCubeCellMap->FindCellForPoint(w.x, w.y, w.z);
            if (c != kNoCell)
                RateCoverPositions(gCubeCellMap->GetCubeCell(c), position, leader, p, gAITuning.CoverDistance,
                                   gAITuning.CoverDistance, true, false, candidates, &occupied);
        }
    }
    const int i = candidates.FirstUnvisited();
    PathPointArray none(20);
    // Without a spot, or without a map, the officer covers the point from where he stands. The
    // move to his own position carries the point to look at, and the state skips MoveToCover and
    // goes straight to Covering.
    if (i < 0) {
        const GridPoint here = position;
        MoveTo(here, now, p, p, p, mover.crouch, mover.hurry, none);
        SetCommandState(CmdState::Covering, newTeam);
        if (character) character->PostAimEvent(1, 1.0f);
        SetTeamMemberPlace(newTeam, mover.path.goal, this);
        return false;
    }
    const PathPoint spot = candidates.At(i);
    // A score below the Threat setting makes him crouch on the way to the spot.
    const uint8_t crouch = spot.score < gAITuning.Threat ? 1 : 0;
    CopyCoords(holdPoint, spot.point);
    MoveTo(spot.point, now, p, p, p, crouch, mover.hurry, none);
    SetCommandState(CmdState::MoveToCover, newTeam);
    if (character) character->PostAimEvent(1, 1.0f);
    // Must follow MoveTo, because the place handed to the team is the goal of the path that call
    // has set.
    SetTeamMemberPlace(newTeam, mover.path.goal, this);
    return true;
}

// Looks for a better spot only while no path is ready, so a walk under way is left to finish. A
// target that stands free comes first; otherwise the stored target point is used.
void AIOfficer::RunCovering(float now) {
    AICharacter* target = GetActionTarget();
    const bool moving = mover.HasReadyPath();
    // Aim at the target itself (or the point) when the line is clear; else an engage spot worth the walk.
    auto engage = [&](const GridPoint& toward, AICharacter* who) {
        PathPointArray occupied(20);
        if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(occupied, this);
        if (!gCubeCellMap) return;
        EngageResult spot;
        const uint8_t camp = character && character->mAIFriendly.value == 1 ? 1 : 0;
        FindEngagePosition(*gCubeCellMap, position, toward, character, who ? who->character : nullptr, false, spot,
                           gAITuning.CoverDistance, 2 * gAITuning.CharacterProximity, EngageModes{}, &occupied, false,
                           camp, false);
        if (!spot.point.IsSet()) return;
        GridPoint e = spot.point;
        const int64_t clearance = gAITuning.CharacterClearance;
        // A spot closer than the character clearance is not worth a walk, so he stays: with a
        // clearance of 40 that is any squared distance below 1600.
        if (UpdateDistanceSq(e, position) < clearance * clearance) return;
        PathPointArray none(20);
        const GridPoint look = toward;
        MoveTo(e, now, look, GridPoint{}, GridPoint{}, spot.lowThreat, mover.hurry, none);
        EnterCommandState(CmdState::MoveToCover);
        // Sets the side that goes with the chosen spot; RunPrepareCover puts it back to 0 before
        // its own search.
        mover.SetSide(static_cast<int8_t>(spot.kind));
        SetTeamMemberPlace(team, mover.path.goal, this);
    };
    const GridPoint* aimed = GetTargetPoint();
    if (target && StandsFree(*target) && !moving) {
        GridPoint aim;
        if (!CheckLineOfFire(*target, aim, LineModes{true, false, false, false})) engage(target->position, target);
    } else if (!moving && aimed && aimed->IsSet()) {
        const GridPoint p = *aimed;
        if (!CheckLineOfFireToPoint(p, LineModes{true, false, false, true})) engage(p, nullptr);
    }
    const AI_Entity* manager = TheAIManager();
    const bool dynamic = manager && manager->sideDynamic[Side()];
    // In a team game the light stays off while the side is still stealthy. Each pass renews the
    // time, so the light lasts five seconds beyond the last pass that found the point dark.
    if (IsDarkPoint(commandPoint) && (!IsTeamGameType() || dynamic)) {
        lightOn = 1;
        lightUntil = now + kLightHold;
    }
    if (character) character->PostAimEvent(1, 1.0f);
}

// Records where to follow and which way to face. Both points are copied before the state changes,
// in case they refer to the officer's own fields.
void AIOfficer::FollowTo(const GridPoint& follow, const GridPoint& face, uint8_t newTeam) {
    const GridPoint a = follow, b = face;
    SetCommandState(CmdState::FollowTo, newTeam);
    CopyCoords(followPoint, a);
    CopyCoords(followFacePoint, b);
}

void AIOfficer::RunFallIn(const GridPoint& follow, const GridPoint& face, float now, uint8_t newTeam, uint8_t hurry) {
    const GridPoint a = follow;
    GridPoint look = face;
    SetCommandState(CmdState::Following, newTeam);
    ResetItemAction();
    // With a suspect or civilian in view he looks at his target point instead of the direction
    // asked for, or at no set point if he has none.
    if (vision.CountSeen(kBrainSuspect, true) > 0 || vision.CountSeen(kBrainCivilian, true) > 0) {
        const GridPoint* t = GetTargetPoint();
        look = t ? *t : GridPoint{};
    }
    PathPointArray none(20);
    MoveTo(a, now, look, look, GridPoint{}, 0, hurry, none);
}

void AIOfficer::RunFollowing() {
    AITeam* t = FindAITeam(team);
    if (t) {
        GridPoint end = mover.path.goal;
        // A path that ends outside the ring around the leader is still accepted if it brings him
        // nearer; otherwise the team is flagged to regroup.
        if (!IsInStandingRing(end, t->leaderGoal, t->leaderPoint, 1)) {
            bool closing = false;
            if (mover.HasReadyPath()) {
                GridPoint goal = t->leaderGoal;
                const int64_t m = TruncatedRoot(UpdateDistanceSqPlain(goal, position));
                // An officer 300 from the leader's goal gives 90000; a path ending 250 from it
                // gives 62500, so he is closing in and no regroup is asked for.
                closing = int64_t(UpdateDistanceSqPlain(goal, end)) <= m * m;
            }
            if (!closing) t->regroup = 1;
        }
    }
    int kind = 0;
    // One kind is picked in this order, so an officer in view hides a suspect, and a suspect hides
    // a civilian, however near they are.
    if (vision.CountSeen(kBrainOfficer, true) > 0)
        kind = kBrainOfficer;
    else if (vision.CountSeen(kBrainSuspect, true) > 0)
        kind = kBrainSuspect;
    else if (vision.CountSeen(kBrainCivilian, true) > 0)
        kind = kBrainCivilian;
    if (!kind) return;
    AICharacter* seen = vision.FindNearest(*this, position, kind);
    if (!seen || !seen->character || !StandsFree(*seen)) return;
    // The challenge and the attack are the encounter handling's; until it
    // exists the officer keeps the character covered.
    SetTargetPoint(seen->position);
}
