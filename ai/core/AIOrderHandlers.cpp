// The manager's order handlers: each order is checked, the addressed team is
// reset and given its new action, and the team's new status is published
// through the status entity; the reports act on the target's brain or on the
// reporting officer's own team. Orders come from clients, so every handle is
// resolved here and must name the kind the order is about.
#include <cstdio>

#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CommandTypes.h"
#include "ai/core/OrderDispatch.h"
#include "ai/core/TeamOrder.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"

namespace {

constexpr int32_t kEventDumbOrder = 17;

bool IsTeam(int32_t team) {
    return team >= 0 && team < kTeamCount;
}

// Side 1's team numbers are side 0's plus 3, and this test relies on the element having the
// highest number of its side.
int32_t SideOfTeam(int32_t team) {
    return team > kTeamElement ? 1 : 0;
}

// 1 the good camp, 0 the bad one.
uint8_t CampOfSide(int32_t side) {
    // The camp is read from the leader's character; without a leader or a character the answer is
    // 0.
    AIOfficer* leader = AI_Entity::GetLeader(side);
    return leader && leader->character && leader->character->mAIFriendly.value == 1 ? 1 : 0;
}

// A handle that resolves to nothing and one naming another kind of entity both give null, so
// callers need one test.
GameEntity* ServerEntityOfKind(const EntityHandle& handle, const char* kind) {
    GameEntity* e = handle.GetServerEntity();
    return e && e->IsKindOf(kind) ? e : nullptr;
}

// The cube cell of a cell entity: by its room, else by its name; 65535 when none.
uint16_t CubeCellOfEntity(GameEntity* room) {
    // Without a cell map the answer is kNoCell. CheckRoomOrder refuses on that, which is why
    // RoomOrder can use gCubeCellMap untested.
    if (!room || !gCubeCellMap) return kNoCell;
    NavWorld& world = TheNavWorld();
    const int rooms = world.RoomCount();
    for (int i = 0; i < rooms; ++i) {
        NavRoom* r = world.RoomAt(i);
        // The first matching room decides, even when it has no cell; the name is tried when no
        // room matches.
        if (r && r->Entity() == room) return gCubeCellMap->FindCellByEntity(r);
    }
    const char* name = room->GetName();
    return name && *name ? gCubeCellMap->FindCellByName(name) : kNoCell;
}

GVector WorldOf(const GridPoint& p) {
    GVector w;
    GridToWorld(p, w);
    return w;
}

// What a team order is about once its handles are checked.
struct CheckedOrder {
    uint16_t cell = kNoCell;
    GameEntity* door = nullptr;
    GridPoint point;
};

// The record's door may be empty; a set one must name a door.
bool CheckDoor(const TeamOrder& order, CheckedOrder& out) {
    if (order.door.magic == 0) return true;
    out.door = ServerEntityOfKind(order.door, "door");
    if (!out.door) RefuseOrder(order.command, "the door handle names no door");
    return out.door != nullptr;
}

// A room order: the target is a cell with a cube cell, the door (if any) a door.
bool CheckRoomOrder(int32_t team, const TeamOrder& order, CheckedOrder& out) {
    // The checks run before anything is changed, so a refused order leaves the team and the room's
    // cleared flag as they were.
    if (!IsTeam(team)) {
        RefuseOrder(order.command, "no such team");
        return false;
    }
    GameEntity* room = ServerEntityOfKind(order.target, "cell");
    if (!room) {
        RefuseOrder(order.command, "the target names no room");
        return false;
    }
    out.cell = CubeCellOfEntity(room);
    if (out.cell == kNoCell) {
        RefuseOrder(order.command, "the room has no AI cell");
        return false;
    }
    if (!CheckDoor(order, out)) return false;
    WorldToGrid(order.point, out.point);
    return true;
}

bool CheckPointOrder(int32_t team, const TeamOrder& order, CheckedOrder& out) {
    // The handles are left to the caller, because their meaning differs by order: a character, a
    // device, a door or nothing.
    if (!IsTeam(team)) {
        RefuseOrder(order.command, "no such team");
        return false;
    }
    WorldToGrid(order.point, out.point);
    return true;
}

// The first closed door on the line from the team's entry point to its target point.
GameEntity* DoorOnEntryLine(const AITeam& t) {
    // RoomOrder calls this after the start operation, so that it looks along the new order's
    // points.
    if (!t.entryPoint.IsSet() || !t.targetPoint.IsSet()) return nullptr;
    GridPoint from = t.entryPoint;
    NavDoor* door = nullptr;
    if (!FindDoorOnLine(from, t.targetPoint, door, false) || !door) return nullptr;
    return door->Entity();
}

// A handle naming the entity (none for null), for the status entity's setters.
struct HandleTo {
    // Callers use this as a temporary, so h lasts until the end of the statement; a reference to
    // it must not be kept.
    explicit HandleTo(const GameEntity* e) {
        if (e) h.SetFromEntity(e);
    }
    EntityHandle h;
};

// The key of a report's answer by the target's kind: suspect, civilian, else hostage.
const char* ByKind(const Char& c, const char* suspect, const char* civilian, const char* hostage) {
    const int32_t type = c.mCharType.value;
    return type == 3 ? suspect : type == 2 ? civilian : hostage;
}

// The change is announced before the value is written, the same order as MarkChanged in the meter
// upkeep. Going through this helper keeps the two steps together.
template <class Var, class Value> void SetVar(Var& var, Value value) {
    var.NoticeChange();
    var.value = value;
}

} // namespace

