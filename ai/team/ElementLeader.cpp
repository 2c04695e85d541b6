/*
 * Takes one decision turn for an officer who leads an element. Run settles on a single mode in a
 * fixed order of urgency; the Wants and Pick methods choose the cell or device, and the matching
 * Lead method speaks a line, hands an order to the team handlers and, in several modes, moves the
 * leader himself. An ElementLeader object lives for one turn, so whatever must last, such as the
 * target, reference and fall-in cells, the kept characters and the previous mode, is stored in the
 * AIOfficer. The cleared flags of the shared cell map carry the sweep from room to room.
 */
#include "ai/team/ElementLeader.h"

#include "ai/core/AIPassages.h"
#include "ai/core/AIQueries.h"
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/ElementLeader.h"
#include "ai/core/TeamOrder.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "ai/team/TeamSupport.h"
#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/data/Random.h"

using namespace teamai;

namespace {

// A busy element gets a new order at most this often.
constexpr float kDecisionInterval = 4.0f;
// The capability test of the team: any able member at all.
constexpr uint32_t kAnyMember = 8;
constexpr uint32_t kGasKind = 5;
constexpr uint32_t kFlashbangKind = 6;
constexpr uint8_t kNoTeamOfLeader = 255;

void RunLeaderTurn(AIOfficer& leader, float now) {
    ElementLeader(leader, now).Run();
}

// Every program that links the teams gets the leader.
const bool gInstalled = (InstallElementLeader(), true);

bool ActionIn(const AITeam& team, std::initializer_list<int32_t> actions) {
    for (int32_t a : actions)
        if (team.action == a) return true;
    return false;
}

// Guards the cell lookups below: GetCubeCell answers cell 0 for the no-cell index, so an unchecked
// cell number would quietly mean the first cell.
bool IsSet(uint16_t cell) {
    return cell != kNoCell && gCubeCellMap && cell < gCubeCellMap->cellCount;
}

// A placed officer present with condition 0, 1 or 5 stands in the cell.
bool AnyOfficerInCell(const AI_Entity& manager, uint16_t cell) {
    for (int i = 0; i < manager.officerCount; ++i) {
        const AIOfficer& o = manager.officers[i];
        if (o.IsPlaced() && o.IsActive() && o.cell == cell) return true;
    }
    return false;
}

// The mission's objective table asks the officers to defuse (5) or to secure the evidence (6).
bool HasOfficerObjective(int32_t number) {
    GameApp* app = TheGameApp();
    if (!app || !app->career) return false;
    return number == 5 ? app->career->HasOfficerBombObjective() : app->career->HasOfficerEvidenceObjective();
}

// The two maps whose devices the element always goes for, whatever their objectives say.
bool IsDisableMap() {
    const char* map = GetMapName();
    return StrEqualNoCase(map, "MissionB") || StrEqualNoCase(map, "MissionF");
}

GameEntity* Resolve(const EntityHandle& h) {
    return h.magic != 0 ? h.GetServerEntity() : nullptr;
}

// A handle naming the entity (none for null), for the orders.
struct HandleTo {
    explicit HandleTo(const GameEntity* e) {
        if (e) h.SetFromEntity(e);
    }
    EntityHandle h;
};

// A cell's room name for the debug notes; "none" for no cell.
const char* CellName(uint16_t cell) {
    if (!IsSet(cell)) return "none";
    const NavRoom* room = gCubeCellMap->GetCubeCell(cell).Primary();
    const char* name = room ? room->Name() : nullptr;
    return name && *name ? name : "unnamed";
}

// Null when the cell has no waypoint node. The pointer leads into the map's own record, so it must
// not be kept beyond the life of the map's nodes.
const GridPoint* FirstNode(const CubeCell& cell) {
    return cell.waypointCount > 0 && cell.waypoints[0] ? &cell.waypoints[0]->point : nullptr;
}

} // namespace

void InstallElementLeader() {
    SetElementLeaderTurn(RunLeaderTurn);
}

