// Room entry and clearing: the clear orders, the throw before the entry,
// pieing and the wand, handing out the room's clearing points to the members,
// the end of the clearing, covering the exits and securing loose weapons.
#include "ai/core/AIPassages.h"
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/SidePointList.h"
#include "ai/team/OfficerTeam.h"
#include "ai/team/TeamSupport.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

using namespace teamai;

namespace {

constexpr uint32_t kKindNone = 0;
constexpr uint32_t kKindGas = 5;
constexpr uint32_t kKindFlashbang = 6;
// Points on the side a search leaves for later, and closed doors, rank this much later.
constexpr int32_t kOtherSideRank = 5000;
// Added to a distance: a closed door 300 away ranks 1300, after an open point at 1200.
constexpr int32_t kClosedDoorRank = 1000;
// The team commands of a search.
constexpr int32_t kCmdSearchLeft = 15;
constexpr int32_t kCmdSearchCont = 17;

// A cell a step may use; a missing cell (0xFFFF) makes the step do nothing.
CubeCell* UsableCell(uint16_t c) {
    if (c == kNoCell || !gCubeCellMap || c >= gCubeCellMap->cellCount) return nullptr;
    return &gCubeCellMap->GetCubeCell(c);
}

bool IsClosedDoorRating(double r) {
    return r == kFixedThreat;
}

uint64_t Sq(int64_t v) {
    return static_cast<uint64_t>(v * v);
}

// UpdateDistanceSq of a set b, without writing it into a.
uint32_t PathSq(const GridPoint& a, const GridPoint& b) {
    // Too long a distance is held at the largest 32-bit value; a plain cast would turn 4294967297
    // into 1 and make a far point look nearest.
    const int64_t d = PathDistanceSq64(a, b);
    return d > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
}

} // namespace

void OfficerTeam::BeginClearRoom(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas) {
    BeginEntry(cell, at, time, withBang, withGas, 0, false);
}

void OfficerTeam::BeginSidedClear(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas,
                                  int8_t side) {
    BeginEntry(cell, at, time, withBang, withGas, side, true);
}

// Takes an entry from the order to its first step. A missing item ends it at covering the exits;
// an officer already in the room starts the clearing at once; a team that has to walk stays in
// kActMoveToClear until Update finds all in place.
void OfficerTeam::BeginEntry(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas,
                             int8_t side, bool sided) {
    searchSide = sided ? side : 0;
    bang = withBang, gas = withGas;
    const int8_t hint = sided ? side : 0;
    if (bang == 1 || gas == 1) {
        const uint32_t kind = bang == 1 ? kKindFlashbang : kKindGas;
        // Asking again without an item kind finds a speaker for the refusal; when even that fails
        // the team falls back without a word.
        if (!ChooseItemUsers(point, at, hint, kind)) {
            if (ChooseItemUsers(point, at, hint, kKindNone))
                if (AIOfficer* m = Member(itemUser))
                    m->Say(time, bang == 1 ? "DEPLOY_NO_BANG" : "DEPLOY_NO_GAS", 0, nullptr, nullptr, 2);
            FallBackToCoverExits();
            return;
        }
    }
    SetTeamAction(kActMoveToClear, time);

    bool someoneInside = false;
    // Looks through the manager's officers, not just this team: another team's available officer
    // in the cell is enough to skip the stack.
    if (AI_Entity* manager = TheAIManager())
        for (int i = 0; i < manager->officerCount && !someoneInside; ++i)
            someoneInside = IsAvailable(&manager->officers[i]) && manager->officers[i].cell == cell;
    const uint8_t camp = Camp(*this);
    // Reads entryPoint and targetPoint when it is called, so on both paths it runs after PlanEntry
    // or PlaceAtDoor; earlier it would build the room's points from the previous entry.
    const auto prepareRoom = [&] {
        if (CubeCell* c = UsableCell(cell)) {
            c->BuildSidePoints(entryPoint, targetPoint, camp);
            MarkDoorsReached(*c, camp);
        }
    };
    if (someoneInside) {
        PlanEntry(cell, at);
        prepareRoom();
        settled = 1;
        StartClearing(time);
        return;
    }
    const bool moving = PlaceAtDoor(cell, at, time);
    prepareRoom();
    if (moving) return;
    // A sided clear opens the door now; a plain one leaves that to the next update, which runs
    // OpenDoor for kActOpenToClear.
    if (sided) {
        searchSide = side;
        OpenDoor(time);
    } else {
        SetTeamAction(kActOpenToClear, time);
    }
}