// The mover reads sideDynamic when it picks an officer's pace and when it judges a stale move, so
// marking a side changes how characters walk from the next command on. Nothing here sets the flag
// back.
void AI_Entity::MarkSideCompromised(int32_t side) {
    if (side != 0 && side != 1) return;
    if (status) status->GoDynamic(side);
    lastDynamicEvent[side] = now;
    sideDynamic[side] = 1;
}

// ---- Team orders ----

namespace {

// How a room order treats the room's cleared flag for the team's camp.
enum class ClearedRule { kWhenSet, kAlways, kNever };
// Which door a room order publishes: the record's, or failing that the one on the entry line.
enum class DoorRule { kRecord, kRecordOrLine };

// The shared road of the room orders: check, reset, the cleared flag, the
// team's start operation, then the team's new status and the split.
template <class Start>
void RoomOrder(AI_Entity& ai, int32_t team, const TeamOrder& order, ClearedRule cleared, DoorRule doors,
               bool locationFirst, Start start) {
    CheckedOrder o;
    if (!CheckRoomOrder(team, order, o)) return;
    AITeam& t = *ai.teams[team];
    const auto t8 = static_cast<int8_t>(team);
    const uint8_t camp = CampOfSide(SideOfTeam(team));
    t.ResetForNewOrder();
    CubeCell& cell = gCubeCellMap->GetCubeCell(o.cell);
    // kAlways drops the camp's cleared flag outright, kWhenSet drops it if it is set, and kNever
    // leaves it.
    if (cleared == ClearedRule::kAlways || (cleared == ClearedRule::kWhenSet && cell.IsCleared(camp)))
        cell.ResetCleared(camp);
    // Before start there is no new entry line to look along, so the door goes out as the order
    // gave it.
    if (locationFirst && ai.status) ai.status->SetLastLocation(order.target, order.door, order.point, t8);
    start(t, o);
    if (ai.status) {
        // This reads as (o.door || doors == kRecord) ? o.door : DoorOnEntryLine(t). A checked door
        // wins, and under kRecord a missing door is published as none rather than searched for.
        GameEntity* door = o.door || doors == DoorRule::kRecord ? o.door : DoorOnEntryLine(t);
        if (!locationFirst) ai.status->SetLastLocation(order.target, HandleTo(door).h, order.point, t8);
        ai.status->SetTeamCommand(WorldOf(t.entryPoint), order.command, EntityHandle(), t8, 1);
    }
    // Comes last because an element order has its status copied to both pairs here; run earlier,
    // it would hand them the status of the previous order.
    ai.IssueTeamCommand(team);
}

// The orders about a point or a character: check, reset, start, publish.
template <class Start>
void PointOrder(AI_Entity& ai, int32_t team, const TeamOrder& order, const EntityHandle& lastCell,
                const EntityHandle& lastDoor, const GVector& commandPoint, const EntityHandle& character,
                Start start) {
    // The team number must have passed IsTeam already, since it is used as an index without a
    // test.
    AITeam& t = *ai.teams[team];
    const auto t8 = static_cast<int8_t>(team);
    t.ResetForNewOrder();
    start(t);
    // Without a status entity the action still starts and the pairs are still kept in step; the
    // publishing alone is skipped.
    if (ai.status) {
        ai.status->SetLastLocation(lastCell, lastDoor, order.point, t8);
        ai.status->SetTeamCommand(commandPoint, order.command, character, t8, 1);
    }
    ai.IssueTeamCommand(team);
}

} // namespace

