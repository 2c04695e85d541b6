// Door opening and item roles: who opens the door and who throws into the
// room, how the door is opened (tried, picked, breached, blown) by its state
// and the side's mode, the wait for it to open, and a member's answer to his
// role.
#include "ai/core/AI_Entity.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "ai/team/OfficerTeam.h"
#include "ai/team/TeamSupport.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"

using namespace teamai;

namespace {

// The start value of the best distances: no member is that far.
constexpr uint32_t kFarAway = 256447233;
// A member across the side line counts as this much farther away.
constexpr int32_t kOtherSidePenalty = 100;
constexpr uint32_t kKindNone = 0;
constexpr uint32_t kKindC2 = 4;
constexpr uint32_t kKindGas = 5;
constexpr uint32_t kKindFlashbang = 6;
constexpr uint32_t kKindBreachingRound = 7;

// The acknowledgement channel of each team.
constexpr int32_t kTeamChannels[kTeamCount] = {3, 4, 5, 8, 9, 10};

// Distances here are compared as squares, so a whole root is squared again before a comparison.
// The unsigned product wraps instead of overflowing a signed value.
uint32_t Squared(int32_t root) {
    return static_cast<uint32_t>(root) * static_cast<uint32_t>(root);
}

// A door still swinging shut counts as shut, so it gets an opener; one that is open or opening
// does not.
bool IsShutState(uint8_t s) {
    return s == kDoorShut || s == kDoorClosing || s == kDoorClosingFast;
}

// Outside the team game type this is false whatever the side's mode, so the loud ways of opening
// stay allowed there.
bool Stealthy(const AITeam& team) {
    return IsTeamGameType() && !SideDynamic(team);
}

} // namespace

// A team number outside the table falls back to the first entry, channel 3; number 2 gives 5.
int32_t OfficerTeam::SpeechChannel() const {
    return kTeamChannels[Number() >= 0 && Number() < kTeamCount ? Number() : 0];
}

void OfficerTeam::Acknowledge(int32_t slot, const char* key, float time) {
    if (AIOfficer* m = Member(slot)) m->Say(time, key, 0, nullptr, nullptr, SpeechChannel());
}

// The flashbang wins when both flags are set.
uint32_t OfficerTeam::EntryItemKind() const {
    return bang ? kKindFlashbang : gas ? kKindGas : kKindNone;
}

// One pass over the seats finds the nearest carrier of itemKind and the two nearest flashbang
// carriers. Both roles are reset first, so a failed call also wipes the previous choice; the
// return value tells only whether an item user was found.
bool OfficerTeam::ChooseItemUsers(const GridPoint& from, const GridPoint& to, int8_t sideHint, uint32_t itemKind) {
    itemUser = -1;
    banger = -1;
    uint32_t bestUser = kFarAway, bestBanger = kFarAway, secondDistance = kFarAway;
    int8_t second = -1;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        // The refusal mark set in OnMemberItemEvent takes effect here: a restarted action passes
        // over the member who declined.
        if (!IsAvailable(m) || m->behaviourActive || m->itemRoleRefused) continue;
        GridPoint at = m->position;
        GridPoint& place = memberPlaces[s].place;
        // A member already in position is measured from his assigned place when that is no farther
        // than where he stands, so a small drift does not cost him the role.
        if (m->character && m->IsAIDriven() && m->commandState == CmdState::InPosition && place.IsSet()) {
            const uint32_t toMember = UpdateDistanceSqPlain(m->position, from);
            const uint32_t toPlace = UpdateDistanceSqPlain(place, from);
            if (toPlace <= Squared(Root(toMember))) at = place;
        }
        uint32_t d = UpdateDistanceSq(at, from);
        const int side = GetSideOfLine(at, from, to);
        // The penalty is added to the root, not the square: a member 50 away on the wrong side
        // counts as 150, so d becomes 22500. With a hint of 0 neither test can hold and sides are
        // ignored.
        if ((side < 0 && sideHint >= 1) || (side >= 1 && sideHint < 0)) d = Squared(Root(d) + kOtherSidePenalty);
        if (d < Squared(Root(bestUser)) && m->HasItemKind(itemKind)) bestUser = d, itemUser = static_cast<int8_t>(s);
        if (!m->HasItemKind(kKindFlashbang)) continue;
        // The old best moves down to second. With carriers at 30, 20 and 25 in seats 0, 1 and 2,
        // seat 1 ends as banger and seat 2 as second.
        if (d < Squared(Root(bestBanger))) {
            second = banger, secondDistance = bestBanger;
            banger = static_cast<int8_t>(s), bestBanger = d;
        } else if (d < Squared(Root(secondDistance))) {
            second = static_cast<int8_t>(s), secondDistance = d;
        }
    }
    // Without an item user neither role is held, whoever carries a flashbang.
    if (itemUser < 0) {
        banger = -1;
        return false;
    }
    // The roles are split when a second flashbang carrier exists, so one man can open while
    // another throws. Otherwise one member holds both, which PrepareThrow handles separately.
    if (banger == itemUser && second >= 0) banger = second;
    return true;
}