// While members still have to move it returns without setting kActClearing, so a step such as
// kActClear calls it again on the next update. It needs both points set, since the scores are
// worked out from the entry to the target.
void OfficerTeam::StartClearing(float time) {
    if (PlaceAtDoor(targetCell, targetPoint, time)) return;
    if (!targetPoint.IsSet() || !entryPoint.IsSet()) return;
    SetTeamAction(kActClearing, time);
    ScoreMembers(targetPoint, entryPoint);
    SortClearOrder(0, 1);
    for (const TeamClearEntry& e : clearOrder)
        if (AIOfficer* m = Member(e.slot); IsAvailable(m))
            m->StartClear(targetPoint, time, static_cast<uint8_t>(Number()), searchSide);
    RankMembers(targetPoint, time);
    settled = 0;
}

// Members who have dropped out of the clear state are sent back in, in clearOrder, as long as the
// target's points are not all done.
void OfficerTeam::UpdateClearing(float time) {
    const uint8_t camp = Camp(*this);
    if (gCubeCellMap && gCubeCellMap->AreSidePointsDone(targetPoint, camp)) {
        if (CubeCell* c = UsableCell(targetCell)) c->MarkCleared(camp);
        return;
    }
    for (const TeamClearEntry& e : clearOrder)
        if (AIOfficer* m = Member(e.slot); IsAvailable(m) && m->commandState != CmdState::Clear)
            m->StartClear(targetPoint, time, static_cast<uint8_t>(Number()), searchSide);
}

int8_t OfficerTeam::RoomSide() const {
    const CubeCell* c = UsableCell(targetCell);
    return c ? static_cast<int8_t>(c->CountPointsBySide(entryPoint, targetPoint, Camp(*this))) : 0;
}

// kActMovingToBang is set first, so while the team walks Update comes back here with the same
// target. A banger chosen earlier keeps the job, and one already in the bang-room state is not
// started again. For a banger who is not AI-driven nothing is started; UpdateBanging waits on him.
void OfficerTeam::BeginBang(uint16_t cell, const GridPoint& at, float time) {
    SetTeamAction(kActMovingToBang, time);
    if (PlaceAtDoor(cell, at, time)) return;
    SetTeamAction(kActBanging, time);
    if (banger < 0 && !ChooseItemUsers(entryPoint, targetPoint, RoomSide(), bang ? kKindFlashbang : kKindGas)) return;
    AIOfficer* b = Member(banger);
    if (!b || b->commandState == CmdState::BangRoom || !b->character || !b->IsAIDriven()) return;
    b->taskStarted = 0;
    b->CancelItemAction();
    b->RunBangRoom(targetPoint, time, static_cast<uint8_t>(Number()), gas);
    Acknowledge(banger, gas ? "CLR_W_CS_LT" : "I_BANG_CLR", time);
}

void OfficerTeam::BeginPie(uint16_t cell, const GridPoint& at, float time) {
    SetTeamAction(kActMovingToPie, time);
    if (PlaceAtDoor(cell, at, time)) return;
    SetTeamAction(kActPieing, time);
    const int8_t side = RoomSide();
    ChooseItemUsers(entryPoint, targetPoint, side, kKindNone);
    AIOfficer* user = Member(itemUser);
    if (!user || !user->character || !user->IsAIDriven()) return;
    user->RunPieRoom(targetPoint, entryPoint, static_cast<uint8_t>(side), time, static_cast<uint8_t>(Number()));
}

