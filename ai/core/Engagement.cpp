// The tactical steps of an armed brain that its behaviours run each think:
// engage a target from a firing position, take cover and fight from it, seek
// cover from a point, watch a point, go to an entity to use it, run to a
// random door, and the small spatial tests under them. Each keeps its plan
// while its keep conditions hold, so the character is not re-routed each think.
#include <vector>

#include "ai/core/AICharacter.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CombatSupport.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavCube.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathPoint.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/characters/WorldItemView.h"
#include "game/data/Random.h"
#include "game/entity/EntityLookup.h"

using combat::CopyPoint;

namespace {

// Distances in this file are compared squared. A watched point that moves by up to 12 units keeps
// the plan, since 12 * 12 = 144 is still accepted.
constexpr int32_t kWatchKeepRange = 12;
constexpr int32_t kNervousHoldRange = 12;
// TakeCoverAndFight treats a heard shot as close fire from 50 below this value, so a strength of
// 50 or more counts.
constexpr int16_t kDefaultShotNoise = 100;

// Self is passed so that the character's own place is not reported as taken. Without a manager the
// list stays as it was.
void CollectOccupied(PathPointArray& list, const AICharacter& self) {
    if (AI_Entity* m = TheAIManager()) m->CollectOccupiedPoints(list, &self);
}

// The places others hold and the cover candidates of a plan, kept by the thread: every think
// re-plans, and a plan runs to its end without starting another.
PathPointArray& OccupiedScratch() {
    static thread_local PathPointArray list(20);
    list.SetCount(0);
    return list;
}

PathPointArray& CandidateScratch() {
    static thread_local PathPointArray list(20);
    list.SetCount(0);
    return list;
}

LineModes FireModes() { return LineModes{false, true, false, false}; }

// The line of fire to the target (trying the lean positions) or to the point.
bool LineOfFire(AICombatant& b, AICharacter* target, const GridPoint& point) {
    // A target without a known position falls through to the point test, and with neither set the
    // answer is no clear line.
    if (target && target->position.IsSet()) {
        GridPoint aim;
        return b.CheckLineOfFire(*target, aim, FireModes());
    }
    return point.IsSet() && b.CheckLineOfFireToPoint(point, FireModes());
}

// The point of the waypoint route into another cell to watch, unset when none.
GridPoint RouteWatchPoint(const AICharacter& b, uint16_t toCell, const GridPoint& to) {
    GridPoint out;
    if (!gCubeCellMap || b.cell == kNoCell || toCell == kNoCell || toCell == b.cell) return out;
    // The route is scratch storage, so the watch point is copied into out rather than handed back
    // by reference.
    AIRoute& route = ScratchRoute();
    if (SearchNodePath(route, b.cell, toCell, b.position, to, b.kind == kBrainOfficer, false) == 1)
        route.route.GetCurrentPoint(out);
    return out;
}

// The fetch-a-gun step of an unarmed brain.
void FetchGun(AICombatant& b) {
    // Tries to select a weapon first, then lets a walk to a gun already under way finish, and
    // searches for the nearest gun last, so the search is not repeated during the walk.
    if (b.SelectWeapon(0)) return;
    if (b.itemActionState == AICombatant::kActionApproach && b.mover.HasPath()) return;
    GridPoint at;
    EntityHandle handle;
    if (b.FindNearestGun(b.position, at, handle, 0, 0)) b.ApproachTarget(at, handle);
}

} // namespace

