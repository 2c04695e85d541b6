// Fall in, follow, move and cover: the team's side of the formation, its
// upkeep as the leader walks, the answer to a shooter and to a downed
// officer, and the points the members' command states ask of their team.
#include <cstdio>

#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/PositionRating.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/SidePointList.h"
#include "ai/team/OfficerTeam.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

namespace {

// 18 world units: how far the leader walks before the formation follows.
constexpr uint32_t kRegroupSq = kGrid18 * kGrid18;
// Seconds past nextUpdateTime after which UpdateFollow plans the formation again, even if the
// leader has hardly moved.
constexpr float kRegroupTime = 3.0f;
// Seconds past fallInTime before a member may speak the reminder line.
constexpr float kRemindTime = 30.0f;
// The squared ground distance beyond which a buddy team does not turn on a shooter.
constexpr uint32_t kShooterRangeSq = 1000000;

// Copies the coordinates alone. The distSq held in the destination still belongs to its last
// measurement, so measure again before reading it.
void CopyCoords(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

bool IsAvailable(const AIOfficer* m) {
    return m && m->IsPlaced() && m->IsActive();
}

void Stop(AIOfficer& m, float time) {
    m.StopMove(time, false);
    m.taskStarted = 0;
    m.CancelItemAction();
}

float ManagerNow() {
    const AI_Entity* m = TheAIManager();
    return m ? m->now : 0.0f;
}

// The item action is not in its first step.
bool MayHunt(const AIOfficer& m) {
    return m.itemActionState != 1;
}

} // namespace

// Stops every available member in a first pass and gives the new orders in a second, so no stop
// can undo an order just given. Members who are not available are skipped.
void OfficerTeam::BeginMove(const GridPoint& at, float time) {
    CopyCoords(targetPoint, at);
    SetTeamAction(kActMove, time);
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) Stop(*m, time);
    // Taken by value, so the members and RankMembers all get the same point even if targetPoint is
    // written meanwhile.
    const GridPoint target = targetPoint;
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) m->HoldAndCover(target, time, static_cast<uint8_t>(Number()));
    RankMembers(target, time);
    // Without this, PlaceAtDoor and ReportStackReady would take an earlier arrival for the end of
    // this move.
    settled = 0;
}

// Serves both a fresh order and the upkeep in UpdateFollow. With reply set, the members are
// stopped first and one of them answers; with reply 0 they are sent to their new places without a
// stop or a word, and fallInTime is left alone. keepHeading preserves a leaderHeading that the
// caller has already turned round.
void OfficerTeam::BeginFallIn(float time, uint8_t keepHeading, uint8_t reply) {
    SetTeamAction(kActFollow, time);
    if (reply)
        for (int32_t s = 0; s < kTeamSeats; ++s)
            if (AIOfficer* m = Member(s); IsAvailable(m)) Stop(*m, time);
    const int32_t side = SideIndex();
    CopyCoords(leaderPoint, AI_Entity::GetLeaderPosition(side));
    CopyCoords(leaderGoal, AI_Entity::GetLeaderGoalPoint(side));
    if (!keepHeading) AI_Entity::GetLeaderHeadingDir(leaderHeading, side);
    SidePointList faces;
    GridPoint nearest;
    if (gCubeCellMap && leaderPoint.IsSet()) gCubeCellMap->FindNearestDoorPoint(true, faces, leaderPoint, nearest, 1);
    // Must run before the loop below, which sends each member to the place written here.
    PlanFollowPositions(leaderGoal, leaderPoint);
    bool replied = false;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || !m->IsAIDriven()) continue;
        GridPoint face;
        // Each face point goes to one member while unvisited ones last. With two points and three
        // members, the third gets the first point again; with an empty list, face stays a default
        // point.
        const int i = faces.points.FirstUnvisited();
        if (i >= 0) {
            face = faces.points.At(i).point;
            faces.points.At(i).visited = 1;
        } else if (faces.points.Count() > 0) {
            face = faces.points.At(0).point;
        }
        m->FollowTo(memberPlaces[s].place, face, static_cast<uint8_t>(Number()));
        // One voice for the whole team: the first AI member whose speech timer is over. If
        // nobody's timer is over, fallInTime keeps its old value and so does the wait for the
        // reminder.
        if (reply && !replied && m->speechTimer.IsOver(time)) {
            fallInTime = time;
            m->Say(time, "FALL_IN_REPLY", 0, nullptr, nullptr, 2);
            replied = true;
        }
    }
    const GridPoint leaderAt = AI_Entity::GetLeaderPosition(side);
    RankMembers(leaderAt, time);
    AI_Entity* manager = TheAIManager();
    if (manager && manager->status) {
        GVector w;
        GridToWorld(leaderAt, w);
        EntityHandle leaderChar;
        if (AIOfficer* leader = AI_Entity::GetLeader(side); leader && leader->character)
            leaderChar.SetFromEntity(leader->character);
        manager->status->SetTeamCommand(w, Cmd::FallIn, leaderChar, static_cast<int8_t>(Number()), 1);
    }
    settled = 0;
    regroup = 0;
}

