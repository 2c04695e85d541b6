#pragma once
// How the order dispatch marks a door as known locked: through the door's own
// view (which also marks the doors paired with it), else its "mKnownLocked"
// field by name. Tests install a marker of their own.
class GameEntity;

using DoorLockMarker = void (*)(GameEntity& door);
void SetDoorLockMarker(DoorLockMarker marker);
// The installed marker, else the door's view, else the field by name.
void MarkDoorKnownLocked(GameEntity& door);