void OfficerTeam::ChooseDoorOpener(GameEntity*, uint32_t itemKind) {
    // A team of one skips the search: seat 0 gets both roles, whatever he carries.
    if (MemberCount() == 1) {
        itemUser = 0, banger = 0;
        return;
    }
    ChooseItemUsers(entryPoint, targetPoint, 0, itemKind);
}

// Returns false without a word or an order when the item user is missing or not AI driven. The
// running item action is cancelled before the new task starts, so the cancel cannot hit the new
// task.
bool OfficerTeam::StartDoorTask(int32_t task, GameEntity* doorEntity, float time, const char* line) {
    AIOfficer* user = Member(itemUser);
    if (!user || !user->IsAIDriven()) return false;
    Acknowledge(itemUser, line, time);
    user->taskStarted = 0;
    user->CancelItemAction();
    const uint8_t n = static_cast<uint8_t>(Number());
    switch (task) {
    case CmdState::Breach: user->RunBreach(doorEntity, time, n); break;
    case CmdState::C2: user->RunC2(doorEntity, time, n); break;
    default: user->RunPickLock(doorEntity, time, n); break;
    }
    return true;
}

void OfficerTeam::OpenDoor(float time) {
    if (PlaceAtDoor(targetCell, targetPoint, time)) return;
    targetEntity.Clear();
    NavDoor* navDoor = nullptr;
    if (entryPoint.IsSet() && targetPoint.IsSet()) {
        // A copy is passed so that the search cannot change entryPoint, which the role choices
        // below still measure from.
        GridPoint from = entryPoint;
        if (FindDoorOnLine(from, targetPoint, navDoor, false) && navDoor && navDoor->Entity())
            targetEntity.SetFromEntity(navDoor->Entity());
    }
    const bool stealth = Stealthy(*this);
    GameEntity* doorEntity = targetEntity.GetServerEntity();
    DoorView* view = AsDoorView(doorEntity);

    const auto chooseForEntry = [&] { ChooseItemUsers(entryPoint, targetPoint, 0, EntryItemKind()); };
    if (!view) {
        chooseForEntry();
    } else if (view->GetDoorState() == kDoorShut && view->IsLocked() && !stealth) {
        // The order of preference is breaching round, C2, then lock pick. Each attempt overwrites
        // the roles of the one before, so the banger always fits the opener finally chosen.
        if (ChooseItemUsers(entryPoint, targetPoint, 0, kKindBreachingRound)) {
            StartDoorTask(CmdState::Breach, doorEntity, time, "I_BREACH");
        } else if (ChooseItemUsers(entryPoint, targetPoint, 0, kKindC2)) {
            StartDoorTask(CmdState::C2, doorEntity, time, "I_BREACH");
        } else {
            ChooseDoorOpener(doorEntity, EntryItemKind());
            StartDoorTask(CmdState::Picking, doorEntity, time, "I_LOCK_PICK");
        }
    } else if (!IsShutState(view->GetDoorState())) {
        chooseForEntry();
    } else {
        ChooseDoorOpener(doorEntity, EntryItemKind());
        AIOfficer* user = Member(itemUser);
        if (user && user->IsAIDriven()) {
            // The lock is picked only if the door is fully shut, locked and already known to be
            // locked; otherwise the handle is tried. Since loud teams took the branch above for
            // locked doors, picking here happens only in stealth.
            if (!view->IsKnownLocked() || view->GetDoorState() != kDoorShut || !view->IsLocked()) {
                // Said first: a door within reach is opened at once, and its report holds the radio.
                Acknowledge(itemUser, stealth ? "I_TRY_DOOR" : "I_BREACH", time);
                user->StartOpenDoor(targetEntity, time, static_cast<uint8_t>(Number()));
            } else {
                StartDoorTask(CmdState::Picking, doorEntity, time, "I_LOCK_PICK");
            }
        }
    }

    // Only a separate banger is sent now. If he is also the opener, he works on the door first and
    // PrepareThrow has him draw the item.
    if ((bang || gas) && banger >= 0 && banger != itemUser) {
        AIOfficer* b = Member(banger);
        if (IsFree(b) && b->IsAIDriven()) {
            b->RunBangRoom(targetPoint, time, static_cast<uint8_t>(Number()), gas);
            Acknowledge(banger, gas ? "I_DEPLOY_GAS" : "I_BANG_CLR", time);
        }
    }

    if (action == kActMoveToClear || action == kActOpenToClear)
        SetTeamAction(kActOpeningToClear, time);
    else if (action == kActOpen)
        SetTeamAction(kActOpening, time);
}