// Hands out the candidates in list order, one to each available member. Taking a place also marks
// the candidates within CharacterClearance of it as visited, so the next member gets one further
// off. When none is left, the member's place is where he stands, and that spot blocks its
// surroundings too.
void OfficerTeam::PlanFollowPositions(const GridPoint& goal, const GridPoint& leaderAt) {
    PathPointArray candidates(20);
    if (gCubeCellMap) FindFollowPositions(*gCubeCellMap, goal, leaderAt, candidates);
    MarkPointsNearOtherTeams(candidates);
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m)) continue;
        GridPoint& place = memberPlaces[s].place;
        const int i = candidates.FirstUnvisited();
        CopyCoords(place, i >= 0 ? candidates.At(i).point : m->position);
        candidates.MarkVisitedWithin(place, gAITuning.CharacterClearance);
    }
}

// Run as time passes while the team follows. It decides whether the formation is due again,
// because the leader walked far enough or because the clock ran out, and then hands over to
// BeginFallIn. Only a turn without a new formation can reach the reminder.
void OfficerTeam::UpdateFollow(float time) {
    const int32_t side = SideIndex();
    const GridPoint& leaderAt = AI_Entity::GetLeaderPosition(side);
    // The result is left in leaderPoint.distSq, which the test below reads.
    if (leaderAt.IsSet()) UpdateDistanceSqPlain(leaderPoint, leaderAt);
    uint8_t turned = 0;
    if (leaderPoint.distSq > kRegroupSq) {
        const uint16_t cellNow = CellOfPoint(leaderAt);
        const uint16_t cellOld = CellOfPoint(leaderPoint);
        // Within one cell the formation is renewed at most every three seconds, while stepping
        // into another known cell renews it at once. In either case leaderPoint moves up to the
        // leader below, so the next 18 units are counted from here.
        if ((cellNow != cellOld || time > nextUpdateTime + kRegroupTime) && cellNow != kNoCell) {
            nextUpdateTime = time;
            regroup = 1;
            const AIOfficer* leader = AI_Entity::GetLeader(side);
            const uint8_t camp = leader && leader->character && leader->character->mAIFriendly.value == 1 ? 1 : 0;
            if (gCubeCellMap) gCubeCellMap->GetCubeCell(cellNow).MarkCleared(camp);
        }
        // Walking back toward where he came from turns the formation round.
        int8_t back = kDirNone;
        DirStep::FromPoints(back, leaderAt, leaderGoal);
        // Only a real direction has an opposite; kDirNone must stay as it is.
        if (back < kDirNone) back = OppositeDir(back);
        uint8_t heading = kDirNone;
        AI_Entity::GetLeaderHeadingDir(heading, side);
        const auto h = static_cast<int8_t>(leaderHeading);
        // A stored heading equal to the way back, or one step beside it, is replaced by the
        // opposite of the fresh heading. The turned flag then reaches BeginFallIn as keepHeading,
        // which would otherwise read the leader's heading again and lose the reversal.
        if (h == back || DirsWithinOne(h, back)) {
            leaderHeading =
                heading < kDirNone ? static_cast<uint8_t>(OppositeDir(static_cast<int8_t>(heading))) : heading;
            turned = 1;
        } else {
            leaderHeading = heading;
        }
        CopyCoords(leaderPoint, leaderAt);
        CopyCoords(leaderGoal, AI_Entity::GetLeaderGoalPoint(side));
    }
    if (time > nextUpdateTime + kRegroupTime) {
        regroup = 1;
        nextUpdateTime = time;
    }
    const AI_Entity* manager = TheAIManager();
    // While the leader is the manager's rogue officer, nobody is sent after him and nobody speaks.
    // The regroup flag stays set, so the formation is renewed on the first turn after that ends.
    if (manager && manager->rogueOfficer && manager->rogueOfficer == AI_Entity::GetLeader(side)) return;
    if (regroup) {
        BeginFallIn(time, turned, 0);
        // Each renewed formation allows one more reminder. fallInTime still holds the reminders at
        // least thirty seconds apart.
        remindArmed = 1;
        return;
    }
    if (time > fallInTime + kRemindTime && remindArmed == 1) {
        if (leaderAt.IsSet()) UpdateDistanceSqPlain(point, leaderAt);
        // Widened to 64 bits before squaring, so a large range cannot overflow the product.
        const int64_t range = gAITuning.MaxFollowRange;
        if (int64_t(point.distSq) < range * range) {
            remindArmed = 0;
            fallInTime = time;
            const GridPoint goal = leaderGoal, from = leaderPoint;
            // itemUser is read only after ChooseItemUsers has reported success; it names the seat
            // that speaks.
            if (ChooseItemUsers(goal, from, 0, 0))
                if (AIOfficer* m = Member(itemUser))
                    m->Say(time, "FALL_IN_REMIND", 0, GameRand() % 2 == 0 ? "RANDOM_1" : "RANDOM_2", nullptr, 2);
        }
    }
}

