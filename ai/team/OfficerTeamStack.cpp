// Stacking at a door: where the team stands on either side of it, the place
// of each member beside it, the order in which they would go in, and the one
// report once all stand in place.
#include <cstdint>
#include <utility>

#include "ai/core/AI_Entity.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/NodeList.h"
#include "ai/nav/PathPoint.h"
#include "ai/team/OfficerTeam.h"
#include "ai/team/TeamSupport.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/RoomView.h"
#include "game/entity/EntityLookup.h"
#include "game/level/Door.h"

using namespace teamai;

namespace {

// Given to players found near enough, and to AI members who are offered no further move.
constexpr int32_t kStateInPosition = 5;
constexpr int32_t kDoorKeepsPortals = 0x10;
// How long PlaceAtDoor may take a repeated order as already fulfilled.
constexpr float kReplanSeconds = 2.0f;
// Until the manager's clock reaches this, a completed stack settles without a report.
constexpr float kQuietStartSeconds = 2.0f;
// How far, in grid units, PlanEntry pushes each of the two door points away from the other.
constexpr int32_t kPushApart = 6;

// Squares in 64 bits, so doubled tuning distances cannot overflow.
uint64_t Sq(int64_t v) {
    return static_cast<uint64_t>(v * v);
}

// The command states that count as in place at a door.
bool InPlaceState(int32_t s) {
    switch (s) {
    case 3: case 5: case 7: case 8: case 12: case 15: case 16: case 17: return true;
    default: return false;
    }
}

// The closed door first hit between the points, or null.
NavDoor* DoorBetween(const GridPoint& a, const GridPoint& b) {
    GridPoint from = a;
    NavDoor* d = nullptr;
    return FindDoorOnLine(from, b, d, false) ? d : nullptr;
}

// Whole numbers throughout: a distance of 9 gives a point 4 along the line.
GridPoint HalfwayToward(const GridPoint& from, const GridPoint& to) {
    GridPoint a = from, out = from;
    GridPoint::PointToward(from, to, Root(UpdateDistanceSqPlain(a, to)) / 2, out);
    return out;
}

// The point a bit further than `to` seen from `from`.
GridPoint Beyond(const GridPoint& from, const GridPoint& to, int32_t extra) {
    GridPoint a = from, out = to;
    GridPoint::PointToward(from, to, Root(UpdateDistanceSq(a, to)) + extra, out);
    return out;
}

const GridPoint& MoveDestination(const AIOfficer& m) {
    return m.mover.orderTo;
}

} // namespace

// The action says the team is on its way until PlaceAtDoor reports that there is nothing left to
// do; then it changes to in position at once. announceReady is kept for ReportStackReady, which
// speaks only when it is 1.
void OfficerTeam::BeginStack(uint16_t cell, const GridPoint& at, float time, uint8_t announce) {
    SetTeamAction(kActMoveToPosition, time);
    searchSide = 0;
    bang = gas = 0;
    announceReady = announce;
    if (!PlaceAtDoor(cell, at, time)) SetTeamAction(kActInPosition, time);
}

// Goes to the door as BeginStack does, but ends in opening it. ReportStackReady stays silent for
// this action, so announceReady is not touched.
void OfficerTeam::BeginTryDoor(uint16_t cell, const GridPoint& at, float time) {
    SetTeamAction(kActMoveToOpen, time);
    searchSide = 0;
    bang = gas = 0;
    if (!PlaceAtDoor(cell, at, time)) SetTeamAction(kActOpen, time);
}

