// The officer's command-state machine: what it does for its team each turn,
// and the small steps that several tasks share.
#include <cstdio>
#include <cstring>

#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/SidePointList.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"

namespace {

// (2 x 12)²: how far from its place an officer in position may stand.
constexpr uint32_t kPlaceSlackSq = 576;

// Only the coordinates go across; the distSq stored in the target keeps its old value.
void CopyCoords(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

// Indexed by the command state's number, so the order is fixed and a null entry keeps the place of
// a state without a name. An entry with %d takes exactly three ints, and its index has to be
// listed in NameHasPoint as well.
const char* const kStateNames[] = {
    "None",
    "Wait",
    "Move To",
    "Covering %d,%d,%d",
    "Clear",
    "In Position",
    "Prepare/Cover %d,%d,%d",
    "Opening Door",
    "Moving To Open",
    "Moving To Position",
    "Moving To Cover",
    "Use Flashbang at %d,%d,%d",
    "Pie Room Stage 1",
    "Move To Cover",
    "Following",
    "Pie Room Stage 2",
    "Pie Room Stage 3",
    "Bang Room at %d,%d,%d",
    "Gas at %d,%d,%d",
    "C2 at %d,%d,%d",
    "Chemlite at %d,%d,%d",
    "Ready To Blow",
    "Handcuffing at %d,%d,%d",
    "Picking at %d,%d,%d",
    "Breach at %d,%d,%d",
    "Optiwand at %d,%d,%d",
    nullptr,
    "Secure at %d,%d,%d",
    "Wait and Cover",
    nullptr,
};
constexpr int32_t kStateCount = static_cast<int32_t>(sizeof kStateNames / sizeof kStateNames[0]);

// Which names carry the target point.
bool NameHasPoint(int32_t state) {
    // Keep in step with the %d entries of kStateNames. A state left out here would have its format
    // printed as plain text, for instance "Secure at %d,%d,%d" for 27.
    switch (state) {
    case 3:
    case 6:
    case 11:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsIdleCommandState(int32_t state) {
    // SetCommandState takes a new hold point on entering one of these.
    return state == CmdState::None || state == CmdState::Wait || state == CmdState::InPosition ||
           state == CmdState::WaitAndCover;
}

void AIOfficer::SetCommandState(int32_t state, uint8_t newTeam) {
    // Workers set their state again on every call. Returning here keeps such a repeat from logging
    // again, and from moving the hold point of an officer who is already idle.
    if (commandState == state && team == newTeam) return;
    commandState = state;
    team = newTeam;
    LogCommandState();
    // An officer going idle holds the spot where it stands. Code that must keep the earlier hold
    // point assigns commandState directly instead of coming through here.
    if (IsIdleCommandState(state)) holdPoint.x = position.x, holdPoint.y = position.y, holdPoint.z = position.z;
}

void AIOfficer::EnterCommandState(int32_t state) {
    SetCommandState(state, team);
}

void AIOfficer::GetCommandStateName(char* out, size_t size) {
    if (!out || size == 0) return;
    // Numbers outside the table and null entries both end as "Unknown", so state 26 gives "Unknown
    // 26".
    const char* name = commandState >= 0 && commandState < kStateCount ? kStateNames[commandState] : nullptr;
    if (!name) {
        std::snprintf(out, size, "Unknown %d", static_cast<int>(commandState));
        return;
    }
    if (!NameHasPoint(commandState)) {
        std::snprintf(out, size, "%s", name);
        return;
    }
    const GridPoint* t = GetTargetPoint();
    GridPoint unset;
    // Without a target point the coordinates of a default GridPoint are printed, so the format
    // still gets its three values.
    if (!t) t = &unset;
    std::snprintf(out, size, name, static_cast<int>(t->x), static_cast<int>(t->y), static_cast<int>(t->z));
}

// The name changes seldom; formatting it every turn is most of a quiet turn's work.
void AIOfficer::WriteCommandStateName() {
    // The key has to hold everything the text depends on. The point goes in only for names that
    // show one, so a moving target does not cause new formatting in the other states.
    NamedState key{true, commandState};
    const bool known = commandState >= 0 && commandState < kStateCount && kStateNames[commandState];
    if (known && NameHasPoint(commandState)) {
        const GridPoint* t = GetTargetPoint();
        GridPoint unset;
        if (!t) t = &unset;
        key.x = static_cast<int>(t->x), key.y = static_cast<int>(t->y), key.z = static_cast<int>(t->z);
    }
    if (key != namedState) {
        GetCommandStateName(namedStateText, sizeof namedStateText);
        namedState = key;
    }
    // Copied on every call, also when the text is unchanged. It reads sizeof stateName bytes, so
    // namedStateText must be at least that large.
    std::memcpy(stateName, namedStateText, sizeof stateName);
}

// Until the officer's own behaviours exist: the body tick, then, in team
// games, the command state. A search under way takes the whole turn.
void AIOfficer::UpdateCommandState(float now) {
    // An officer whose team is not yet due skips the whole turn, the name included. One without a
    // team runs on every call.
    if (AITeam* t = FindAITeam(team); t && t->nextUpdateTime > now) return;
    // Read before the switch, because the state's own code may issue a new move and change the
    // answer.
    const bool idle = IsMoveIdle();
    const GridPoint here = position;
    bool acted = false;
    switch (commandState) {
    case CmdState::None:
        HoldAndCover(here, now, team);
        break;
    case CmdState::Wait:
        // In deathmatch a waiting officer looks for something to cover again on each turn;
        // elsewhere it stays in Wait until another state is set.
        if (IsDeathmatchGame())
            HoldAndCover(here, now, team);
        else
            ResetItemAction();
        break;
    case CmdState::MoveTo:
        ResetItemAction();
        if (idle) EnterCommandState(CmdState::Wait);
        acted = true;
        break;
    case CmdState::Covering:
        ResetItemAction();
        RunCovering(now);
        break;
    case CmdState::Clear:
        ResetItemAction();
        RunClear(now);
        acted = true;
        break;
    case CmdState::InPosition:
        ResetItemAction();
        acted = KeepPlace(now);
        break;
    case CmdState::PrepareCover: {
        const GridPoint p = commandPoint;
        RunPrepareCover(now, team, p, 2 * gAITuning.CharacterProximity, 0);
        break;
    }
    case CmdState::OpeningDoor:
        ResetItemAction();
        acted = WaitForDoor(now);
        break;
    case CmdState::MovingToOpen:
        RunOpenDoor(now);
        break;
    case CmdState::MovingToPosition:
        ResetItemAction();
        acted = ReachPlace(now, idle);
        break;
    case CmdState::MovingToCover:
        break;
    case CmdState::Flashbang:
        RunFlashbang(commandPoint, now, team);
        acted = true;
        break;
    case CmdState::PieStage1:
    case CmdState::PieStage2:
        ResetItemAction();
        // Each step of the pie waits until the move ordered by the step before has ended. Stages 1
        // and 2 share the call.
        if (idle) {
            RunPieRoom(commandPoint, commandDoorPoint, pieSide, now, team);
            acted = true;
        }
        break;
    case CmdState::MoveToCover:
        ResetItemAction();
        if (idle) EnterCommandState(CmdState::Covering);
        break;
    case CmdState::Following:
        RunFollowing();
        acted = true;
        break;
    case CmdState::PieStage3:
        ResetItemAction();
        if (idle) {
            // The last stage only waits for its move to end, then takes the place, reports the
            // room and resets the mover's side to 0.
            EnterCommandState(CmdState::InPosition);
            Say(now, "PIE_CLEAR", 0, nullptr, nullptr, 2);
            mover.SetSide(0);
            acted = true;
        }
        break;
    case CmdState::BangRoom:
        RunBangRoom(commandPoint, now, team, bangUsesGas);
        break;
    case CmdState::Gas:
        RunGas(commandPoint, now, team);
        acted = true;
        break;
    case CmdState::C2:
    // RunC2 tells the two stages apart by commandState, so both must lead to it.
    case CmdState::ReadyToBlow:
        RunC2(taskEntity.GetServerEntity(), now, team);
        acted = true;
        break;
    case CmdState::Chemlight:
        RunChemlight(commandPoint, now, team);
        acted = true;
        break;
    case CmdState::Handcuffing:
        RunHandcuff(huntTarget, now, team);
        acted = true;
        break;
    case CmdState::Picking:
        RunPickLock(taskEntity.GetServerEntity(), now, team);
        acted = true;
        break;
    case CmdState::Breach:
        RunBreach(taskEntity.GetServerEntity(), now, team);
        acted = true;
        break;
    case CmdState::Optiwand:
        RunOptiwand(commandPoint, commandDoorPoint, now, team, wandNear);
        acted = true;
        break;
    case CmdState::Disable:
        RunDisable(taskEntity.GetServerEntity(), commandPoint, now, team);
        acted = true;
        break;
    case CmdState::Secure: {
        // -1 means no cell: the point is unset, there is no cell map, or the lookup found nothing.
        // The wider type keeps it apart from every uint16_t cell number.
        int32_t cubeCell = -1;
        if (commandPoint.IsSet() && gCubeCellMap) {
            GVector w;
            GridToWorld(commandPoint, w);
            const uint16_t c = gCubeCellMap->FindCellForPoint(w.x, w.y, w.z);
            cubeCell = c == kNoCell ? -1 : c;
        }
        RunSecureWeapons(cubeCell, now, team);
        acted = true;
        break;
    }
    case CmdState::WaitAndCover:
        ResetItemAction();
        HoldAndCover(here, now, team);
        break;
    case CmdState::FollowTo: {
        const AI_Entity* manager = TheAIManager();
        // Outside team games the officer hurries at all times; in them only while its side is
        // marked dynamic, and not when there is no manager. TaskHurry follows the same rule.
        const uint8_t hurry = IsTeamGameType() ? (manager && manager->sideDynamic[Side()] ? 1 : 0) : 1;
        const GridPoint follow = followPoint, face = followFacePoint;
        RunFallIn(follow, face, now, team, hurry);
        acted = true;
        break;
    }
    default:
        break;
    }
    // The flag is only raised here, so a quiet state leaves an earlier mark standing.
    if (acted) actedThisTurn = 1;
    WriteCommandStateName();
}

// State 5: keep the member place, swapping with a stack mate in the way.
bool AIOfficer::KeepPlace(float now) {
    // While a path is being followed the place is not read again; the only thing tried is a swap
    // with whoever blocks the way.
    if (mover.HasReadyPath()) {
        TrySwapPositions(now);
        return true;
    }
    mover.SetSide(0);
    const GridPoint& place = TeamMemberPlace(team, this);
    // Taken afresh from the team on each turn without a path, so a changed place is picked up
    // here. With no place given, the officer's own position serves and the distance below comes
    // out as 0.
    CopyCoords(holdPoint, place.IsSet() ? place : position);
    if (holdPoint.IsSet()) position.distSq = HorizontalDistanceSq(position, holdPoint);
    // The slack is a radius of 24. Being off by 20 on one horizontal axis and 12 on the other
    // gives 400 + 144 = 544, and the officer stays; 20 and 14 give 596, and it walks back.
    if (position.distSq <= kPlaceSlackSq) {
        if (AITeam* t = FindAITeam(team)) t->ReportStackReady();
        return false;
    }
    const GridPoint to = holdPoint;
    ReissueMove(to, now);
    return false;
}

// State 9: on the way into a stack place.
bool AIOfficer::ReachPlace(float now, bool idle) {
    AITeam* t = FindAITeam(team);
    bool arrive = idle;
    // Arriving before the move ends is possible only in the team's entry cell. The kNoCell test
    // keeps an officer without a cell from matching a team without one.
    if (!arrive && t && cell != kNoCell && cell == t->entryCell) {
        if (holdPoint.IsSet()) UpdateDistanceSq(holdPoint, position);
        const int64_t proximity = gAITuning.CharacterProximity;
        // Squared in 64 bits and compared strictly: with a proximity of 10, a distSq of 99 counts
        // as arrived and 100 does not.
        if (holdPoint.distSq < proximity * proximity) arrive = true;
        // Nearer the door than the place is: no need to go further.
        if (!arrive && commandDoorPoint.IsSet()) {
            // Despite its name, holdDistance stores the squared distance from door to place; the
            // root is taken on the next line. If holdPoint is unset, the value stored earlier is
            // used.
            if (holdPoint.IsSet()) holdDistance = static_cast<int32_t>(UpdateDistanceSq(commandDoorPoint, holdPoint));
            const int64_t l = TruncatedRoot(static_cast<uint32_t>(holdDistance));
            // The root is cut to a whole number first, which makes the test slightly stricter. A
            // stored 130 gives 11, so the officer must be below 121 from the door, not below 130.
            if (UpdateDistanceSq(commandDoorPoint, position) < l * l) arrive = true;
        }
    }
    if (arrive) {
        if (commandState != CmdState::InPosition) EnterCommandState(CmdState::InPosition);
        if (t) t->ReportStackReady();
        return false;
    }
    if (holdPoint.IsSet()) UpdateDistanceSq(mover.path.goal, holdPoint);
    const int64_t clearance = gAITuning.CharacterClearance;
    // The goal under way is still close enough to the place, so the move is kept and only a swap
    // is tried. If the place has moved further than that, a new move is issued below.
    if (mover.path.goal.distSq <= clearance * clearance) {
        TrySwapPositions(now);
        return true;
    }
    const GridPoint to = holdPoint;
    ReissueMove(to, now);
    return true;
}

// State 7: the door was used; once it moves (or is gone) back to the place.
bool AIOfficer::WaitForDoor(float now) {
    // The officer stays in this state as long as its handle still leads to a shut door. A handle
    // that leads to no door falls through and ends the wait.
    if (const DoorView* door = AsDoorView(waitEntity.GetServerEntity()); door && door->GetDoorState() == kDoorShut)
        return false;
    AITeam* t = FindAITeam(team);
    // The answer lets go of the door: a use answered with the team's door still shut (refused, or
    // a use that never reached it) will not open it, and the team would wait at it for ever.
    if (t && !waitEntity.GetServerEntity()) {
        const DoorView* door = AsDoorView(t->targetEntity.GetServerEntity());
        if (door && door->GetDoorState() == kDoorShut) TeamCancelOpening(team);
    }
    if (t) t->UpdateOpening(now);
    if (commandState != CmdState::InPosition) EnterCommandState(CmdState::InPosition);
    const GridPoint to = holdPoint;
    ReissueMove(to, now);
    return true;
}

// Looks up door points near the given one and settles on one to cover. The officer's present team
// makes the choice, while newTeam is what the new state is entered with. An unset point changes
// nothing at all; finding no cover clears the target and leads to Wait.
void AIOfficer::HoldAndCover(const GridPoint& point, float now, uint8_t newTeam) {
    (void)now;
    if (!point.IsSet()) return;
    SidePointList list;
    list.points.sortMode = 1;
    GridPoint nearest;
    if (gCubeCellMap) gCubeCellMap->FindNearestDoorPoint(true, list, point, nearest, 1);
    GridPoint cover;
    if (team != kNoTeam) {
        if (AITeam* t = FindAITeam(team)) t->PickPointForMember(this, list.points, cover);
    } else if (list.points.Count() > 0) {
        // Without a team nobody shares out the points, so the first in the list is taken. An empty
        // list leaves cover unset.
        cover = list.points.At(0).point2;
    }
    if (cover.IsSet()) {
        CopyCoords(commandPoint, cover);
        SetTargetPoint(cover);
        SetCommandState(CmdState::PrepareCover, newTeam);
        return;
    }
    SetTargetPoint(GridPoint{});
    SetCommandState(CmdState::Wait, newTeam);
}

void AIOfficer::ReturnToPosition(float now) {
    if (commandState != CmdState::InPosition) EnterCommandState(CmdState::InPosition);
    // Read after the state is entered, since entering InPosition from another state rewrites
    // holdPoint.
    const GridPoint to = holdPoint;
    ReissueMove(to, now);
}

// Trades places with an officer in position who stands in the way, but only if it helps both
// tests: the other is nearer to this officer's place than this officer is, and this officer is
// nearer to the other's place than to its own. With 30 to its own place, the blocker 5 from that
// place and 12 to the blocker's place, 5 < 30 and 12 < 30, so they swap.
void AIOfficer::TrySwapPositions(float now) {
    AICharacter* blocker = FindBlockingCharacter(gAITuning.CharacterClearance);
    auto* other = blocker && blocker->kind == kBrainOfficer ? dynamic_cast<AIOfficer*>(blocker) : nullptr;
    if (!other || other->commandState != CmdState::InPosition) return;
    const int32_t a = TruncatedRoot(UpdateDistanceSq(other->position, holdPoint));
    const int32_t b = TruncatedRoot(UpdateDistanceSq(position, holdPoint));
    // Whole-number roots are compared, so near ties do not swap: 101 and 120 both give 10.
    if (!(a < b)) return;
    const int32_t c = TruncatedRoot(UpdateDistanceSq(position, other->holdPoint));
    // Measured again because the line before overwrote position.distSq; afterwards it holds the
    // distance to the officer's own place once more.
    const int32_t d = TruncatedRoot(UpdateDistanceSq(position, holdPoint));
    if (!(c < d)) return;
    if (AITeam* t = FindAITeam(team)) t->SwapMemberPlaces(this, other, now);
}

// Changes only the destination: cover points, crouch and hurry are taken from the present move,
// and the look point is the current target, or unset if there is none.
bool AIOfficer::ReissueMove(const GridPoint& destination, float now) {
    const GridPoint* target = GetTargetPoint();
    const GridPoint look = target ? *target : GridPoint{};
    // Copies, so that a change to the mover or to the caller's point during MoveTo cannot alter
    // its arguments.
    const GridPoint to = destination, via1 = mover.path.cover1, via2 = mover.path.cover2;
    PathPointArray avoid(20);
    return MoveTo(to, now, look, via1, via2, mover.crouch, mover.hurry, avoid);
}

bool AIOfficer::IsMoveIdle() const {
    // An officer with no goal counts as idle too, so states that wait for a move go straight on
    // when none was given.
    return !mover.path.goal.IsSet() || mover.timer.mode == AITimer::kIdle;
}

int32_t AIOfficer::Side() const {
    // Role values from 5 up are side 1 and lower ones side 0, so 4 gives 0 and 5 gives 1. Without
    // a character it is side 0. The result indexes sideDynamic.
    return character && character->mCurCharRole.value >= 5 ? 1 : 0;
}
