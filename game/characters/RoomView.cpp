/*
 * Finds an entity's room interface through a run-time type check.
 */
#include "game/characters/RoomView.h"

#include "game/entity/GameEntity.h"

RoomView* AsRoomView(GameEntity* entity) {
    return dynamic_cast<RoomView*>(entity);
}