// Side and camp are separate things. The side comes from the role, 4 giving side 0 and 5 giving
// side 1, and picks the team and its dynamic flag; the camp comes from mAIFriendly and picks which
// cleared flags are read and set. The manager, team or handlers may end up null here, and Run
// tests for that before using them.
ElementLeader::ElementLeader(AIOfficer& leader, float now, AI_Entity* manager)
    : o_(leader), now_(now), manager_(manager ? manager : TheAIManager()) {
    side_ = leader.character && leader.character->mCurCharRole.value >= 5 ? 1 : 0;
    teamNumber_ = side_ ? kTeamElement2 : kTeamElement;
    camp_ = leader.character && leader.character->mAIFriendly.value == 1 ? 1 : 0;
    if (manager_) team_ = manager_->teams[teamNumber_].get();
    handlers_ = TheTeamOrderHandlers();
    if (!handlers_) handlers_ = manager_;
}

// Also false for no cell, so a negated answer does not prove that there is a cell to clear.
// Callers that need one test IsSet beside it.
bool ElementLeader::Cleared(uint16_t cell) const {
    return IsSet(cell) && gCubeCellMap->GetCubeCell(cell).IsCleared(camp_);
}

CubeCell& ElementLeader::CellAt(uint16_t cell) const {
    return gCubeCellMap->GetCubeCell(cell);
}

// Game types without teams are always dynamic, so the stealth half of LeadEntry can be reached in
// team game types alone.
bool ElementLeader::Dynamic() const {
    return !IsTeamGameType() || (manager_ && manager_->sideDynamic[side_]);
}

const char* ElementLeader::ModeWord() const {
    return Dynamic() ? "DYNAMIC" : "STEALTH";
}

// The returned value is what callers pass on as the order's delay, which ties the order to the
// spoken line.
float ElementLeader::Say(const char* key, const char* mode) {
    return o_.SayElementLine("ELEMENT", key, mode ? mode : ModeWord(), now_);
}

GameEntity* ElementLeader::RoomOf(uint16_t cell) const {
    NavRoom* room = IsSet(cell) ? CellAt(cell).Primary() : nullptr;
    if (!room) return nullptr;
    if (GameEntity* e = room->Entity()) return e;
    // A room known to the navigation only by name: the map's cell entity of that name.
    const char* name = room->Name();
    EntityHandle cursor;
    return name && *name ? cursor.NextEntityOfClassNamed("cell", name) : nullptr;
}

// The room's own flag wins over the cell's, which counts when the cell has no room. A leader in no
// cell is taken as indoors.
bool ElementLeader::LeaderOutdoors() const {
    if (!IsSet(o_.cell)) return false;
    const CubeCell& c = CellAt(o_.cell);
    const NavRoom* room = c.Primary();
    return room ? room->IsOutside() != 0 : c.outdoor != 0;
}

void ElementLeader::Run() {
    if (!manager_ || !team_ || !handlers_ || !o_.character || !gCubeCellMap) return;
    // Stands before the time check, so a leader with no able member left fights on his own at each
    // call and not once in four seconds.
    if (team_->MemberCount() == 0 || !team_->AnyMemberHasItem(kAnyMember)) {
        o_.RunFreeForAll(now_);
        return;
    }
    // With the last decision at 10.0, a busy team is left alone until 14.0, while a team without
    // an action gets a decision at once.
    if (now_ < o_.leaderDecisionTime + kDecisionInterval && team_->action != kActNone) return;
    // Stamped before the Lead methods run, because some of them set the time back to zero to ask
    // for an early new decision. Stamping afterwards would undo that.
    o_.leaderDecisionTime = now_;
    GoDynamicIfDue();

    int32_t mode = kNone;
    KeepNearest(o_.leaderSuspect, kBrainSuspect);
    // A suspect whose evacuation is pending is dropped, and the same turn goes on to civilians, so
    // no turn is lost on someone already dealt with.
    if (o_.leaderSuspect) {
        if (!o_.leaderSuspect->evacuationPending)
            mode = kSuspect;
        else
            o_.leaderSuspect = nullptr;
    }
    if (mode == kNone) {
        KeepNearest(o_.leaderCivilian, kBrainCivilian);
        if (o_.leaderCivilian) {
            if (!o_.leaderCivilian->evacuationPending)
                mode = kCivilian;
            else
                o_.leaderCivilian = nullptr;
        }
    }
    // The Wants methods write their choice of cell, device or point into the officer while they
    // answer, so their order is part of the logic: swapping two of them changes the targets as
    // well as the mode.
    if (mode == kNone) {
        if (WantsDisable())
            mode = kDisable;
        else if (WantsSearch())
            mode = kSearch;
        else if (WantsEntry())
            mode = kEntry;
        else {
            PickFallInCell();
            mode = kFallIn;
        }
    }
    DebugPrint("AI element leader officer %d of side %d: mode %d, target %s, fall-in %s", o_.index, side_ + 1,
               static_cast<int>(mode), CellName(o_.leaderTargetCell), CellName(o_.leaderFallInCell));
    switch (mode) {
    case kFallIn: LeadFallIn(); break;
    case kSearch: LeadSearch(); break;
    case kDisable: LeadDisable(); break;
    case kEntry: LeadEntry(); break;
    case kCivilian: LeadCivilian(); break;
    case kSuspect: LeadSuspect(); break;
    default: break;
    }
    // Written last, since WantsSearch reads the mode of the turn before.
    o_.leaderMode = mode;
}