// Returns false when the order is already fulfilled and true when members were sent. A repeat
// counts as fulfilled only for a settled team, within two seconds of the last placing, for the
// same cell and a point within twice CharacterProximity. AllInPlace stands last because it does
// more than test: it also changes the state of players.
bool OfficerTeam::PlaceAtDoor(uint16_t cell, const GridPoint& at, float time) {
    const uint64_t twoP = Sq(2 * gAITuning.CharacterProximity);
    GridPoint order = at;
    if (settled && !(time > nextUpdateTime + kReplanSeconds) && targetPoint.IsSet() && cell == targetCell &&
        UpdateDistanceSq(order, targetPoint) <= twoP && AllInPlace())
        return false;
    nextUpdateTime = time;

    // The order is compared with the planned target, which PlanEntry may have shifted from the
    // point first given; the tolerance takes up small shifts. Without a new plan the old places
    // are kept and the members are merely sent to them again.
    bool replan = !targetPoint.IsSet() || !entryPoint.IsSet();
    if (!replan) replan = UpdateDistanceSqPlain(targetPoint, at) > twoP;
    if (replan) {
        for (int32_t s = 0; s < kTeamSeats; ++s)
            if (AIOfficer* m = Member(s); IsAvailable(m)) StopMember(*m, time);
        PlanEntry(cell, at);
        PlanStackPositions(entryPoint, targetPoint);
        settled = 0;
    }

    // Cleared first, so that a door from an earlier order does not linger when nothing shut lies
    // between the two points.
    targetEntity.Clear();
    if (entryPoint.IsSet() && targetPoint.IsSet())
        if (NavDoor* d = DoorBetween(entryPoint, targetPoint); d && d->Entity()) targetEntity.SetFromEntity(d->Entity());

    const PathPointArray none(0);
    const GridPoint unset;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m)) continue;
        m->commandDoorPoint = entryPoint;
        const GridPoint face = targetPoint;
        // A refused move means there is nowhere further to go, so the member counts as in position
        // right away and AllInPlace does not wait for him.
        if (!m->MoveToStackPoint(memberPlaces[s].place, time, static_cast<uint8_t>(Number()), face, unset, 0,
                                 Hurry(*this), none))
            m->SetCommandState(kStateInPosition, static_cast<uint8_t>(Number()));
    }
    RankMembers(entryPoint, time);
    return true;
}

// Finds the two points on either side of the way into the cell: entryPoint where the team gathers
// and targetPoint just inside. The order's own values are stored first, so an early return leaves
// the target as given and the entry not aligned.
void OfficerTeam::PlanEntry(uint16_t cell, const GridPoint& at) {
    GridPoint from = point;
    uint16_t fromCell = CellOf(from);
    targetCell = cell;
    entryCell = fromCell;
    targetPoint = at;
    entryAligned = 0;

    // From inside the room the way in is planned from where the leader stands.
    const GridPoint& leader = AI_Entity::GetLeaderPosition(SideIndex());
    if (fromCell == cell && leader.IsSet() && CellOf(leader) != kNoCell) {
        from = leader;
        fromCell = CellOf(leader);
    }
    if (fromCell == kNoCell || cell == kNoCell || !gCubeCellMap) return;
    // Team and leader are both inside the room already, so there is no way in to plan and the
    // team's own point serves as entry.
    if (fromCell == cell) {
        entryPoint = point;
        return;
    }

    AIRoute route;
    // The last step of the route is the one that crosses into the target cell; its two ends become
    // entry and target.
    if (SearchNodePath(route, fromCell, cell, from, targetPoint, Camp(*this) != 0, false) != 1) return;
    GridPoint previous, last;
    route.route.GetLastStep(previous, last);
    if (!previous.IsSet() || !last.IsSet()) return;
    entryPoint = previous;
    targetPoint = last;

    const uint16_t c = CellOf(entryPoint);
    if (c != kNoCell) {
        GridPoint passage;
        gCubeCellMap->GetCubeCell(c).FindPassageToward(entryPoint, cell, passage);
        if (passage.IsSet()) {
            // Both points are drawn halfway toward the passage from their own side, which brings
            // them nearer the opening before the push apart.
            entryPoint = HalfwayToward(entryPoint, passage);
            GridPoint back;
            gCubeCellMap->GetCubeCell(cell).FindPassageToward(targetPoint, c, back);
            if (back.IsSet()) targetPoint = HalfwayToward(targetPoint, back);
            entryAligned = 1;
        }
    }
    // The order matters, as the second push starts from the target already moved. With entry at 0
    // and target at 20 on a line, the target goes to 26 and then the entry to -6.
    targetPoint = Beyond(entryPoint, targetPoint, kPushApart);
    entryPoint = Beyond(targetPoint, entryPoint, kPushApart);

    // Without an entry cell the entry point stays put: cell 0 would be some unrelated room.
    if (c != kNoCell) gCubeCellMap->GetCubeCell(c).MoveToNearestUsable(entryPoint);
    // The push may have left the point in a wall or furniture, so it is brought back to a usable
    // place in its cell.
    gCubeCellMap->GetCubeCell(cell).MoveToNearestUsable(targetPoint);
    if (c != kNoCell) gCubeCellMap->GetCubeCell(c).MarkCleared(Camp(*this));
    entryCell = c;
}

