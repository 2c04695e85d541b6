#include "ai/core/DoorLockMarker.h"

#include "game/entity/EntityClassInfo.h"
#include "game/entity/GameEntity.h"

namespace {
DoorLockMarker gMarker = nullptr;
} // namespace

void SetDoorLockMarker(DoorLockMarker marker) {
    gMarker = marker;
}

void MarkDoorKnownLocked(GameEntity& door) {
    if (gMarker) return gMarker(door);
    // Without the level's own marking, the door's mKnownLocked is set by name (stored without its "m").
    int accepted = 0;
    SetFieldText(door.GetClassInfo(), door, "KnownLocked", "1", accepted);
}