// Runs once per think in two halves. The first aims or fires from where the character stands; the
// second decides whether to keep the current position or search for a new one. The aiming half
// runs even when the position is kept.
void AICombatant::EngageTarget(AICharacter* target, const GridPoint& point, float now, uint8_t fire,
                               uint8_t closeInFlag) {
    moveFlags[0] = 1;
    // Action states from kActionApproach up, such as walking to an item, take precedence over
    // fighting, so the plan they stored is not overwritten.
    if (itemActionState >= kActionApproach) return;
    if (!hasWeapon) {
        FetchGun(*this);
        return;
    }
    engagedThisTurn = 1;
    // A target that is gone or no longer free or complying is dropped, and the fight goes on
    // against the given point.
    const bool live = target && target->character && target->IsFreeOrComplying();
    if (live) {
        actionTarget = target;
        CopyPoint(actionPoint, target->position);
    } else {
        actionTarget = nullptr;
        CopyPoint(actionPoint, point);
    }
    if (closeInFlag && !fire && character) character->PostAimEvent(1, 1.0f);
    const bool clear = LineOfFire(*this, actionTarget, actionPoint);

    // With fire off, or with the line to a target blocked, the character just aims. A target in
    // clear view is told that he is aimed at. When there is a point but no target, fire is opened
    // without asking for a clear line.
    if (!fire || (actionTarget && !clear)) {
        SetTargetPoint(actionPoint);
        if (actionTarget && clear)
            actionTarget->OnAimedAt(static_cast<uint32_t>(PlainDistanceSq64(position, actionTarget->position)), now);
    } else if (actionTarget) {
        AttackTarget(actionTarget, actionPoint, now);
    } else {
        FireAtPoint(actionPoint, now);
    }
    CheckWeapon(0);

    // Keeps the position while the mode is unchanged and the character is firing or still walking.
    // Closing in asks for more: a character who has arrived must be within four times
    // CharacterProximity of the point, so with a proximity of 10 he replans beyond 40 units.
    if (itemActionState == kActionEngage && closeIn == closeInFlag && (fire || mover.HasPath()) && enemyPoint.IsSet()) {
        if (!closeInFlag || mover.HasPath() ||
            PlainDistanceSq64(position, point) <= Squared64(4 * gAITuning.CharacterProximity))
            return;
    }

    // Stored for the keep test of the next think; a switch between closing in and holding off
    // forces a new search.
    closeIn = closeInFlag;
    itemActionState = kActionEngage;
    // The aiming half may have put the target's position here; the search and the move work from
    // the point the caller gave.
    CopyPoint(actionPoint, point);
    CopyPoint(enemyPoint, point);
    PathPointArray& occupied = OccupiedScratch();
    CollectOccupied(occupied, *this);
    const int32_t proximity = gAITuning.CharacterProximity;
    // Closing in searches a small circle of four times the proximity, while holding off searches
    // out to CoverDistance.
    const int32_t radius = closeInFlag ? 4 * proximity : gAITuning.CoverDistance;
    EngageResult result;
    bool found = false;
    if (gCubeCellMap) {
        EngageModes modes;
        modes.m2 = clear;
        Char* targetChar = actionTarget ? actionTarget->character : nullptr;
        const bool targetCrouch = actionTarget && actionTarget->mover.crouch;
        const uint8_t side = character && character->mAIFriendly.value == 1 ? 1 : 0;
        found = FindEngagePosition(*gCubeCellMap, position, actionPoint, character, targetChar, targetCrouch, result,
                                   radius, 2 * proximity, modes, &occupied, closeInFlag == 0, side, false);
    }
    GridPoint goal;
    if (found) {
        goal = result.point;
    } else {
        // No firing position was found, so a lean left from an earlier plan is cleared. Closing in
        // then accepts a plain standing point near the target.
        mover.leanSide = 0;
        if (closeInFlag && gCubeCellMap)
            gCubeCellMap->FindStandPoint(position, point, goal, 4 * proximity, false, false, false, GridPoint{});
    }
    // With nothing found at all, the move goes to the character's own position, which keeps him in
    // place while facing the action point.
    if (!goal.IsSet()) goal = position;
    MoveTo(goal, now, actionPoint, GridPoint{}, GridPoint{}, mover.crouch, 1, occupied);
}