// An empty job or seat counts as done, so the team cannot hang on it. An AI user is done once he
// is in none of the three pie stages, a player once he stands in the target cell; until then users
// are chosen again, and an AI one found that way is started.
bool OfficerTeam::IsPieDone() {
    if (itemUser < 0) return true;
    AIOfficer* user = Member(itemUser);
    if (!user) return true;
    if (user->IsAIDriven()) {
        const int32_t s = user->commandState;
        return !(s == CmdState::PieStage1 || s == CmdState::PieStage2 || s == CmdState::PieStage3);
    }
    if (user->cell == targetCell) return true;
    const int8_t side = RoomSide();
    ChooseItemUsers(entryPoint, targetPoint, side, kKindNone);
    if (AIOfficer* next = Member(itemUser); next && next->IsAIDriven())
        next->RunPieRoom(targetPoint, entryPoint, static_cast<uint8_t>(side), Now(), static_cast<uint8_t>(Number()));
    return false;
}

void OfficerTeam::BeginMirror(uint16_t cell, const GridPoint& at, float time) {
    SetTeamAction(kActMovingToMirror, time);
    if (PlaceAtDoor(cell, at, time)) return;
    SetTeamAction(kActMirroring, time);
    ChooseItemUsers(entryPoint, targetPoint, RoomSide(), kKindNone);
    AIOfficer* user = Member(itemUser);
    if (!user || !user->IsAIDriven()) return;
    user->taskStarted = 0;
    user->CancelItemAction();
    user->RunOptiwand(targetPoint, entryPoint, time, static_cast<uint8_t>(Number()), entryAligned);
    Acknowledge(itemUser, "I_MIRROR", time);
}