// Gives each available member a place beside the door, seat by seat. Places near other teams are
// struck out first, then those near each place taken, so earlier seats choose from more.
void OfficerTeam::PlanStackPositions(const GridPoint& entry, const GridPoint& target) {
    PathPointArray candidates(20);
    if (gCubeCellMap) FindThreatCoverPositions(*gCubeCellMap, entry, target, candidates);
    MarkPointsNearOtherTeams(candidates);

    bool sideFilter = false;
    if (action != kActMove) {
        NavDoor* d = entry.IsSet() && target.IsSet() ? DoorBetween(entry, target) : nullptr;
        const auto* doorEntity = d ? dynamic_cast<const door*>(d->Entity()) : nullptr;
        // With no closed door in the way, or one with this flag, the team keeps to the side it
        // comes from. Otherwise both sides are open to it.
        sideFilter = !d || (doorEntity && (doorEntity->mFlags.value & kDoorKeepsPortals));
    }

    GridPoint approach;
    const uint16_t pointCell = CellOf(point), entryCellNow = CellOf(entry);
    if (pointCell != entryCellNow && pointCell != kNoCell && entryCellNow != kNoCell) {
        AIRoute route;
        // The first point of the route tells from which side the team arrives. If it is already in
        // the entry cell or no route is found, approach stays unset and each member's own position
        // is used instead.
        if (SearchNodePath(route, pointCell, entryCellNow, point, entry, Camp(*this) != 0, false) == 1 &&
            route.route.head)
            approach = route.route.head->point;
    }

    const int32_t apart = gAITuning.CharacterClearance - 4;
    PathPointArray mine(20), filtered(20);
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m)) continue;
        mine.SetCount(0);
        for (int k = 0; k < candidates.Count(); ++k) {
            const PathPoint& c = candidates.At(k);
            if (c.visited) continue;
            PathPoint p = c;
            GridPoint from = m->position;
            // Half the member's distance is added to the point's own rank, so the same points sort
            // differently for each member. Rank 10 at distance 40 becomes 30, while rank 20 at
            // distance 10 becomes 25.
            p.rank = c.rank + Root(UpdateDistanceSqPlain(from, c.point)) / 2;
            p.visited = 0;
            mine.InsertSorted(p);
        }
        PathPointArray* chosen = &mine;
        if (sideFilter) {
            // Filtered on a copy, so that the full list is still there if the filter leaves
            // nothing.
            filtered.CopyFrom(mine);
            filtered.MarkOtherSide(approach.IsSet() ? approach : m->position, entry, target);
            if (filtered.FirstUnvisited() >= 0) chosen = &filtered;
        }
        const int first = chosen->FirstUnvisited();
        if (first >= 0) {
            memberPlaces[s].place = chosen->At(first).point;
            memberPlaces[s].lean = static_cast<int8_t>(chosen->At(first).kind);
        } else {
            // With no candidate left, the member stays where he is.
            memberPlaces[s].place = m->position;
            memberPlaces[s].lean = 0;
        }
        // Marked in the shared list, from which the next seat builds its own; marking the member's
        // list would protect nobody.
        candidates.MarkVisitedWithin(memberPlaces[s].place, apart);
    }
}