// Waits while the target is a door that is not fully open. A target that has gone, or was never
// found, does not hold the team back.
void OfficerTeam::UpdateOpening(float time) {
    GameEntity* e = targetEntity.GetServerEntity();
    if (e && e->IsKindOf("door"))
        if (const DoorView* view = AsDoorView(e); view && view->GetDoorState() != kDoorOpen) return;
    if (action == kActOpening) {
        SetTeamAction(kActInPosition, time);
        targetEntity.Clear();
    } else if (action == kActOpeningToClear) {
        // Stealth without gas leads to pieing even when bang is set; stealth with gas still goes
        // to BeginBang.
        if (Stealthy(*this) && !gas)
            BeginPie(targetCell, targetPoint, time);
        else if (!bang && !gas)
            StartClearing(time);
        else
            BeginBang(targetCell, targetPoint, time);
    }
}

// True means there is nothing left to wait for: no throw is due, the item is ready, or it cannot
// be used. False asks the caller to try again later.
bool OfficerTeam::PrepareThrow(uint8_t mayThrow) {
    if (banger < 0 || (!bang && !gas)) return true;
    const char* itemName = bang ? "flashbang" : "csgas";
    AIOfficer* b = Member(banger);
    Char* c = b ? b->character : nullptr;
    if (!c) return true;
    const int32_t item = c->Inventory().IndexOfItem(itemName);
    const bool holds = item >= 0 && c->GetHeldItemIndex() == item;
    const bool ready = c->Inventory().mState.value == kInvReady;
    // Nothing is started for a member who is not AI driven: the team waits until he has the item
    // ready in hand, or goes on if he carries none.
    if (!b->IsAIDriven()) return holds ? ready : item < 0;
    if (banger == itemUser) {
        if (holds) return ready;
        if (item < 0) return true;
        c->PostItemTransEvent(itemName, nullptr);
        return false;
    }
    const bool busy = b->itemActionState == (gas ? 10 : 9);
    // Hit damage leaves the character wounded for a moment: no throw comes out meanwhile.
    const bool wounded = c->mWoundedTime.value > Now();
    if (busy && !wounded && ready) return true;
    if (!mayThrow || !entryPoint.IsSet() || !targetPoint.IsSet() || busy) return false;
    // A throw that started still has to be waited for, hence false; one that could not start gives
    // true, so the team is not stuck.
    const bool started = gas ? b->UseCSGas(targetPoint, 0, 1) : b->UseFlashbang(targetPoint, 0, 0);
    return !started;
}