void AI_Entity::OrderClearRoom(int32_t team, const TeamOrder& order, int32_t bang, int32_t gas, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kWhenSet, DoorRule::kRecordOrLine, false,
              [&](AITeam& t, const CheckedOrder& o) {
                  // Unset first, so that DoorOnEntryLine finds no door, rather than one chosen by
                  // an older target, should BeginClearRoom set no target point.
                  t.targetPoint = GridPoint();
                  t.BeginClearRoom(o.cell, o.point, now + delay, static_cast<uint8_t>(bang),
                                   static_cast<uint8_t>(gas));
              });
}

void AI_Entity::OrderSearchLeft(int32_t team, const TeamOrder& order, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kWhenSet, DoorRule::kRecord, false,
              [&](AITeam& t, const CheckedOrder& o) {
                  t.targetPoint = GridPoint();
                  // The last argument is the side to search: -1 here, 1 in OrderSearchRight and 0
                  // in OrderStackClear. TransferTeamAction passes searchSide in the same place.
                  t.BeginSidedClear(o.cell, o.point, now + delay, 0, 0, -1);
              });
}

void AI_Entity::OrderSearchRight(int32_t team, const TeamOrder& order, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kWhenSet, DoorRule::kRecord, false,
              [&](AITeam& t, const CheckedOrder& o) {
                  t.targetPoint = GridPoint();
                  t.BeginSidedClear(o.cell, o.point, now + delay, 0, 0, 1);
              });
}

void AI_Entity::OrderStackClear(int32_t team, const TeamOrder& order, int32_t gas, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kAlways, DoorRule::kRecord, false,
              [&](AITeam& t, const CheckedOrder& o) {
                  t.BeginSidedClear(o.cell, o.point, now + delay, 0, static_cast<uint8_t>(gas), 0);
              });
}

void AI_Entity::OrderStack(int32_t team, const TeamOrder& order, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kAlways, DoorRule::kRecordOrLine, false,
              [&](AITeam& t, const CheckedOrder& o) {
                  t.targetPoint = GridPoint();
                  t.settled = 0;
                  t.BeginStack(o.cell, o.point, now + delay, 1);
              });
}

// Whether the door is tried or picked follows from the published command.
void AI_Entity::OrderTryDoor(int32_t team, const TeamOrder& order, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kAlways, DoorRule::kRecord, false,
              [&](AITeam& t, const CheckedOrder& o) { t.BeginTryDoor(o.cell, o.point, now + delay); });
}

// The room's cleared flag stays as it is; the last location goes out before the action starts.
void AI_Entity::OrderMirror(int32_t team, const TeamOrder& order, float delay) {
    RoomOrder(*this, team, order, ClearedRule::kNever, DoorRule::kRecord, true,
              [&](AITeam& t, const CheckedOrder& o) { t.BeginMirror(o.cell, o.point, now + delay); });
}

void AI_Entity::OrderFallIn(int32_t team, float delay) {
    if (!IsTeam(team)) return RefuseOrder(Cmd::FallIn, "no such team");
    AIOfficer* leader = GetLeader(SideOfTeam(team));
    const GVector at = leader && leader->character ? leader->character->GetPos() : WorldOf(GridPoint());
    // This order arrives without a record, so one is built around the leader's position to fit
    // PointOrder. With no leader the point is the world form of an unset grid point, and the
    // published character is empty.
    const TeamOrder order(Cmd::FallIn, EntityHandle(), EntityHandle(), at, 1);
    PointOrder(*this, team, order, EntityHandle(), EntityHandle(), at, HandleTo(leader ? leader->character : nullptr).h,
               [&](AITeam& t) { t.BeginFallIn(now + delay, 0, 1); });
}