// An order within 18 world units of the present cover point is ignored while the team is already
// on its way, so repeated calls do not keep stopping the members. Without a threat they are sent
// to the point itself; with one, each gets a hunt request instead and targetBrain remembers whom
// it concerns.
void OfficerTeam::BeginMoveToCover(const GridPoint& at, AICharacter* threat, float time) {
    if (action == kActMoveToCover) {
        UpdateDistanceSqPlain(coverPoint, at);
        if (coverPoint.IsSet() && coverPoint.distSq <= kRegroupSq) return;
    }
    SetTeamAction(kActMoveToCover, time);
    CopyCoords(coverPoint, at);
    targetBrain = threat;
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) Stop(*m, time);
    const GridPoint p = coverPoint;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m)) continue;
        if (!threat) {
            m->MoveToCover(static_cast<uint8_t>(Number()), p);
        } else {
            m->huntRequested = 1;
            m->huntTarget = threat;
        }
    }
    settled = 0;
}

// Puts the side into its dynamic state whoever fired, even with a null shooter. After that it asks
// this team's own members, its buddy team, or both to hunt. With engage 0 the members here are not
// asked, but a colour team's buddy still is. An officer as shooter is never hunted.
void OfficerTeam::OnShooterEngaged(AICharacter* shooter, uint8_t engage, uint8_t force) {
    const int32_t side = SideIndex();
    AI_Entity* manager = TheAIManager();
    if (manager) {
        if (manager->status) manager->status->GoDynamic(side);
        manager->lastDynamicEvent[side] = manager->now;
        manager->sideDynamic[side] = 1;
    }
    if (!shooter || shooter->kind == kBrainOfficer || !manager) return;
    GridPoint p = shooter->position;
    int32_t buddy = -1;
    switch (Number()) {
    case kTeamRed:
        buddy = kTeamBlue;
        break;
    case kTeamBlue:
        buddy = kTeamRed;
        break;
    case kTeamOrange:
        buddy = kTeamGreen;
        break;
    case kTeamGreen:
        buddy = kTeamOrange;
        break;
    default:
        break;
    }
    // A team already moving to cover against this same shooter needs no second request.
    if (engage && !(action == kActMoveToCover && targetBrain == shooter)) {
        if (Number() == kTeamElement || Number() == kTeamElement2) {
            const bool second = Number() == kTeamElement2;
            if (action != kActNone) {
                // A busy element takes the hunt itself: it becomes its own buddy and goes through
                // the same range test below.
                buddy = Number();
            } else {
                // The nearer pair hunts; on a tie, Blue (or Green).
                AITeam* a = manager->teams[second ? kTeamOrange : kTeamRed].get();
                AITeam* b = manager->teams[second ? kTeamGreen : kTeamBlue].get();
                const int64_t da = UpdateDistanceSq(a->point, p);
                // The second distance is rounded down to a whole root before comparing, so near
                // ties go to b as well. With squares 100 and 105 the root is 10, 100 < 100 fails
                // and b is chosen; with 99 and 105, a is.
                const int64_t rb = TruncatedRoot(UpdateDistanceSq(b->point, p));
                const bool aNearer = da < rb * rb;
                buddy = aNearer ? (second ? kTeamOrange : kTeamRed) : (second ? kTeamGreen : kTeamBlue);
            }
        } else if (action != kActMoveToCover) {
            for (int32_t s = 0; s < kTeamSeats; ++s) {
                AIOfficer* m = Member(s);
                if (!IsAvailable(m) || !MayHunt(*m)) continue;
                m->huntRequested = 1;
                m->huntTarget = shooter;
            }
        }
    }
    if (buddy < 0) return;
    auto* other = dynamic_cast<OfficerTeam*>(manager->teams[buddy].get());
    if (!other) return;
    GridPoint buddyPoint = other->point;
    // Measured from the buddy team's point, not from its members. A root of exactly 1000 is
    // already too far.
    if (UpdateDistanceSq(buddyPoint, p) >= kShooterRangeSq) return;
    if (other->action == kActMoveToCover && !force) return;
    other->HuntShooter(p, shooter, manager->now);
}