// A character once kept stays until Run or LeadCharacter lets go of it. A new one is taken from a
// cleared cell only; those seen in cells not yet cleared are left to WantsEntry, which can make
// their cell the target.
void ElementLeader::KeepNearest(AICharacter*& kept, int32_t kind) {
    if (kept || !manager_->ElementSeesAny(side_, kind, 1)) return;
    AICharacter* nearest = manager_->ElementFindNearest(side_, kind);
    if (nearest && Cleared(nearest->cell)) kept = nearest;
}

void ElementLeader::GoDynamicIfDue() {
    bool due = false;
    if (IsTeamGameType() && !manager_->sideDynamic[side_]) {
        // Stealth lasts while three things hold together: the mission asks it of this side, the
        // element sees no suspect, and the game is no deathmatch. Losing one of them is enough to
        // go dynamic.
        const bool holdStealth = TheMissionQueries().GetSideStealth(side_) != 0 &&
                                 !manager_->ElementSeesAny(side_, kBrainSuspect, 1) && !IsDeathmatchGame();
        due = !holdStealth;
    } else if (AISender* status = manager_->status) {
        // Here the side is already dynamic or the game has no teams, so the question is whether
        // the status entity still shows 0. Once it shows something else nothing is due, which
        // keeps the announcement from being repeated.
        const uint8_t shown = side_ == 0 ? status->mDynamicMode1.value : status->mDynamicMode2.value;
        due = shown == 0;
    }
    if (!due) return;
    if (AISender* status = manager_->status) {
        status->SetDynamicMode(1, side_);
        status->GoDynamic(side_);
    }
    manager_->lastDynamicEvent[side_] = manager_->now;
    manager_->sideDynamic[side_] = 1;
    const Char& c = *o_.character;
    const float end = PlayDialog("PLAYER", "DYNAMIC", "STEALTH", c.mCharID.value, nullptr, 0,
                                 static_cast<uint8_t>(side_ ? 7 : 2), c.mAIFriendly.value == 1 ? 1 : 0);
    // Keeps the leader's speech timer busy until 0.3 after the value PlayDialog returned, so his
    // next line does not run into this one.
    o_.speechTimer.SetUntil(end + 0.3f);
    o_.speechTimer.lineCounter = 0;
}

bool ElementLeader::WantsDisable() {
    if (!IsCoopGameType()) return false;
    const uint16_t reference = o_.leaderReferenceCell;
    if (!Cleared(reference)) return false;
    EntityHandle device;
    GridPoint point;
    if (!FindTriggerInCell(CellAt(reference), device, point) || device.magic == 0) return false;
    const TriggerView* view = AsTriggerView(device.GetServerEntity());
    if (!view || view->GetTriggerState() == kTriggerDisabled) return false;
    // Device and point are stored before the objective is tested, so they change even when the
    // answer is no. LeadDisable reads both later in the same turn.
    o_.leaderDisableTarget.CopyFrom(device);
    o_.commandPoint = point;
    if (!HasOfficerObjective(5) && !IsDisableMap()) return false;
    o_.leaderTargetCell = reference;
    return true;
}

// Searches for one of two reasons: a gun in the reference cell while the evidence objective
// stands, or the leader's own cell not being cleared yet. Say he stands in uncleared cell 3 with
// no target: the first turn makes 3 the target, the second makes it the reference as well, and the
// third, finding no gun there, marks it cleared, unless something else cleared it before.
bool ElementLeader::WantsSearch() {
    if (!IsCoopGameType()) return false;
    const uint16_t reference = o_.leaderReferenceCell;
    if (IsSet(reference) && (Cleared(reference) || o_.leaderMode == kSearch)) {
        const bool gun = IsGunInCell(reference);
        if (gun && HasOfficerObjective(6)) {
            o_.leaderTargetCell = reference;
            return true;
        }
        if (o_.leaderMode == kSearch && !gun) CellAt(reference).MarkCleared(camp_);
    }
    if (IsSet(o_.cell) && !Cleared(o_.cell)) {
        if (o_.leaderTargetCell != kNoCell) o_.leaderReferenceCell = o_.leaderTargetCell;
        o_.leaderTargetCell = o_.cell;
        return true;
    }
    return false;
}