void AI_Entity::OrderCover(int32_t team, const TeamOrder& order, float delay) {
    CheckedOrder o;
    if (!CheckPointOrder(team, order, o)) return;
    AICharacter* threat = nullptr;
    // The threat is optional. An empty target handle leaves it null, a set handle that names no
    // character refuses the order, and a character without a brain gives a null threat while the
    // order goes ahead.
    if (order.target.magic != 0) {
        GameEntity* target = ServerEntityOfKind(order.target, "char");
        if (!target) return RefuseOrder(order.command, "the target names no character");
        threat = FindAICharacter(target);
    }
    PointOrder(*this, team, order, EntityHandle(), EntityHandle(), order.point, EntityHandle(),
               [&](AITeam& t) { t.BeginMoveToCover(o.point, threat, now + delay); });
}

void AI_Entity::OrderRestrain(int32_t team, const TeamOrder& order, float delay) {
    CheckedOrder o;
    if (!CheckPointOrder(team, order, o)) return;
    GameEntity* target = ServerEntityOfKind(order.target, "char");
    if (!target) return RefuseOrder(order.command, "the target names no character");
    // The last location keeps the order's own point, while the team command is published at the
    // target's position with the target's handle.
    PointOrder(*this, team, order, EntityHandle(), EntityHandle(), target->GetPos(), order.target,
               [&](AITeam& t) { t.BeginRestrain(FindAICharacter(target), now + delay); });
}

// A trigger or a door; the point is the device's own when it lies in a room.
void AI_Entity::OrderDisable(int32_t team, const TeamOrder& order, float delay) {
    CheckedOrder o;
    if (!CheckPointOrder(team, order, o)) return;
    // A trigger is tried before a door, the same preference TransferTeamAction has when it passes
    // the device to a pair.
    GameEntity* device = ServerEntityOfKind(order.target, "trigger");
    if (!device) device = ServerEntityOfKind(order.target, "door");
    if (!device) return RefuseOrder(order.command, "the target names no trigger or door");
    // This moves the point the team works with; the status still gets the order's point. A device
    // outside the rooms leaves the ordered point in place.
    if (FindCellEntityAt(device->GetPos())) WorldToGrid(device->GetPos(), o.point);
    PointOrder(*this, team, order, EntityHandle(), EntityHandle(), order.point, EntityHandle(),
               [&](AITeam& t) { t.BeginDisable(device, o.point, now + delay); });
}

namespace {

// start gets the grid form of the point and the status the world form. The order's target and door
// handles are not used.
template <class Start> void DeployAtPoint(AI_Entity& ai, int32_t team, const TeamOrder& order, Start start) {
    CheckedOrder o;
    if (!CheckPointOrder(team, order, o)) return;
    PointOrder(ai, team, order, EntityHandle(), EntityHandle(), order.point, EntityHandle(),
               [&](AITeam& t) { start(t, o.point); });
}

// The deploys at a door: the record's door must name one.
template <class Start> void DeployAtDoor(AI_Entity& ai, int32_t team, const TeamOrder& order, Start start) {
    CheckedOrder o;
    if (!CheckPointOrder(team, order, o)) return;
    // In the room orders the door may be empty; here it is what the team works on, so an order
    // without one is refused.
    GameEntity* door = ServerEntityOfKind(order.door, "door");
    if (!door) return RefuseOrder(order.command, "the door handle names no door");
    PointOrder(ai, team, order, order.target, order.door, order.point, EntityHandle(),
               [&](AITeam& t) { start(t, door); });
}

} // namespace

void AI_Entity::OrderDeployChem(int32_t team, const TeamOrder& order, float delay) {
    DeployAtPoint(*this, team, order, [&](AITeam& t, const GridPoint& p) { t.BeginDeployChem(p, now + delay); });
}

void AI_Entity::OrderDeployBang(int32_t team, const TeamOrder& order, float delay) {
    DeployAtPoint(*this, team, order, [&](AITeam& t, const GridPoint& p) { t.BeginDeployBang(p, now + delay); });
}

void AI_Entity::OrderDeployGas(int32_t team, const TeamOrder& order, float delay) {
    DeployAtPoint(*this, team, order, [&](AITeam& t, const GridPoint& p) { t.BeginDeployGas(p, now + delay); });
}

void AI_Entity::OrderDeployC2(int32_t team, const TeamOrder& order, float delay) {
    DeployAtDoor(*this, team, order, [&](AITeam& t, GameEntity* door) { t.BeginDeployC2(door, now + delay); });
}

