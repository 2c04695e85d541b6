/*
 * Takes team orders as loose fields, checks them, and passes each to the matching handler of the
 * AI. Orders from the games arrive at the service object, go through DispatchOrderFields for
 * checking and packing into a TeamOrder, and end in the switch of DispatchTeamOrder. Code that
 * already holds a TeamOrder can enter at that last step, without the field checks. The service
 * must be installed before orders can arrive through it, and the handlers are looked up anew for
 * each order, so one that comes while the AI is off is dropped with a console line.
 */
#include "ai/core/OrderDispatch.h"

#include <cmath>
#include <cstdio>

#include "ai/core/CommandTypes.h"
#include "ai/core/DoorLockMarker.h"
#include "ai/core/TeamOrder.h"
#include "ai/core/TeamOrderHandlers.h"
#include "engine/DebugPrint.h"
#include "game/entity/AIServices.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"

namespace {

// The console line reaches the debug log as well, once.
void DropLine(const char* text) {
    TheEntityApp().ConsoleText(text);
}

// Returns nothing, so the void functions below can report and leave in one return statement.
void DropOrder(int32_t command, const char* why) {
    RefuseOrder(command, why);
}

// Marks the order's door as known locked when the handle names a door; false when it names none.
bool MarkOrderDoorLocked(const TeamOrder& order) {
    // The handle may resolve to no entity or to something other than a door; both are ruled out
    // before the door is marked.
    GameEntity* door = order.door.GetServerEntity();
    if (!door || !door->IsKindOf("door")) return false;
    MarkDoorKnownLocked(*door);
    return true;
}

class OrderDispatchService : public TeamOrderDispatch {
public:
    void DispatchTeamOrder(int32_t command, const EntityHandle& target, const EntityHandle& second,
                           const GVector& point, int32_t sideFlag, int32_t valueA, int32_t valueB,
                           GameEntity* character) override {
        DispatchOrderFields(command, target, second, point, sideFlag, valueA, valueB, character);
    }
};

// Lives as long as the program, so the pointer handed out by InstallTeamOrderDispatch stays valid.
OrderDispatchService sService;

} // namespace

void RefuseOrder(int32_t command, const char* why) {
    char line[128];
    // A reason too long for the buffer is cut off, never written past its end.
    std::snprintf(line, sizeof line, "Order %d dropped: %s", static_cast<int>(command), why);
    DropLine(line);
}

void DispatchOrderFields(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                         int32_t side, int32_t red, int32_t blue, GameEntity* sender) {
    // The checks run before the order is built and stop at the first failure, so a bad order gives
    // one console line, not several.
    if (!IsCommandType(command)) return DropOrder(command, "no such command");
    if (red < 0 || red > 15 || blue < 0 || blue > 15) return DropOrder(command, "bad team flags");
    // A NaN or infinite coordinate would otherwise travel on into the handlers with the order.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return DropOrder(command, "bad point");
    const TeamOrder order(command, target, door, point, 1);
    // Any nonzero side becomes 1, so the dispatch sees only 0 or 1 from here.
    DispatchTeamOrder(order, red, blue, side ? 1 : 0, sender);
}