// Leaves requests on the members and does not change the team's action, so an order under way
// keeps its number.
void OfficerTeam::HuntShooter(const GridPoint&, AICharacter* shooter, float) {
    if (!shooter || action == kActMoveToCover) return;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || !MayHunt(*m)) continue;
        m->huntRequested = 1;
        m->huntTarget = shooter;
    }
}

// The hunt is started first, then the loss is spoken of once for each fallen officer, and the fall
// back to cover happens whether or not the shooter is known.
void OfficerTeam::OnOfficerDown(AICharacter* shooter, AICharacter* downed) {
    OnShooterEngaged(shooter, 1, 1);
    AI_Entity* manager = TheAIManager();
    auto* fallen = dynamic_cast<AIOfficer*>(downed);
    if (manager && shooter && fallen && !fallen->downAnnounced && IsTeamGameType()) {
        GridPoint at = shooter->position;
        // The speaker is the available officer nearest to the shooter, not to the fallen one. The
        // flag is set only when somebody was found, so a later call can still announce it.
        if (AIOfficer* speaker = manager->FindNearestAvailableOfficer(at)) {
            speaker->Say(ManagerNow(), "OFFICER_DOWN", 0, nullptr, nullptr, 2);
            fallen->downAnnounced = 1;
        }
    }
    FallBackToCoverExits();
}

// Deals out the points in order, each to the nearest member not yet served, until the asking
// officer's turn comes. Members asking one after another thus get different points as long as
// nobody moves and the list stays the same. If A is 10 and B 12 from the first point, A gets it
// and B the second, whoever asks first. An officer left without a point gets the first one; an
// empty list leaves out untouched.
void OfficerTeam::PickPointForMember(AIOfficer* officer, PathPointArray& points, GridPoint& out) {
    bool served[kTeamSeats] = {};
    const int32_t count = MemberCount();
    for (int k = 0; k < points.Count() && k < count; ++k) {
        GridPoint& p = points.At(k).point2;
        int32_t best = -1;
        int64_t bestSq = 0;
        for (int32_t s = 0; s < kTeamSeats; ++s) {
            AIOfficer* m = Member(s);
            if (!m || served[s]) continue;
            const int64_t d = UpdateDistanceSqPlain(p, m->position);
            const int64_t root = TruncatedRoot(static_cast<uint32_t>(bestSq));
            // The best distance so far is rounded down to a whole root: with 150 the root is 12,
            // so a later member needs less than 144 to take over.
            if (best < 0 || d < root * root) best = s, bestSq = d;
        }
        if (best < 0) break;
        served[best] = true;
        if (Member(best) == officer) {
            CopyCoords(out, p);
            return;
        }
    }
    if (points.Count() > 0) CopyCoords(out, points.At(0).point2);
}

// Exchanges the coordinates only, so rank and lean stay with the seat. Nothing happens unless both
// officers sit in this team.
void OfficerTeam::SwapMemberPlaces(AIOfficer* a, AIOfficer* b, float) {
    const int32_t sa = SeatOf(a), sb = SeatOf(b);
    if (sa < 0 || sb < 0) return;
    GridPoint& pa = memberPlaces[sa].place;
    GridPoint& pb = memberPlaces[sb].place;
    const GridPoint keep = pa;
    CopyCoords(pa, pb);
    CopyCoords(pb, keep);
}