void AI_Entity::OrderDeploySlug(int32_t team, const TeamOrder& order, float delay) {
    DeployAtDoor(*this, team, order, [&](AITeam& t, GameEntity* door) { t.BeginDeploySlug(door, now + delay); });
}

// The player reports a room cleared: it is marked for his camp, and the team
// working on that room stops and covers its exits.
void AI_Entity::OrderCleared(int32_t team, const TeamOrder& order, GameEntity* sender) {
    GameEntity* room = ServerEntityOfKind(order.target, "cell");
    // A null room gives kNoCell, so one refusal covers a wrong handle, a room without a cell and a
    // missing cell map.
    const uint16_t cell = CubeCellOfEntity(room);
    if (cell == kNoCell) return RefuseOrder(order.command, "the target names no room with an AI cell");
    Char* reporter = AsChar(sender);
    // The mark is made before the team is looked at, so a report with no valid team still marks
    // the room. A sender who is no character counts as camp 0.
    gCubeCellMap->GetCubeCell(cell).MarkCleared(reporter && reporter->mAIFriendly.value == 1 ? 1 : 0);
    if (!IsTeam(team) || teams[team]->targetCell != cell || !status) return;
    const int32_t command = status->GetCommand(team);
    // Both ranges rely on the numeric order of the Cmd values: a command added inside one of them
    // will also be ended by this report.
    if ((command >= Cmd::BreachBang && command <= Cmd::SearchCont) ||
        (command >= Cmd::Stack && command <= Cmd::StackGasClear)) {
        teams[team]->FallBackToCoverExits();
        teams[team]->BeginCleared(now);
    }
}

// ---- Keeping the element and its pairs consistent ----

void AI_Entity::IssueTeamCommand(int32_t team) {
    // splitState tells whether a side works as one element or as separate pairs. An element order
    // sets both pairs' own actions to none and gives them its published status. The first pair
    // order after that splits the element: the other pair carries on with the element's action and
    // status, and the element goes to none. Further pair orders change nothing here.
    if (!IsTeam(team)) return;
    const int32_t side = SideOfTeam(team);
    const int32_t red = side * 3 + kTeamRed;
    const int32_t blue = side * 3 + kTeamBlue;
    const int32_t element = side * 3 + kTeamElement;
    // The element's published status handed to a pair.
    auto takeElementStatus = [&](int32_t pair) {
        if (!status) return;
        const auto e = static_cast<int8_t>(element);
        status->SetLastLocation(status->GetLastCellVar(e), status->GetLastDoorVar(e), status->GetLastPoint(e),
                                static_cast<int8_t>(pair));
        status->SetTeamCommand(status->GetCommandPoint(e), status->GetCommand(e), HandleTo(status->GetCharacter(e)).h,
                               static_cast<int8_t>(pair), 1);
    };
    if (team == element) {
        splitState[side] = static_cast<uint8_t>(element);
        teams[red]->SetTeamAction(kActNone, now);
        teams[blue]->SetTeamAction(kActNone, now);
        takeElementStatus(red);
        takeElementStatus(blue);
        return;
    }
    // The side is already split, so the other pair has work of its own and must keep it.
    if (splitState[side] != element) return;
    const int32_t other = team == red ? blue : red;
    splitState[side] = static_cast<uint8_t>(team);
    // Action and status are copied from the element before the steps below set both to none; the
    // other way round the pair would inherit nothing.
    TransferTeamAction(element, other);
    takeElementStatus(other);
    if (status) {
        const auto e = static_cast<int8_t>(element);
        status->SetTeamCommand(status->GetCommandPoint(e), Cmd::None, HandleTo(status->GetCharacter(e)).h, e, 0);
    }
    teams[element]->SetTeamAction(kActNone, now);
}