// Picks the next point for one officer: points done, held by a nearer member or too far from his
// partner's point are passed over, and the lowest rank of the rest wins. The early return leaves
// both outputs as they were; after it roomPoint is the target even when the result is false.
bool OfficerTeam::ChooseClearPoint(const GridPoint& from, GridPoint& roomPoint, AIOfficer* officer, PathPoint& out) {
    const CubeCell* cell = UsableCell(targetCell);
    if (!targetPoint.IsSet() || !cell || !officer) return false;
    const int32_t role = officer->character ? officer->character->mCurCharRole.value : -1;
    int32_t partnerSlot = -1;
    if (role == 2 || role == 7) partnerSlot = 0;
    if (role == 4 || role == 9) partnerSlot = MemberCount() <= 2 ? 0 : 2;
    AIOfficer* partner = partnerSlot >= 0 ? Member(partnerSlot) : nullptr;
    // Without this the officer would be kept near his own point and could be handed it back as his
    // partner's.
    if (partner == officer) partner = nullptr;

    out = PathPoint{};
    roomPoint = targetPoint;
    const uint8_t camp = Camp(*this);
    const uint16_t fromCell = CellOf(from);
    const uint64_t followSq = Sq(2 * gAITuning.MaxFollowRange);
    bool tooFar = false;
    // The members already clearing (other roles than the officer's) and whether one holds a
    // closed door: the same for every candidate, so gathered once.
    const AIOfficer* holders[kTeamSeats];
    int holderCount = 0;
    bool doorHeld = false;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || m->commandState != CmdState::Clear) continue;
        // Members of the officer's role are not holders. This also leaves out the officer himself,
        // whose own closed door would otherwise set doorHeld and rule out that door for him.
        if (m->character && officer->character && m->character->mCurCharRole.value == role) continue;
        if (IsClosedDoorRating(m->clearPoint.score) && m->clearPoint.point.IsSet()) doorHeld = true;
        holders[holderCount++] = m;
    }
    const bool partnerHolds = partner && partner->commandState == CmdState::Clear && partner->clearPoint.point.IsSet();
    // The points not yet done, in the list's order (GetSidePoint's, without its rescan per point).
    const SidePointList& sideList = cell->SidePoints(camp);
    const PathPointArray& sidePoints = sideList.points;
    const SidePointList::Kept kept = sideList.Keep(*gCubeCellMap);
    // Each point not done, not taken and not refused, with its rank, in the list's order, to the
    // take (false: stop).
    const auto rankPoints = [&](auto&& take) {
        for (int i = 0; i < sidePoints.Count(); ++i) {
            const PathPoint& sidePoint = sidePoints.At(i);
            if (sidePoint.visited) continue;
            const GridPoint& candidate = sidePoint.point;
            const double rating = sidePoint.score;
            if (!IsGridPointSet(candidate)) break;
            bool taken = false;
            // The officer's own distance, worked out only once a member holds the point.
            uint32_t officerSq = 0;
            bool officerSqKnown = false;
            for (int h = 0; h < holderCount; ++h) {
                const AIOfficer* m = holders[h];
                if (!GridPointsNear(m->clearPoint.point, candidate)) continue;
                if (!officerSqKnown) {
                    GridPoint mine = officer->position;
                    officerSq = Sq(Root(UpdateDistanceSqPlain(mine, candidate)));
                    officerSqKnown = true;
                }
                GridPoint theirs = m->position;
                // A holder keeps the point if he is strictly nearer: at squared distances of 81
                // and 100 it is his, at 100 and 100 the officer may still take it.
                if (UpdateDistanceSq(theirs, candidate) < officerSq) taken = true;
            }
            if (taken) continue;
            if (partnerHolds) {
                GridPoint p = partner->clearPoint.point;
                if (UpdateDistanceSq(p, candidate) > followSq) {
                    // Remembered so that, when nothing else is left, the officer goes to his
                    // partner's point instead of getting none.
                    tooFar = true;
                    continue;
                }
            }
            const bool closedDoor = IsClosedDoorRating(rating);
            if (closedDoor && doorHeld) continue;
            // Points in the cell of from are measured from there, others from the target point.
            // The kNoCell test keeps two unknown cells from counting as the same one.
            const GridPoint& origin = fromCell != kNoCell && fromCell == kept.CellOf(i) ? from : targetPoint;
            int32_t rank = TruncatedRoot(PathSq(origin, candidate));
            if (searchSide != 0) {
                const int side = GetSideOfLine(candidate, entryPoint, targetPoint);
                // A point on the entry line itself has side 0 and is not put back. With searchSide
                // 1, a point 400 away on side -1 ranks 5400, or 6400 if it is a closed door.
                if ((side < 0 && searchSide > 0) || (side > 0 && searchSide < 0)) rank += kOtherSideRank;
            }
            if (closedDoor) rank += kClosedDoorRank;
            if (!take(i, rank, rating)) break;
        }
    };
    // Only the best of the ranked points is taken, as a rank-sorted array of 20 would hold it first.
    constexpr int kRanked = 20;
    if (kept.PlacesDistinct() && sidePoints.Count() <= kRanked) {
        // No two points share a place and they all fit, so the array refuses none of them: the
        // earliest of those that sort first (the lower rank, then the higher rating) is its first.
        int best = -1;
        int32_t bestRank = 0;
        double bestRating = 0;
        rankPoints([&](int i, int32_t rank, double rating) {
            if (best < 0 || rank < bestRank || (rank == bestRank && bestRating < rating))
                best = i, bestRank = rank, bestRating = rating;
            return true;
        });
        if (best >= 0) {
            out.point = out.point2 = sidePoints.At(best).point;
            out.score = bestRating;
            out.rank = bestRank;
            return true;
        }
    } else {
        FirstOfRanked ranked(kRanked);
        rankPoints([&](int i, int32_t rank, double rating) {
            PathPoint p;
            p.point = p.point2 = sidePoints.At(i).point;
            p.score = rating;
            p.rank = rank;
            return ranked.Insert(p);
        });
        if (ranked.Count() > 0) {
            out = ranked.First();
            return true;
        }
    }
    if (!tooFar || !partner) return false;
    out = partner->clearPoint;
    return true;
}