void DispatchTeamOrder(const TeamOrder& order, int32_t red, int32_t blue, int32_t side, GameEntity* sender) {
    TeamOrderHandlerService* ai = TheTeamOrderHandlers();
    if (!ai) return DropOrder(order.command, "the AI is off");
    // Worked out for every command, though the reports and officer answers below go by the sender
    // or the order and leave it unused.
    const int32_t team = TeamFromFlags(red, blue, side);
    char line[96];
    std::snprintf(line, sizeof line, "Order %d (%s) for team %d", static_cast<int>(order.command),
                  CommandTypeName(order.command), static_cast<int>(team));
    DebugPrintLine(line);
    switch (order.command) {
    case Cmd::Compromised: ai->MarkSideCompromised(side); break;
    case Cmd::Compliance: ai->ReportCompliance(order, sender); break;
    // In the OrderClearRoom calls the two numbers after the order tell the entries apart: 1, 0 for
    // the bang commands, 0, 1 for the gas commands and 0, 0 for a plain clear or search.
    case Cmd::BreachBang:
    case Cmd::BangClear: ai->OrderClearRoom(team, order, 1, 0, 0.0f); break;
    case Cmd::BreachClear:
    case Cmd::Clear:
    case Cmd::SearchCont: ai->OrderClearRoom(team, order, 0, 0, 0.0f); break;
    case Cmd::BreachGasClear:
    case Cmd::GasClear: ai->OrderClearRoom(team, order, 0, 1, 0.0f); break;
    case Cmd::SearchLeft: ai->OrderSearchLeft(team, order, 0.0f); break;
    case Cmd::SearchRight: ai->OrderSearchRight(team, order, 0.0f); break;
    case Cmd::Cover: ai->OrderCover(team, order, 0.0f); break;
    // Passes no order, so a door, target or point sent with this command has no effect.
    case Cmd::FallIn: ai->OrderFallIn(team, 0.0f); break;
    case Cmd::DeployChem: ai->OrderDeployChem(team, order, 0.0f); break;
    case Cmd::DeployC2: ai->OrderDeployC2(team, order, 0.0f); break;
    case Cmd::DeployBang: ai->OrderDeployBang(team, order, 0.0f); break;
    case Cmd::DeployGas: ai->OrderDeployGas(team, order, 0.0f); break;
    case Cmd::DeploySlug: ai->OrderDeploySlug(team, order, 0.0f); break;
    case Cmd::Disable: ai->OrderDisable(team, order, 0.0f); break;
    case Cmd::Restrain: ai->OrderRestrain(team, order, 0.0f); break;
    case Cmd::Stack: ai->OrderStack(team, order, 0.0f); break;
    case Cmd::TryDoor:
    case Cmd::PickLock: ai->OrderTryDoor(team, order, 0.0f); break;
    case Cmd::Mirror: ai->OrderMirror(team, order, 0.0f); break;
    case Cmd::StackClear: ai->OrderStackClear(team, order, 0, 0.0f); break;
    case Cmd::StackGasClear: ai->OrderStackClear(team, order, 1, 0.0f); break;
    case Cmd::Cleared: ai->OrderCleared(team, order, sender); break;
    case Cmd::Down: ai->ReportDown(order, sender); break;
    case Cmd::Evacuate: ai->OrderEvacuate(order, sender); break;
    case Cmd::Neutralized: ai->ReportNeutralized(order, sender); break;
    case Cmd::Contact: ai->ReportContact(order); break;
    case Cmd::InPosition:
    case Cmd::StackCmd: ai->OfficerInPosition(sender); break;
    case Cmd::DoorLocked:
        // A handle with magic 0 names nothing: the officer's order is still aborted, but no door
        // is marked.
        if (order.door.magic == 0) {
            ai->OfficerAbortOrder(sender);
            break;
        }
        // A handle that names anything but a door marks nothing and aborts nothing.
        if (!MarkOrderDoorLocked(order)) return DropOrder(order.command, "the handle names no door");
        // Reached only once the door is marked, so the mark is already there when the abort runs.
        ai->OfficerAbortOrder(sender);
        break;
    case Cmd::AbortOrder: ai->OfficerAbortOrder(sender); break;
    case Cmd::DoorOpen:
    case Cmd::OptiWand:
    case Cmd::CompleteOrder: ai->OfficerCompleteOrder(sender); break;
    // In the OfficerAnswer calls the first number is 1 for the commands that say no. The second is
    // 1 for the try-door, mirror, pick-lock and enter answers and 0 for the others; MirrorCmdNo
    // therefore gives 1, 1.
    case Cmd::ClearCmd:
    case Cmd::BangCCmd:
    case Cmd::GasCmd:
    case Cmd::DeployCmd:
    case Cmd::RestrainCmd: ai->OfficerAnswer(sender, 0, 0); break;
    case Cmd::TryDoorCmd:
    case Cmd::MirrorCmd:
    case Cmd::PickLockCmd:
    case Cmd::EnterYes: ai->OfficerAnswer(sender, 0, 1); break;
    case Cmd::ClearCmdNo:
    case Cmd::BangCmdNo:
    case Cmd::GasCmdNo:
    case Cmd::DeployCmdNo:
    case Cmd::RestrainCmdNo:
    case Cmd::DisableCmdNo: ai->OfficerAnswer(sender, 1, 0); break;
    case Cmd::TryDoorCmdNo:
    case Cmd::MirrorCmdNo:
    case Cmd::PickLockCmdNo:
    case Cmd::EnterNo: ai->OfficerAnswer(sender, 1, 1); break;
    default: break; // the rest have no handler
    }
}

void InstallTeamOrderDispatch() {
    SetTeamOrderDispatch(&sService);
}

// Clears whatever dispatch is set, without checking that it is this one.
void UninstallTeamOrderDispatch() {
    SetTeamOrderDispatch(nullptr);
}