// Gives one team the action of another, without the reset that a new order makes. Work in progress
// is not resumed midway: the phases of an action lead to the Begin operation that starts it, with
// now as its time.
void AI_Entity::TransferTeamAction(int32_t from, int32_t to) {
    if (!IsTeam(from) || !IsTeam(to)) return;
    AITeam& f = *teams[from];
    AITeam& t = *teams[to];
    // Nothing is transferred to a team whose point is unset, or from an action numbered 30 or
    // above; the receiver then keeps its own action.
    if (!t.point.IsSet() || f.action >= 30) return;
    // Room actions need the source's cell; without one their cases do nothing and the receiver's
    // action stands.
    const bool cell = f.targetCell != kNoCell;
    switch (f.action) {
    case kActNone: t.SetTeamAction(kActNone, now); break;
    case kActMoveToClear:
    case kActClear:
    case kActClearing:
        if (cell) t.BeginSidedClear(f.targetCell, f.targetPoint, now, f.bang, f.gas, f.searchSide);
        break;
    case kActFollow: t.BeginFallIn(now, 0, 0); break;
    case kActMove: t.BeginMove(f.targetPoint, now); break;
    case kActMoveToOpen:
    case kActOpen:
    case kActOpening:
        if (cell) t.BeginTryDoor(f.targetCell, f.targetPoint, now);
        break;
    case kActMoveToCover: t.BeginMoveToCover(f.coverPoint, f.targetBrain, now); break;
    case kActOpenToClear:
    case kActOpeningToClear:
        if (cell) t.BeginClearRoom(f.targetCell, f.targetPoint, now, f.bang, f.gas);
        break;
    case kActCoverExits: t.BeginCleared(now); break;
    case kActBanging:
    case kActInPosition:
    case kActMoveToPosition:
    case kActPieing:
    case kActMovingToPie:
    case kActMovingToBang:
        if (cell) t.BeginStack(f.targetCell, f.targetPoint, now, 0);
        // Positioning, pieing and banging all start over as a stack on the source's cell.
        break;
    case kActDeployBang: t.BeginDeployBang(f.targetPoint, now); break;
    case kActDeployGas: t.BeginDeployGas(f.targetPoint, now); break;
    case kActDeployC2: t.BeginDeployC2(f.GetTargetDoor(), now); break;
    case kActDeployChem: t.BeginDeployChem(f.targetPoint, now); break;
    case kActDeploySlug: t.BeginDeploySlug(f.GetTargetDoor(), now); break;
    case kActRestrain: t.BeginRestrain(f.targetBrain, now); break;
    case kActDisable: {
        GameEntity* device = f.GetTargetTrigger();
        t.BeginDisable(device ? device : f.GetTargetDoor(), f.targetPoint, now);
        break;
    }
    case kActMirroring:
    case kActMovingToMirror:
        if (cell) t.BeginMirror(f.targetCell, f.targetPoint, now);
        break;
    default: break; // looking and securing weapons are not carried over
    }
}

// ---- Reports about characters ----

namespace {

// The target of a report: a character with a brain; null (with the line) otherwise.
AICharacter* ReportTarget(AI_Entity& ai, const TeamOrder& order) {
    GameEntity* target = ServerEntityOfKind(order.target, "char");
    // A brain whose character is gone is refused too, which lets the report handlers use
    // brain->character untested.
    AICharacter* brain = target ? ai.FindAICharacter(target) : nullptr;
    if (!brain || !brain->character) {
        RefuseOrder(order.command, "the target names no character with a brain");
        return nullptr;
    }
    return brain;
}

// The nearest available officer to the target answers over the radio; nobody when none is.
void OfficerAnswers(AI_Entity& ai, AICharacter& target, const char* key) {
    if (AIOfficer* officer = ai.FindNearestAvailableOfficer(target.position))
        officer->Say(ai.now, key, 0, "ALL", nullptr, 2);
}

void DumbOrder(GameEntity* sender) {
    if (sender) SendGameEvent(kEventDumbOrder, *sender, nullptr);
}

bool IsFree(int32_t condition) {
    return condition == kCharStanding || condition == kCharComplying;
}

} // namespace

void AI_Entity::OrderEvacuate(const TeamOrder& order, GameEntity* sender) {
    AICharacter* brain = ReportTarget(*this, order);
    if (!brain) return;
    Char& c = *brain->character;
    const int32_t condition = c.mState.value;
    // The order fits a character who is neither free nor dead: it is noted as reported, and a
    // secured or downed one also gets OnEvacuateOrder. For a free or dead one an officer answers
    // over the radio and the sender gets the dumb order event.
    if (!IsFree(condition) && condition != kCharDead) {
        if (condition == kCharSecured || condition == kCharDowned) brain->OnEvacuateOrder(now);
        brain->reported = 1;
        return;
    }
    // Death is tested first, so a dead officer gets the neutralized answer and not OFR_STANDING.
    const char* key = condition == kCharDead ? ByKind(c, "SUS_NEUT_YES", "CIVI_NEUT_YES", "HOST_NEUT_YES")
                      : brain->kind == kBrainOfficer ? "OFR_STANDING"
                                                     : ByKind(c, "SUS_EVAC_NO", "CIVI_EVAC_NO", "HOST_EVAC_NO");
    OfficerAnswers(*this, *brain, key);
    DumbOrder(sender);
}