// An officer on the move claims the surroundings of his destination, a standing one those of his
// position. Members of this team are passed over, since the planners keep them apart themselves.
void OfficerTeam::MarkPointsNearOtherTeams(PathPointArray& points) {
    AI_Entity* manager = TheAIManager();
    if (!manager) return;
    const int32_t apart = gAITuning.CharacterClearance - 3;
    for (int i = 0; i < manager->officerCount; ++i) {
        AIOfficer& o = manager->officers[i];
        if (!IsAvailable(&o) || o.GetTeam() == Number()) continue;
        const GridPoint& destination = MoveDestination(o);
        points.MarkVisitedWithin(destination.IsSet() ? destination : o.position, apart);
    }
}

// In team deathmatch one member in place is enough; in other games nobody may be missing. A team
// with no members at all therefore passes in the second case and fails in the first. As a side
// effect, players found in place are given the in-position state.
bool OfficerTeam::AllInPlace() {
    const bool any = IsTeamDeathmatchGame();
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!m) continue;
        // An AI member in place lets the walk go on whether or not it is available,
        // so the dearer availability test is left for the others.
        if (!any && m->IsAIDriven() && InPlaceState(m->commandState)) continue;
        if (!IsAvailable(m)) continue;
        if (m->IsAIDriven()) {
            const bool in = InPlaceState(m->commandState);
            if (in && any) return true;
            if (!in && !any) return false;
            continue;
        }
        // A player is in place near enough the entry, or inside the room.
        if (entryPoint.IsSet()) {
            GridPoint p = m->position;
            const bool far = UpdateDistanceSqPlain(p, entryPoint) > Sq(gAITuning.ThrowDistance);
            // All three must hold for a player to count as missing. Once he has the in-position
            // state he keeps counting, even if he walks off.
            if (far && m->commandState != kStateInPosition && CellOf(m->position) != targetCell) {
                if (!any) return false;
                continue;
            }
        }
        m->SetCommandState(kStateInPosition, static_cast<uint8_t>(Number()));
        if (any) return true;
    }
    return !any;
}

// Turns the members' scores into an entry order, rank 0 first. If the point has no cell, the ranks
// stay 0 and no order is worked out.
void OfficerTeam::RankMembers(const GridPoint& at, float) {
    const uint16_t cell = CellOf(at);
    for (MemberPlace& p : memberPlaces)
        p.rank = 0, p.lean = 0;
    if (cell == kNoCell || !gCubeCellMap) return;
    ScoreMembers(at, at);
    const int32_t usable = gCubeCellMap->GetCubeCell(cell).usableCubeCount;
    // Small rooms put members already clearing first. With 20 usable cubes the longer travel
    // breaks ties, with 50 the lower score does; with 100 the score leads and clearing breaks
    // ties.
    if (usable < 75)
        SortClearOrder(2, usable < 30 ? 1 : 0);
    else
        SortClearOrder(0, 2);
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        int k = 0;
        // clearOrder lists seats by rank and this finds the reverse: if it begins 2, 0, then seat
        // 2 gets rank 0 and seat 0 rank 1.
        while (k < kTeamSeats && clearOrder[k].slot != s)
            ++k;
        if (k == kTeamSeats) break;
        memberPlaces[s].rank = static_cast<uint8_t>(k);
    }
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s)) m->mover.SetSide(memberPlaces[s].lean);
}