// Settles the target in three steps: keep one that is still uncleared, else go where a suspect or
// civilian is seen, else take an uncleared neighbour. A true answer means that leaderTargetCell
// holds a cell to enter.
bool ElementLeader::WantsEntry() {
    if (IsSet(o_.leaderTargetCell) && !Cleared(o_.leaderTargetCell)) {
        o_.leaderReferenceCell = o_.leaderTargetCell;
        return true;
    }
    if (!IsSet(o_.leaderReferenceCell)) o_.leaderReferenceCell = o_.cell;
    const uint16_t reference = o_.leaderReferenceCell;
    // Suspects are tried before civilians. The cell must border the reference cell or the leader's
    // own, so that the element is not sent across rooms it has yet to clear.
    for (int32_t kind : {int32_t(kBrainSuspect), int32_t(kBrainCivilian)}) {
        if (!manager_->ElementSeesAny(side_, kind, 1)) continue;
        AICharacter* nearest = manager_->ElementFindNearest(side_, kind);
        if (!nearest || nearest->evacuationPending || !IsSet(nearest->cell) || Cleared(nearest->cell)) continue;
        const CubeCell& there = CellAt(nearest->cell);
        const bool borders = (IsSet(reference) && there.LinksToCell(reference)) ||
                             (IsSet(o_.cell) && there.LinksToCell(o_.cell));
        if (!borders) continue;
        o_.leaderTargetCell = nearest->cell;
        return true;
    }
    // Side 1 picks among the neighbours at random. The leader's own cell is tried when the
    // reference cell has no uncleared neighbour left; if both fail, -1 becomes kNoCell and the
    // turn falls through to falling in.
    const bool randomise = side_ == 1;
    int32_t next = IsSet(reference) ? FindUnclearedNeighbourCell(*gCubeCellMap, reference, camp_, randomise) : -1;
    if (next < 0 && IsSet(o_.cell)) next = FindUnclearedNeighbourCell(*gCubeCellMap, o_.cell, camp_, randomise);
    o_.leaderTargetCell = next < 0 ? kNoCell : static_cast<uint16_t>(next);
    return next >= 0;
}

void ElementLeader::PickFallInCell() {
    if (IsSet(o_.leaderFallInCell) && !Cleared(o_.leaderFallInCell)) return;
    if (!IsSet(o_.leaderReferenceCell)) o_.leaderReferenceCell = o_.cell;
    const int32_t frontier =
        IsSet(o_.leaderReferenceCell) ? gCubeCellMap->FindFrontierCell(o_.leaderReferenceCell, camp_) : -1;
    if (frontier >= 0) {
        o_.leaderFallInCell = static_cast<uint16_t>(frontier);
        return;
    }
    // No frontier is left, so the camp's cleared flags are wiped and the sweep can start again.
    // The leader's own cell becomes the choice, which LeadFallIn takes as an arrival in the same
    // turn, dropping it and asking for a new decision.
    gCubeCellMap->ResetAllCleared(camp_);
    o_.leaderFallInCell = o_.cell;
}

void ElementLeader::LeadFallIn() {
    const uint16_t target = o_.leaderFallInCell;
    if (!IsSet(target)) return;
    if (o_.cell == target) {
        o_.StopMove(manager_->now, false);
        o_.leaderFallInCell = kNoCell;
        o_.leaderDecisionTime = 0.0f;
        return;
    }
    const CubeCell& cell = CellAt(target);
    // Moves only when no path is under way, so repeated turns do not restart the walk. The node is
    // drawn at random from the target cell.
    if (!o_.IsFollowingPath() && cell.waypointCount > 0) {
        const WaypointNodeRecord* node = cell.waypoints[GameRand() % cell.waypointCount];
        const PathPointArray none(0);
        if (node) o_.MoveTo(node->point, now_, GridPoint{}, GridPoint{}, GridPoint{}, 0, Dynamic() ? 1 : 0, none);
    }
    // No order, and no spoken line, when the team already follows or an officer already stands in
    // the target cell.
    if (team_->action == kActFollow || AnyOfficerInCell(*manager_, target)) return;
    handlers_->OrderFallIn(teamNumber_, Say("FALL_IN"));
}