void AI_Entity::ReportDown(const TeamOrder& order, GameEntity* sender) {
    AICharacter* brain = ReportTarget(*this, order);
    if (!brain) return;
    Char& c = *brain->character;
    const int32_t condition = c.mState.value;
    if (condition == kCharDowned) {
        brain->reported = 1;
        SetVar(c.mMarkedDown, 1);
        return;
    }
    const bool dead = condition == kCharDead;
    const char* key = dead ? ByKind(c, "SUS_NEUT_YES", "CIVI_NEUT_YES", "HOST_NEUT_YES")
                      : brain->kind == kBrainOfficer ? "OFR_STANDING"
                                                     : ByKind(c, "SUS_STANDING", "CIVI_STANDING", "HOST_STANDING");
    OfficerAnswers(*this, *brain, key);
    // The report did not fit, but the target is dead, so it gets the two marks ReportNeutralized
    // sets; reported and evacuationPending stay as they were.
    if (dead) {
        SetVar(c.mMarkedToEvac, 1);
        SetVar(c.mMarkedNeutralized, 1);
    }
    DumbOrder(sender);
}

void AI_Entity::ReportNeutralized(const TeamOrder& order, GameEntity* sender) {
    AICharacter* brain = ReportTarget(*this, order);
    if (!brain) return;
    Char& c = *brain->character;
    const int32_t condition = c.mState.value;
    if (condition == kCharDead) {
        brain->reported = 1;
        brain->evacuationPending = 1;
        SetVar(c.mMarkedToEvac, 1);
        SetVar(c.mMarkedNeutralized, 1);
        return;
    }
    // A free target gets the standing answer, and one in another living condition the
    // not-neutralized one: a downed suspect gives SUSPECT_NEUT_NO.
    const char* key = IsFree(condition) ? ByKind(c, "SUS_STANDING", "CIVI_STANDING", "HOST_STANDING")
                                        : ByKind(c, "SUSPECT_NEUT_NO", "CIVI_NEUT_NO", "HOST_NEUT_NO");
    OfficerAnswers(*this, *brain, key);
    // The target is not dead but is down, so it gets the mark that ReportDown would have set, and
    // the sender still gets the dumb order event.
    if (condition == kCharDowned) SetVar(c.mMarkedDown, 1);
    DumbOrder(sender);
}

void AI_Entity::ReportContact(const TeamOrder& order) {
    if (AICharacter* brain = ReportTarget(*this, order)) brain->contactReported = 1;
}

// The shout of the reporting player's own officer: the one shouted at (or,
// shouting at nobody, everyone about) is disturbed, and the shout is heard.
void AI_Entity::ReportCompliance(const TeamOrder& order, GameEntity* sender) {
    AICharacter* shouter = FindAICharacter(sender);
    if (!shouter || shouter->kind != kBrainOfficer) return RefuseOrder(order.command, "the sender has no officer brain");
    GameEntity* target = ServerEntityOfKind(order.target, "char");
    // A target that is no character, or has no brain, is handled like a shout at nobody and takes
    // the wide branch.
    AICharacter* brain = target ? FindAICharacter(target) : nullptr;
    if (brain) {
        // Bystanders are disturbed here by sight alone and noted with time 0, while the target is
        // noted below with the present time whether or not it sees the officer.
        DisturbByOfficer(*shouter, false);
        brain->NoteDisturbance(now, static_cast<uint8_t>(shouter->index));
        if (brain->IsPlaced()) {
            const int64_t dx = brain->position.x - shouter->position.x;
            const int64_t dy = brain->position.y - shouter->position.y;
            const int64_t dz = brain->position.z - shouter->position.z;
            // The squared distance is left in the shouter's position and read from there for
            // OnYelledAt. The products are taken in 64 bits before the sum is narrowed; offsets of
            // 30, 0 and 40 give 2500.
            shouter->position.distSq = static_cast<uint32_t>(dx * dx + dy * dy + dz * dz);
            // The shout itself weighs on the target, as an AI officer's does.
            brain->OnYelledAt(shouter->position.distSq, now);
        }
    } else {
        DisturbByOfficer(*shouter, true);
    }
    shouter->PropagateNoise(gAITuning.YellAtSuspect, now);
}

