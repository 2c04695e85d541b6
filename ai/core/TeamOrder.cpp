/*
 * Copies and resets orders member by member. The two entity handles go through CopyFrom and Clear,
 * while the plain fields are assigned directly. The copy constructor leans on the assignment,
 * which starts from the members' default values.
 */
#include "ai/core/TeamOrder.h"

TeamOrder::TeamOrder() = default;

TeamOrder::TeamOrder(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                     uint8_t available)
    : command(command), point(point), available(available) {
    this->target.CopyFrom(target);
    this->door.CopyFrom(door);
}

TeamOrder::TeamOrder(const TeamOrder& other) {
    *this = other;
}

TeamOrder& TeamOrder::operator=(const TeamOrder& other) {
    if (this == &other) return *this;
    command = other.command;
    target.CopyFrom(other.target);
    targetKind = other.targetKind;
    targetFlag = other.targetFlag;
    door.CopyFrom(other.door);
    point = other.point;
    available = other.available;
    return *this;
}

TeamOrder::~TeamOrder() {
    target.Clear();
    door.Clear();
}

// The point keeps its old value along with the command, so available going to 0 marks it stale.
void TeamOrder::ClearResults() {
    target.Clear();
    door.Clear();
    targetKind = 0;
    targetFlag = 0;
    available = 0;
}