void ElementLeader::LeadSearch() {
    const uint16_t target = o_.leaderTargetCell;
    if (!IsSet(target)) return;
    const bool searching = ActionIn(*team_, {kActMoveToClear, kActClear, kActClearing, kActSecureWeapons});
    if (!(searching && team_->targetCell == target)) {
        // A cell without a waypoint node has no point to send the element to.
        if (const GridPoint* node = FirstNode(CellAt(target))) {
            const TeamOrder order(Cmd::SearchCont, HandleTo(RoomOf(target)).h, EntityHandle(), World(*node), 1);
            // The two lines are spoken in separate statements to fix their order, and the order
            // waits for the sum of both.
            float delay = Say("SEARCH");
            delay += Say("SEARCH_CONT");
            handlers_->OrderClearRoom(teamNumber_, order, 0, 0, delay);
        }
    }
    o_.RunSecureWeapons(target, manager_->now, kNoTeamOfLeader);
}

void ElementLeader::LeadDisable() {
    // The order is given once; while the team is disabling, the leader neither speaks nor orders
    // again.
    if (team_->action == kActDisable) return;
    const TeamOrder order(Cmd::Disable, o_.leaderDisableTarget, EntityHandle(), World(o_.commandPoint), 1);
    handlers_->OrderDisable(teamNumber_, order, Say("DISABLE"));
    o_.HoldAndCover(o_.position, manager_->now, kNoTeamOfLeader);
}

