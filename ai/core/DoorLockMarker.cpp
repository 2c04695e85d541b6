#include "ai/core/DoorLockMarker.h"

#include "game/characters/DoorView.h"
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
    // The door's own marking also marks the doors paired with it.
    if (auto* view = dynamic_cast<DoorView*>(&door)) return view->MarkKnownLocked();
    // Another class of the door family: its mKnownLocked by name (stored without its "m").
    int accepted = 0;
    SetFieldText(door.GetClassInfo(), door, "KnownLocked", "1", accepted);
}