// Mode 1 is the holder declining his role, mode 0 another member taking it over. Role 0 means the
// banger; otherwise the item user is looked up.
void OfficerTeam::OnMemberItemEvent(AIOfficer* officer, uint8_t mode, uint8_t role) {
    if (!officer) return;
    const float now = Now();
    const int32_t s = SeatOf(officer);
    if (mode == 1) {
        const int8_t held = role == 0 ? banger : itemUser;
        if (held < 0 || Member(held) != officer) return;
        officer->itemRoleRefused = 1;
        banger = -1;
        RestartAction(now);
        return;
    }
    if (mode != 0) return;
    const int8_t held = role == 0 ? banger : itemUser;
    AIOfficer* holder = Member(held);
    if (!holder || holder == officer) return;
    // Sent back before any new order, so that RunBangRoom below is not undone if he becomes the
    // banger.
    holder->ReturnToPosition(now);
    const int8_t oldBanger = banger, oldUser = itemUser;
    if (role == 1 && s >= 0 && s == banger && (bang || gas)) {
        banger = oldUser;
        if (AIOfficer* nb = Member(banger)) nb->RunBangRoom(targetPoint, now, static_cast<uint8_t>(Number()), gas);
    }
    if (s < 0) return;
    // A member who already had the other role swaps with the old holder: with banger 3 and item
    // user 1, seat 1 taking role 0 leaves banger 1 and item user 3.
    if (role == 0) {
        if (s == itemUser) itemUser = oldBanger;
        banger = static_cast<int8_t>(s);
    } else if (role == 1) {
        if (s == banger) banger = oldUser;
        itemUser = static_cast<int8_t>(s);
    }
}

// Begins the current action again from its stored targets, so roles are chosen afresh. Approach
// and execution stages share a case and both go back to the start; actions not listed carry on
// unchanged.
void OfficerTeam::RestartAction(float now) {
    switch (action) {
    case kActOpen:
    case kActOpening:
        SetTeamAction(kActMoveToOpen, now);
        searchSide = 0;
        bang = gas = 0;
        if (!PlaceAtDoor(targetCell, targetPoint, now)) SetTeamAction(kActOpen, now);
        break;
    case kActOpenToClear:
    case kActOpeningToClear: BeginClearRoom(targetCell, targetPoint, now, bang, gas); break;
    case kActBanging:
    case kActMovingToBang: BeginBang(targetCell, targetPoint, now); break;
    case kActPieing:
    case kActMovingToPie: BeginPie(targetCell, targetPoint, now); break;
    case kActDeployBang: BeginDeployBang(targetPoint, now); break;
    case kActDeployGas: BeginDeployGas(targetPoint, now); break;
    // A null door is accepted: the action is then set without a task.
    case kActDeployC2: BeginDeployC2(GetTargetDoor(), now); break;
    case kActDeployChem: BeginDeployChem(targetPoint, now); break;
    case kActDeploySlug: BeginDeploySlug(GetTargetDoor(), now); break;
    case kActRestrain: BeginRestrain(targetBrain, now); break;
    case kActDisable: BeginDisable(GetTargetTrigger(), targetPoint, now); break;
    case kActSecureWeapons: SecureWeapons(targetCell, now); break;
    case kActMirroring:
    case kActMovingToMirror: BeginMirror(targetCell, targetPoint, now); break;
    default: break;
    }
}
