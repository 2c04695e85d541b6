/*
 * Cross-casts an entity to the interface its class implements; otherwise, or for null, returns
 * null.
 */
#include "game/characters/WorldItemView.h"

#include "game/entity/GameEntity.h"

ThrowableView* AsThrowableView(GameEntity* entity) {
    return dynamic_cast<ThrowableView*>(entity);
}

WorldGunView* AsWorldGunView(GameEntity* entity) {
    return dynamic_cast<WorldGunView*>(entity);
}
