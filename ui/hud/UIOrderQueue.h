#pragma once
// The orders the player has given while the radio lines for them are still
// being spoken. Each frame the oldest order whose line has ended goes into the
// player's order fields, which carry it to the server; the orders behind it wait.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/hud/HudElement.h"
#include "ui/hud/OrderRecord.h"

class UIOrderQueue : public HudElement {
public:
    UIOrderQueue(HudRoot& root, int32_t id) : HudElement(root, id) {}

    bool QueueOrder(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                    uint8_t red, uint8_t blue, float dueTime);
    // At most one order a frame, oldest first.
    void SendDueOrders();
    void Update() override { SendDueOrders(); }

    int32_t Count() const { return static_cast<int32_t>(orders_.size()); }

private:
    std::vector<std::unique_ptr<OrderRecord>> orders_;
};