// Plans or keeps a place in cover, then fights from it. The return value comes from the attack or
// shot, so false does not mean that no cover was taken.
bool AICombatant::TakeCoverAndFight(const GridPoint& point, float now, AICharacter* target, uint8_t keepDistance,
                                    uint8_t fire) {
    if (itemActionState >= kActionApproach) return false;
    if (!IsWeaponReady()) {
        FetchGun(*this);
        return false;
    }
    engagedThisTurn = 1;
    // Clearing the state here makes the next call with a valid point plan afresh, because the keep
    // test requires kActionCoverFight.
    if (!point.IsSet()) {
        itemActionState = kActionNone;
        return false;
    }
    CopyPoint(actionPoint, point);
    actionTarget = target;
    bool clear = LineOfFire(*this, target, point);
    // The target's own cell is preferred; the cell under the point is the fallback when there is
    // no target or his cell is unknown.
    const uint16_t targetCell = target && target->cell != kNoCell ? target->cell : combat::CellAt(point);
    if (targetCell != kNoCell && targetCell != cell && !clear && !fire) {
        // Out of sight in another room: watch the way in.
        const GridPoint way = RouteWatchPoint(*this, targetCell, point);
        if (way.IsSet()) {
            CopyPoint(actionPoint, way);
            actionTarget = nullptr;
        }
    }

    const int32_t clearance = gAITuning.CharacterClearance;
    // The plan holds while the point has shifted by no more than CharacterClearance and the
    // character is either on his way or has a clear line. With a clearance of 20, a shift of 15
    // (225 against 400) keeps it and one of 25 (625) replans. A keepDistance call plans again each
    // time.
    const bool keep = !keepDistance && itemActionState == kActionCoverFight && enemyPoint.IsSet() &&
                      PlainDistanceSq64(enemyPoint, point) <= Squared64(clearance) && (mover.HasPath() || clear);
    if (keep) {
        if (mover.leanSide == 0 && !mover.crouch) {
            // Peek: a short step to either side of the line to the point.
            int8_t dir = kDirNone;
            DirStep::FromPoints(dir, position, actionPoint);
            if (dir != kDirNone) {
                GridPoint left = position, right = position;
                left.StepLevel(RotatedDirCCW(dir, 2), gAITuning.MinMoveDistance + 2);
                right.StepLevel(RotatedDirCW(dir, 2), gAITuning.MinMoveDistance + 2);
                // The right side is tried when the left has no route or no line of fire. If both
                // fail he stays where he is.
                if (!MoveToFiringSpot(left, now)) MoveToFiringSpot(right, now);
            }
        }
    } else {
        PathPointArray& occupied = OccupiedScratch();
        CollectOccupied(occupied, *this);
        CopyPoint(enemyPoint, point);
        int32_t radius = gAITuning.CoverDistance;
        // With a target, the search reaches as far as the target stands: offsets of 30 and 40
        // square to 2500, giving a radius of 50.
        if (target && target->position.IsSet())
            radius = static_cast<int32_t>(TruncatedRoot64(PlainDistanceSq64(position, target->position)));
        PathPointArray& list = CandidateScratch();
        if (gCubeCellMap)
            FindCoverPositions(*gCubeCellMap, position, actionPoint, radius, radius, false, false, list, &occupied,
                               kind == kBrainOfficer ? 1 : 0, false);
        if (list.Count() > 0) {
            int pick = 0;
            // The first candidate is normally taken. Keeping distance skips those closer than
            // CharacterClearance so that he really changes place, and settles for the last one
            // when all are too close.
            if (keepDistance) {
                pick = list.Count() - 1;
                for (int i = 0; i < list.Count(); ++i)
                    if (PlainDistanceSq64(position, list.At(i).point) >= Squared64(clearance)) {
                        pick = i;
                        break;
                    }
            }
            const PathPoint& c = list.At(pick);
            // Under fire means a loud enough shot heard within the last StressDelay, or the
            // character shooting himself.
            const bool underFire = (gunfireHeard && soundStrength >= kDefaultShotNoise - 50 &&
                                    now < soundTime + gAITuning.StressDelay) ||
                                   IsFiring();
            // Crouching is for partial cover: a score above zero but below Threat, and then just
            // while under fire.
            const uint8_t crouch = c.score > 0 && c.score < gAITuning.Threat && underFire ? 1 : 0;
            MoveTo(c.point, now, actionPoint, GridPoint{}, GridPoint{}, crouch, 1, occupied);
        }
    }
    // Set even when no cover was found, so the next think can keep the spot if the line is clear.
    itemActionState = kActionCoverFight;

    if (fire && !actionTarget) return FireAtPoint(actionPoint, now);
    if (fire && actionTarget) {
        // A nervous character on its way to cover holds its fire.
        const bool nervous = aggression.Get() <= 50 + GameRand() % 30 && experience.Get() < 66;
        // The hold ends within 12 units of the path's goal, and without a goal there is nothing to
        // hold for.
        const bool farFromEnd =
            mover.path.goal.IsSet() && PlainDistanceSq64(position, mover.path.goal) >= Squared64(kNervousHoldRange);
        if (!(nervous && farFromEnd)) return AttackTarget(actionTarget, actionPoint, now);
    }
    // Reached when he may not fire or holds his fire, so he at least keeps aiming at the point.
    SetTargetPoint(actionPoint);
    return false;
}