void ElementLeader::LeadEntry() {
    const uint16_t target = o_.leaderTargetCell;
    if (!IsSet(target)) return;
    if (Cleared(target)) {
        o_.leaderTargetCell = kNoCell;
        o_.leaderDecisionTime = 0.0f;
        return;
    }
    const bool deathmatch = IsDeathmatchGame();
    AISender* status = manager_->status;
    GameEntity* lastDoor = status ? Resolve(status->GetLastDoorVar(static_cast<int8_t>(teamNumber_))) : nullptr;
    const DoorView* lastView = AsDoorView(lastDoor);
    if (Dynamic()) {
        const bool entering = ActionIn(*team_, {kActMoveToClear, kActClear, kActClearing, kActOpenToClear,
                                                kActOpeningToClear, kActBanging, kActMovingToBang});
        if (!(entering && team_->targetCell == target)) {
            // After a heard sound it is always a bang. Otherwise a third of the draws give a bang,
            // and half of the remaining two thirds give gas, which leaves about a third each for
            // bang, gas and a plain entry.
            bool bang = false, gas = false;
            if (o_.heardSound)
                bang = true;
            else if (GameRand() % 3 == 0)
                bang = true;
            else if (GameRand() % 2 == 0)
                gas = true;

            CubeCell& cell = CellAt(target);
            const GridPoint* node = FirstNode(cell);
            GridPoint door;
            uint16_t beyond = kNoCell;
            bool found = false;
            // Looks for a way in from the reference cell first and from the leader's own cell
            // second. With none found, the target becomes the fall-in cell and the turn ends
            // without FollowTeam.
            if (node && IsSet(o_.leaderReferenceCell))
                found = cell.FindDoorNear(*node, door, beyond, &CellAt(o_.leaderReferenceCell));
            if (node && !found && IsSet(o_.cell)) found = cell.FindDoorNear(*node, door, beyond, &CellAt(o_.cell));
            if (!found) {
                o_.leaderFallInCell = target;
                LeadFallIn();
                return;
            }

            // The order of these tests matters. Outside deathmatch a bang without a flashbang
            // turns into gas, and the gas test after it turns that into a plain entry if nobody
            // carries gas. An officer already in the target cell rules out both. In deathmatch gas
            // becomes a bang, and the flashbang is not checked.
            if (gas && deathmatch) gas = false, bang = true;
            if (bang && !deathmatch && !team_->AnyMemberHasItem(kFlashbangKind)) bang = false, gas = true;
            if (gas && !team_->AnyMemberHasItem(kGasKind)) gas = false;
            if (AnyOfficerInCell(*manager_, target)) bang = gas = false;

            struct Entry {
                const char* key;
                int32_t command;
            };
            // Bang, plain, gas; through an open doorway, a shut door from outdoors, one from indoors.
            static constexpr Entry kOpen[3] = {{"BANG_CLR", Cmd::BangClear}, {"CLR_1", Cmd::Clear},
                                               {"CLR_2", Cmd::GasClear}};
            static constexpr Entry kShutOutdoors[3] = {{"BREACH_CLR_EXT", Cmd::BreachBang},
                                                       {"CLR_EXT_1", Cmd::BreachClear},
                                                       {"CLR_EXT_2", Cmd::BreachGasClear}};
            static constexpr Entry kShutIndoors[3] = {{"BREACH_CLR_INT", Cmd::BreachBang},
                                                      {"CLR_INT_1", Cmd::BreachClear},
                                                      {"CLR_INT_2", Cmd::BreachGasClear}};
            // Without a door to look at, the entry counts as open.
            const bool shut = lastView && lastView->GetDoorState() == kDoorShut;
            const Entry* row = !shut ? kOpen : LeaderOutdoors() ? kShutOutdoors : kShutIndoors;
            const Entry& entry = row[bang ? 0 : gas ? 2 : 1];
            const TeamOrder order(entry.command, HandleTo(RoomOf(target)).h, EntityHandle(), World(door), 1);
            handlers_->OrderClearRoom(teamNumber_, order, bang ? 1 : 0, gas ? 1 : 0, Say(entry.key, "DYNAMIC"));
        }
    } else {
        GameEntity* door = lastDoor;
        // The status entity's last door comes first; the door kept by LeadStealthEntry stands in
        // when there is none, and only if it really is a door.
        if (!door) {
            GameEntity* kept = Resolve(o_.leaderDoor);
            door = AsDoorView(kept) ? kept : nullptr;
        }
        const DoorView* view = AsDoorView(door);
        // Leaves a team alone that is already clearing or on its way to it. Otherwise gas is
        // chosen after a heard sound or in one draw of four, provided that a member carries it.
        auto clearWithChoice = [&] {
            if (ActionIn(*team_, {kActMoveToClear, kActClear, kActClearing, kActOpenToClear, kActBanging, kActPieing,
                                  kActMovingToPie, kActMovingToBang}))
                return;
            bool gas = o_.heardSound || GameRand() % 4 == 0;
            if (gas && !team_->AnyMemberHasItem(kGasKind)) gas = false;
            LeadStealthEntry(Cmd::Clear, gas);
        };
        // Stealth goes by stages, one order per turn: stack at a new target, try a shut door, pick
        // it once it is known to be locked, and clear when it stands open or there is no door.
        if (team_->targetCell != target) {
            LeadStealthEntry(Cmd::Stack, false);
        } else if (!view) {
            clearWithChoice();
        } else if (view->GetDoorState() == kDoorShut) {
            // Both must hold: a door once found locked but unlocked since is tried again and not
            // picked.
            const bool knownLocked = view->IsKnownLocked() && view->IsLocked();
            if (!knownLocked && !ActionIn(*team_, {kActMoveToOpen, kActOpen, kActOpening}))
                LeadStealthEntry(Cmd::TryDoor, false);
            else if (knownLocked && !ActionIn(*team_, {kActOpen, kActOpening}))
                LeadStealthEntry(Cmd::PickLock, false);
        } else if (view->GetDoorState() == kDoorOpen) {
            // A door that is neither shut nor open gets no order in this turn.
            clearWithChoice();
        }
    }
    FollowTeam();
}

// Brings the leader along behind his team. In the entry cell he stops and takes cover; elsewhere
// he walks to the entry point, unless a path is already under way or the team has no such point.
void ElementLeader::FollowTeam() {
    if (team_->entryCell != kNoCell && o_.cell == team_->entryCell) {
        o_.StopMove(manager_->now, false);
        o_.HoldAndCover(o_.position, manager_->now, kNoTeamOfLeader);
    } else if (!o_.IsFollowingPath() && team_->entryPoint.IsSet()) {
        const PathPointArray none(0);
        o_.MoveTo(team_->entryPoint, now_, GridPoint{}, GridPoint{}, GridPoint{}, 0, Dynamic() ? 1 : 0, none);
    }
}

