/*
 * Casts an entity to its door or trigger view at run time.
 */
#include "game/characters/DoorView.h"

#include "game/entity/GameEntity.h"

DoorView* AsDoorView(GameEntity* entity) {
    return dynamic_cast<DoorView*>(entity);
}

TriggerView* AsTriggerView(GameEntity* entity) {
    return dynamic_cast<TriggerView*>(entity);
}