// Defensive counterpart of TakeCoverAndFight: no shots are fired. It returns true while the
// character is covered, on his way or keeping a plan, and false when it is blocked, has no threat
// point, or finds neither cover nor a place to go.
bool AICombatant::SeekCover(const GridPoint& threat, float now, uint8_t force) {
    if (itemActionState >= kActionApproach || !threat.IsSet()) return false;
    engagedThisTurn = 1;
    const int32_t clearance = gAITuning.CharacterClearance;
    // A threat that moved by no more than CharacterClearance keeps the plan, unless force asks for
    // a new place.
    const bool keep = !force && enemyPoint.IsSet() && PlainDistanceSq64(enemyPoint, threat) <= Squared64(clearance);
    if (!keep) {
        itemActionState = kActionTakeCover;
        CopyPoint(actionPoint, threat);
        CopyPoint(enemyPoint, threat);
        actionTarget = nullptr;
        const bool sees = CanSeePoint(threat, LineModes{});
        const uint16_t threatCell = combat::CellAt(threat);
        if (threatCell != kNoCell && threatCell != cell) {
            const GridPoint way = RouteWatchPoint(*this, threatCell, threat);
            if (way.IsSet()) CopyPoint(actionPoint, way);
        }
        // Already covered from the way in and out of the threat's sight, so no move is made.
        // IsCoveredFrom also sets the crouch that this cover needs.
        if (!force && IsCoveredFrom(actionPoint) && !sees) return true;

        PathPointArray occupied(20);
        CollectOccupied(occupied, *this);
        PathPointArray list(20);
        const int32_t range = gAITuning.MaxViewRange;
        if (gCubeCellMap)
            FindCoverPositions(*gCubeCellMap, position, actionPoint, range, range, false, true, list, &occupied,
                               kind == kBrainOfficer ? 1 : 0, true);
        GridPoint goal = position;
        uint8_t crouch = 0;
        if (list.Count() > 0) {
            int pick = 0;
            bool exhausted = false;
            // A forced search wants a real change of place, so it looks for the first candidate at
            // least CharacterClearance away. If none qualifies, the last one is taken and the
            // character does not crouch there.
            if (force) {
                pick = -1;
                for (int i = 0; i < list.Count(); ++i)
                    if (PlainDistanceSq64(position, list.At(i).point) >= Squared64(clearance)) {
                        pick = i;
                        break;
                    }
                if (pick < 0) {
                    pick = list.Count() - 1;
                    exhausted = true;
                }
            }
            CopyPoint(goal, list.At(pick).point);
            crouch = !exhausted && list.At(pick).score < gAITuning.Threat ? 1 : 0;
        }
        // The goal is practically where he stands and gives no cover from the threat itself, so
        // the caller is told that seeking cover failed.
        if (PlainDistanceSq64(position, goal) < Squared64(clearance) && !IsCoveredFrom(threat)) return false;
        MoveTo(goal, now, actionPoint, actionPoint, actionPoint, crouch, 1, occupied);
    }
    // While walking, the facing was already given to MoveTo; the aim is set here once there is no
    // path left.
    if (!mover.HasPath()) SetTargetPoint(actionPoint);
    return true;
}