// Goes over the suspects and civilians that are placed and active; officers are not disturbed.
// Sight in either direction is enough. With wide set, one seen lately by anyone, or hiding in bed,
// also counts when it is within reach.
void AI_Entity::DisturbByOfficer(AICharacter& officer, bool wide) {
    const int64_t reach = static_cast<int64_t>(gAITuning.CoverDistance) * gAITuning.CoverDistance;
    auto consider = [&](AICharacter& other) {
        if (!other.IsPlaced() || !other.IsActive()) return;
        bool disturb = other.vision.CanSee(&officer, false) || officer.vision.CanSee(&other, false);
        if (!disturb && wide) {
            const bool seenLately = other.vision.lastSeenByAnyone + gAITuning.NotSeenDelay >= now;
            const bool inBed = other.Condition() == kCharHiding && other.hidesInBed;
            const int64_t dx = other.position.x - officer.position.x;
            const int64_t dy = other.position.y - officer.position.y;
            const int64_t dz = other.position.z - officer.position.z;
            // A height difference up to 36 is ignored and a larger one weighs ten times its
            // square, so other levels count as much farther away: offsets 30 and 40 give 2500 at
            // height 20 but 18500 at height 40.
            const int64_t d = dx * dx + dz * dz + (dy > 36 || dy < -36 ? 10 * dy * dy : 0);
            other.position.distSq = static_cast<uint32_t>(d);
            disturb = (seenLately || inBed) && d < reach;
        }
        if (disturb) other.NoteDisturbance(0.0f, static_cast<uint8_t>(officer.index));
    };
    for (int i = 0; i < suspectCount; ++i)
        consider(suspects[i]);
    for (int i = 0; i < civilianCount; ++i)
        consider(civilians[i]);
}

// ---- Reports of a player who plays an officer ----

namespace {

// The sender's own officer brain and its team; null when it has none, or no team.
AIOfficer* ReportingOfficer(AI_Entity& ai, GameEntity* sender, AITeam*& team) {
    AICharacter* brain = ai.FindAICharacter(sender);
    team = nullptr;
    if (!brain || brain->kind != kBrainOfficer) return nullptr;
    // The cast rests on the kind test above. An officer whose team number is out of range is still
    // returned, with team null, so callers test both.
    auto* officer = static_cast<AIOfficer*>(brain);
    const int32_t number = officer->GetTeam();
    if (IsTeam(number)) team = ai.teams[number].get();
    return officer;
}

} // namespace

void AI_Entity::OfficerInPosition(GameEntity* sender) {
    AITeam* team = nullptr;
    AIOfficer* officer = ReportingOfficer(*this, sender, team);
    // The state is set on the reporting officer alone, together with his team's number.
    if (officer && team) officer->SetCommandState(CmdState::InPosition, static_cast<uint8_t>(team->Number()));
}

void AI_Entity::OfficerAbortOrder(GameEntity* sender) {
    AITeam* team = nullptr;
    // The whole team falls back and not just the sender, as after a cleared report, but no
    // BeginCleared follows.
    if (ReportingOfficer(*this, sender, team) && team) team->FallBackToCoverExits();
}

void AI_Entity::OfficerCompleteOrder(GameEntity* sender) {
    AITeam* team = nullptr;
    if (ReportingOfficer(*this, sender, team) && team) team->FinishItemAction();
}

void AI_Entity::OfficerAnswer(GameEntity* sender, int32_t refused, int32_t doorKind) {
    AITeam* team = nullptr;
    AIOfficer* officer = ReportingOfficer(*this, sender, team);
    // The officer is passed along so that the team can tell which member answered; both values are
    // narrowed to a byte.
    if (officer && team) team->OnMemberItemEvent(officer, static_cast<uint8_t>(refused), static_cast<uint8_t>(doorKind));
}