void ElementLeader::LeadStealthEntry(int32_t command, bool gas) {
    const uint16_t target = o_.leaderTargetCell;
    if (!IsSet(target)) return;
    GridPoint point;
    // Emptied first, so a door from an earlier entry cannot slip into this order when no door is
    // found now.
    o_.leaderDoor.Clear();
    if (team_->entryPoint.IsSet() && team_->targetPoint.IsSet()) {
        GridPoint from = team_->entryPoint;
        NavDoor* door = nullptr;
        if (FindDoorOnLine(from, team_->targetPoint, door, false) && door && door->Entity())
            o_.leaderDoor.SetFromEntity(door->Entity());
        point = team_->targetPoint;
    } else if (IsSet(o_.cell)) {
        // This way yields a point but no door entity, so the order goes out with leaderDoor empty.
        uint16_t beyond = kNoCell;
        CellAt(target).FindDoorNear(o_.position, point, beyond, &CellAt(o_.cell));
    }
    // Without a point nothing is said or ordered, and a later turn tries again.
    if (!point.IsSet()) return;

    const bool indoors = !LeaderOutdoors();
    float delay = 0.0f;
    // Gas changes the command for a clear alone; a stack or a tried or picked door ignores the
    // flag.
    const TeamOrder order(command == Cmd::Clear && gas ? Cmd::GasClear : command, HandleTo(RoomOf(target)).h, o_.leaderDoor,
                          World(point), 1);
    switch (command) {
    case Cmd::Stack:
        delay = Say(indoors ? "STK_INT" : "STK_EXT", "STEALTH");
        handlers_->OrderStack(teamNumber_, order, delay);
        break;
    // Tried and picked doors go where the command menu's do: a stack alone would wait at every shut door.
    case Cmd::TryDoor:
        delay = Say(indoors ? "STK_INT_TRY_DOR" : "STK_EXT_TRY_DOR", "STEALTH");
        handlers_->OrderTryDoor(teamNumber_, order, delay);
        break;
    case Cmd::PickLock:
        delay = Say(indoors ? "STK_INT_PK_LCK" : "STK_EXT_PK_LOCK", "STEALTH");
        handlers_->OrderTryDoor(teamNumber_, order, delay);
        break;
    case Cmd::Clear:
        delay = Say(indoors ? "STK_INT_CLEAR" : "STK_EXT_CLEAR", "STEALTH");
        delay += Say(indoors ? (gas ? "STK_INT_CLR_2" : "STK_INT_CLR_1") : (gas ? "STK_EXT_CLR_2" : "STK_EXT_CLR_1"),
                     "STEALTH");
        handlers_->OrderClearRoom(teamNumber_, order, 0, gas ? 1 : 0, delay);
        break;
    default: break;
    }
}

void ElementLeader::LeadCivilian() {
    LeadCharacter(o_.leaderCivilian, false);
}

void ElementLeader::LeadSuspect() {
    LeadCharacter(o_.leaderSuspect, true);
}

// Takes the officer's pointer by reference so that it can let the character go. Restraining
// returns early and keeps the usual four seconds between decisions; the other outcomes reset the
// time so that the leader soon turns to the next matter.
void ElementLeader::LeadCharacter(AICharacter*& kept, bool suspect) {
    AICharacter* c = kept;
    if (!c) return;
    // A character no longer present gets -1, matches none of the conditions and is dropped at the
    // end.
    const int32_t condition = c->IsPresent() ? c->Condition() : -1;
    if (condition == kCharComplying) {
        if (team_->action == kActRestrain && team_->targetBrain == c) return;
        const TeamOrder order(Cmd::Restrain, HandleTo(c->character).h, EntityHandle(), c->character->GetPos(), 1);
        // For a suspect the line is always the dynamic one; for a civilian it follows the side's
        // current mode.
        handlers_->OrderRestrain(teamNumber_, order, Say("RESTRAIN", suspect ? "DYNAMIC" : nullptr));
        return;
    }
    if (condition == kCharSecured || condition == kCharDowned) {
        const TeamOrder order(Cmd::Evacuate, HandleTo(c->character).h, EntityHandle(), c->character->GetPos(), 1);
        handlers_->OrderEvacuate(order, o_.character);
    } else if (condition == kCharDead) {
        // The dead need no order: they are marked for evacuation right here, and Run lets go of
        // them on its next decision because the flag is set.
        c->evacuationPending = 1;
        c->character->mMarkedToEvac.NoticeChange();
        c->character->mMarkedToEvac.value = 1;
    } else {
        kept = nullptr;
    }
    o_.leaderDecisionTime = 0.0f;
}