// Gets past the second test only when the target's points are all done; until then it books the
// one point. The cell marked at the end is the one that holds the reported point, which need not
// be targetCell.
void OfficerTeam::CheckRoomCleared(const GridPoint& at, AICharacter*) {
    CubeCell* target = UsableCell(targetCell);
    if (!target || !gCubeCellMap) return;
    const uint8_t camp = Camp(*this);
    target->MarkSidePointDone(at, camp);
    if (!gCubeCellMap->AreSidePointsDone(targetPoint, camp)) {
        ReleaseFinishedClearPoints();
        return;
    }
    CubeCell* room = UsableCell(CellOf(at));
    const uint16_t entry = CellOf(entryPoint);
    // Saved because a dead end moves targetPoint back to the entry, while the chem light goes to
    // the old target.
    const GridPoint oldTarget = targetPoint;
    if (!room || !UsableCell(entry)) return;
    room->MarkCleared(camp);

    AI_Entity* manager = TheAIManager();
    const float now = Now();
    bool searching = false;
    const int32_t command = manager && manager->status ? manager->status->GetCommand(Number()) : 0;
    // In a coop game commands 15 to 17 stay in force and the search goes on to the weapons below;
    // otherwise command 1 replaces the current one.
    if (IsCoopGameType() && command >= kCmdSearchLeft && command <= kCmdSearchCont)
        searching = true;
    else if (manager && manager->status)
        manager->status->SetTeamCommand(World(at), 1, EntityHandle{}, static_cast<int8_t>(Number()), 1);

    bool deadEnd = false;
    // The room has no way on besides the entry. With the target moved there, a later BeginCleared
    // has the members cover the way they came in.
    if (IsCoopGameType() && !room->LinksBeyond(entry)) {
        deadEnd = true;
        targetPoint = entryPoint;
    }
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || !m->IsAIDriven() || !m->speechTimer.IsOver(now)) continue;
        // The flag on the room allows one chem light. The first AI member free to speak drops it
        // and reports; with nobody free to speak neither happens.
        if (deadEnd && !room->chemLightDropped) {
            m->RunChemlight(oldTarget, now, static_cast<uint8_t>(Number()));
            room->chemLightDropped = 1;
        }
        m->Say(now, "CLEARED", 0, nullptr, nullptr, 2);
        break;
    }
    if (searching) SecureWeapons(targetCell, now);
    ReleaseFinishedClearPoints();
}

// A member keeps his clear state but loses the finished point, so it no longer counts as a held
// door or as a partner's place in ChooseClearPoint.
void OfficerTeam::ReleaseFinishedClearPoints() {
    if (!gCubeCellMap) return;
    const uint8_t camp = Camp(*this);
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsAvailable(m) || m->commandState != CmdState::Clear || !m->clearPoint.point.IsSet()) continue;
        if (gCubeCellMap->IsSidePointDone(m->clearPoint.point, camp)) m->clearPoint = PathPoint{};
    }
}

void OfficerTeam::BeginCleared(float time) {
    SetTeamAction(kActCoverExits, time);
    ResetForNewOrder();
    // Stopping is a loop of its own, so the available members have all stopped before the first
    // gets his cover order.
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) StopMember(*m, time);
    if (!targetPoint.IsSet()) targetPoint = AI_Entity::GetLeaderPosition(SideIndex());
    const GridPoint at = targetPoint;
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) m->HoldAndCover(at, time, static_cast<uint8_t>(Number()));
}

void OfficerTeam::SecureWeapons(uint16_t cell, float time) {
    // banger is used here for the member who collects the weapons. The test reads the old action,
    // so it must come before SetTeamAction; otherwise a banger left from a throw would be taken
    // for the collector.
    if (action != kActSecureWeapons || banger < 0) {
        banger = -1;
        for (int32_t s = 0; s < kTeamSeats && banger < 0; ++s) {
            AIOfficer* m = Member(s);
            if (!IsAvailable(m) || !m->IsAIDriven()) continue;
            const int32_t st = m->commandState;
            if (st == CmdState::Covering || st == CmdState::Wait || st == CmdState::InPosition)
                banger = static_cast<int8_t>(s);
        }
    }
    SetTeamAction(kActSecureWeapons, time);
    targetCell = cell;
    if (banger < 0) {
        // With a gun still there but no idle member the action stays, and the next update looks
        // again.
        if (IsGunInCell(cell)) return;
        FinishItemAction();
        return;
    }
    AIOfficer* m = Member(banger);
    // A seat that is empty or taken by a player is given up, so the next update picks again.
    // kNoCell is passed as -1, since the 16-bit value would widen to 65535.
    if (m && m->IsAIDriven())
        m->StartSecureWeapons(cell == kNoCell ? -1 : cell, time, static_cast<uint8_t>(Number()));
    else
        banger = -1;
}