bool AICombatant::WatchPoint(const GridPoint& point, float now, uint8_t aim) {
    (void)now;
    if (itemActionState >= kActionApproach) return false;
    engagedThisTurn = 1;
    // Posted before the point is checked, so the aim stance follows the request even when there is
    // nothing to watch. A player-controlled character gets the aim in either case.
    if (character) character->PostAimEvent(aim || character->mIsClientControlled.value ? 1 : 0, 1.0f);
    if (!point.IsSet()) return false;
    actionTarget = nullptr;
    const bool keep = itemActionState == kActionWatch && enemyPoint.IsSet() &&
                      PlainDistanceSq64(enemyPoint, point) <= Squared64(kWatchKeepRange);
    if (!keep) {
        itemActionState = kActionWatch;
        CopyPoint(actionPoint, point);
        CopyPoint(enemyPoint, point);
        const uint16_t pointCell = combat::CellAt(point);
        // When the point lies in another cell and cannot be fired at from here, the character
        // watches the route toward it. enemyPoint keeps the real point, so the keep test still
        // compares like with like.
        if (pointCell != kNoCell && pointCell != cell && !CheckLineOfFireToPoint(point, FireModes())) {
            const GridPoint way = RouteWatchPoint(*this, pointCell, point);
            if (way.IsSet()) CopyPoint(actionPoint, way);
        }
    }
    if (!mover.HasPath()) SetTargetPoint(actionPoint);
    return true;
}

// Starts or continues a walk to an item. While it lasts, the state it sets makes the engage, cover
// and watch steps return early.
void AICombatant::ApproachTarget(const GridPoint& point, const EntityHandle& handle) {
    const int64_t reach = Squared64(gAITuning.MaxReachDistance);
    if (itemActionState == kActionApproach && actionPoint.IsSet()) {
        // A new point out of reach of the planned one waits until the present walk has ended. For
        // one within reach, the plan stays while he is walking or has arrived; if the walk stopped
        // short, a new one is started.
        if (PathDistanceSq64(point, actionPoint) > reach) {
            if (mover.HasPath()) return;
        } else if (PathDistanceSq64(position, actionPoint) <= reach || mover.HasPath()) {
            return;
        }
    }
    itemActionState = kActionApproach;
    CopyPoint(actionPoint, point);
    // Kind, handle and point are stored together before the move, so the item to be used is known
    // when he arrives.
    itemUse.kind = ItemKind::Approaching;
    itemUse.target.CopyFrom(handle);
    CopyPoint(itemUse.point, point);
    PathPointArray avoid(20);
    MoveTo(point, combat::Now(), point, GridPoint{}, GridPoint{}, 0, 1, avoid);
}

bool AICombatant::MoveToFiringSpot(const GridPoint& candidate, float now) {
    if (!gCubeCellMap || !candidate.IsSet()) return false;
    // A copy is resolved, so this tests that the place can be reached while the line test and the
    // move use the candidate as given.
    GridPoint to = candidate;
    if (!gCubeCellMap->ResolveDestination(position, to)) return false;
    int8_t offset = 0;
    bool open = false;
    const uint16_t at = combat::CellAt(candidate);
    // With a target the line is traced to his body, otherwise to the action point. Both may
    // succeed through a lean, reported in offset.
    if (actionTarget && actionTarget->character) {
        LineEnd from{candidate, at, character, mover.crouch != 0};
        LineEnd toEnd = actionTarget->BodyEnd();
        GridPoint aim;
        open = TraceToCharacterLean(from, toEnd, aim, FireModes(), nullptr, offset);
    } else {
        open = CheckLineOfFireAtLean(candidate, at, character, mover.crouch != 0, actionPoint, FireModes(), nullptr,
                                     offset);
    }
    if (!open) return false;
    // The lean is set once a line is known to be open, so a rejected candidate leaves the mover as
    // it was.
    mover.SetSide(offset);
    PathPointArray avoid(20);
    return MoveTo(candidate, now, actionPoint, GridPoint{}, GridPoint{}, mover.crouch, 1, avoid);
}

