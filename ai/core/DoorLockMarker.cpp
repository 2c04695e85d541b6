#include "ai/core/DoorLockMarker.h"

namespace {
DoorLockMarker gMarker = nullptr;
} // namespace

void SetDoorLockMarker(DoorLockMarker marker) {
    gMarker = marker;
}

void MarkDoorKnownLocked(GameEntity& door) {
    if (gMarker) gMarker(door);
}
