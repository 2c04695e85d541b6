/*
 * Holds orders in the sequence they were given and releases the front one once game time reaches
 * its due time. The front order blocks the rest, even one due earlier.
 */
#include "ui/hud/UIOrderQueue.h"

#include "ai/core/CommandTypes.h"
#include "ui/hud/CommandGame.h"

bool UIOrderQueue::QueueOrder(int32_t command, const EntityHandle& target, const EntityHandle& door,
                              const GVector& point, uint8_t red, uint8_t blue, float dueTime) {
    orders_.push_back(std::make_unique<OrderRecord>(command, target, door, point, red, blue, dueTime));
    return true;
}

void UIOrderQueue::SendDueOrders() {
    if (orders_.empty()) return;
    CommandGame& game = TheCommandGame();
    const OrderRecord& order = *orders_.front();
    if (order.dueTime > game.GameTime()) return;
    // "Complete" never leaves this machine: the player is asked whether to quit.
    if (order.command == Cmd::Complete) {
        game.ShowQuitPrompt();
    } else if (GameEntity* player = game.LocalPlayer()) {
        game.SendOrder(*player, order.command, order.target, order.door, order.point, order.red, order.blue);
    }
    // Must come last, since order refers to the record destroyed here. Without a local player the
    // order is dropped unsent.
    orders_.erase(orders_.begin());
}