// Looks up the cover of the cube he stands in toward the two directions that lie between him and
// the point. It also has a side effect: on success the mover crouches for low cover and stands for
// high cover, while a failed test leaves the stance alone.
bool AICombatant::IsCoveredFrom(const GridPoint& point) {
    if (!gCubeCellMap || !position.IsSet() || !point.IsSet()) return false;
    uint16_t c = kNoCell;
    int32_t cube = -1;
    gCubeCellMap->LocatePoint(position, c, cube);
    if (c == kNoCell || cube < 0) return false;
    const CubeCell& cc = gCubeCellMap->GetCubeCell(c);
    // Checked before the cube number is used as an index into this cell's cubes.
    if (cube >= cc.cubeCount) return false;
    DirStep a, b;
    DirStep::Between(a, position, point, b);
    bool low = false;
    if (cc.cubes[cube].CornerCoverValue(a, b, low) < gAITuning.Threat) return false;
    mover.crouch = low ? 1 : 0;
    return true;
}

// Out is left unset on failure. Places held by others are passed both to the pick and to the move.
bool AICombatant::RunToRandomDoorPoint(GridPoint& out, float now, uint8_t hurry) {
    PathPointArray occupied(20);
    CollectOccupied(occupied, *this);
    out.Clear();
    if (gCubeCellMap) out = gCubeCellMap->PickRandomDoorPoint(occupied);
    if (!out.IsSet()) return false;
    MoveTo(out, now, GridPoint{}, GridPoint{}, GridPoint{}, 0, hurry, occupied);
    return true;
}

// Traces a straight line from the character to the point, ignoring himself. A door hit first is
// written to outDoor whatever its state, so the return value must be checked before treating it as
// closed.
bool AICharacter::FindClosedDoorToward(EntityHandle& outDoor, const GridPoint& point) {
    if (!character || !point.IsSet()) return false;
    GVector to;
    GridToWorld(point, to);
    const NavTraceResult hit = TheNavWorld().TraceIgnoring(character->GetPos(), to, character, kLineTraceCharacters);
    if (!hit.hitEntity || !hit.hitEntity->IsKindOf("Door")) return false;
    outDoor.SetFromEntity(hit.hitEntity);
    const DoorView* door = AsDoorView(hit.hitEntity);
    // A door entity without a door view gets state 0, which gives false.
    const uint8_t state = door ? door->GetDoorState() : 0;
    return state == 1 || state == 5 || state == 6;
}

// Returns the first visible gun inside the range in actor order, which need not be the nearest.
// The range is exclusive: with 100, a gun at exactly 100 units is skipped. Both outputs are
// cleared first, so they stay empty on failure.
bool FindGunNear(const GridPoint& point, int32_t range, GridPoint& outPoint, EntityHandle& outHandle) {
    outPoint.Clear();
    outHandle.Clear();
    if (!point.IsSet()) return false;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextActorOfClassId(kWorldGunClassId)) {
        if (!e->IsCharVisible()) continue;
        GridPoint g;
        WorldToGrid(e->GetPos(), g);
        if (!g.IsSet() || PlainDistanceSq64(point, g) >= Squared64(range)) continue;
        CopyPoint(outPoint, g);
        outHandle.SetFromEntity(e);
        return true;
    }
    return false;
}

// Locates each visible gun's cell from its world position and stops at the first match. Without a
// map or a valid cell the answer is false.
bool IsGunInCell(uint16_t cell) {
    if (!gCubeCellMap || cell == kNoCell) return false;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextActorOfClassId(kWorldGunClassId)) {
        if (!e->IsCharVisible()) continue;
        const GVector p = e->GetPos();
        if (gCubeCellMap->FindCellForPoint(p.x, p.y, p.z) == cell) return true;
    }
    return false;
}