// Refills clearOrder in seat order, so it must run before each sort. A lower score goes first;
// empty seats get a huge one to keep them behind.
void OfficerTeam::ScoreMembers(const GridPoint& target, const GridPoint& from) {
    const int32_t count = MemberCount();
    for (int32_t k = 0; k < kTeamSeats; ++k) {
        TeamClearEntry& e = clearOrder[k];
        e.slot = static_cast<int8_t>(k);
        e.clearing = 0;
        AIOfficer* m = Member(k);
        if (k >= count || !m) {
            e.score = 9999999, e.travel = 0;
            continue;
        }
        const int side = GetSideOfLine(m->position, from, target);
        e.score = Root(UpdateDistanceSq(m->position, target));
        if (side == -1 || side == -2) e.score -= gAITuning.CharacterProximity;
        const GridPoint& destination = MoveDestination(*m);
        if (destination.IsSet()) {
            GridPoint p = m->position;
            e.travel = Root(UpdateDistanceSq(p, destination));
        } else {
            // Without a destination, the distance last stored in the member's position stands in,
            // so the score has to be worked out first.
            e.travel = Root(m->position.distSq);
        }
        e.clearing = m->commandState == 4 ? 1 : 0;
    }
}

namespace {
// Negative when a comes first, positive when b does, 0 when the key cannot tell.
int CompareBy(uint8_t key, const TeamClearEntry& a, const TeamClearEntry& b) {
    switch (key) {
    // A lower score, a longer travel and a member already clearing come first under keys 0, 1 and
    // 2.
    case 0: return a.score < b.score ? -1 : a.score > b.score ? 1 : 0;
    case 1: return a.travel > b.travel ? -1 : a.travel < b.travel ? 1 : 0;
    case 2: return a.clearing > b.clearing ? -1 : a.clearing < b.clearing ? 1 : 0;
    default: return 0;
    }
}
} // namespace

// Exchanges entries in place among the first MemberCount only. Unknown or equal keys leave the
// order as it was.
void OfficerTeam::SortClearOrder(uint8_t primary, uint8_t secondary) {
    if (primary > 2 || secondary > 2 || primary == secondary) return;
    const int32_t count = MemberCount();
    for (int32_t i = 0; i + 1 < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            int c = CompareBy(primary, clearOrder[i], clearOrder[j]);
            if (c == 0) c = CompareBy(secondary, clearOrder[i], clearOrder[j]);
            if (c > 0) std::swap(clearOrder[i], clearOrder[j]);
        }
    }
}

void OfficerTeam::ReportStackReady() {
    // Every member asks every turn. Once settled the answer no longer matters,
    // and all the check would still do is put players in place, which changes
    // nothing for a player already in place for this team.
    if (settled) {
        bool playersInPlace = true;
        for (int32_t s = 0; s < kTeamSeats && playersInPlace; ++s) {
            const AIOfficer* m = Member(s);
            playersInPlace = !m || m->IsAIDriven() ||
                             (m->commandState == kStateInPosition && m->team == static_cast<uint8_t>(Number()));
        }
        if (playersInPlace) return;
    }
    // AllInPlace is asked before settled on purpose: a settled team with a player out of place
    // still needs its side effect.
    if (!AllInPlace() || settled) return;
    const float t = Now();
    // Settles without a word, and sets announceReady again so that a quiet order silences only
    // itself.
    if (action != kActMoveToPosition || t < kQuietStartSeconds || announceReady != 1) {
        settled = 1, announceReady = 1;
        return;
    }
    const GameEntity* cellEntity = entryPoint.IsSet() ? FindCellEntityAt(World(entryPoint)) : nullptr;
    // The cast also accepts null, so an unknown cell or one that is no room gets the interior
    // line.
    const auto* room = dynamic_cast<const RoomView*>(cellEntity);
    const char* key = room && room->IsOutside() ? "STK_EXT_DONE" : "STK_INT_DONE";
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || !m->IsAIDriven()) continue;
        // Say tells whether the line was taken; if not, the next member tries. The team settles
        // even if nobody could speak.
        if (m->Say(t, key, 0, nullptr, nullptr, 2)) break;
    }
    settled = 1, announceReady = 1;
}
