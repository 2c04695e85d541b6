/*
 * Copies the target and door handles into a waiting order when it is made and clears both again
 * when it is destroyed.
 */
#include "ui/hud/OrderRecord.h"

OrderRecord::OrderRecord(int32_t command, const EntityHandle& target, const EntityHandle& door, const GVector& point,
                         uint8_t red, uint8_t blue, float dueTime)
    : command(command), point(point), red(red), blue(blue), dueTime(dueTime) {
    this->target.CopyFrom(target);
    this->door.CopyFrom(door);
}

OrderRecord::~OrderRecord() {
    target.Clear();
    door.Clear();
}
