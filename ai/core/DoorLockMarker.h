#pragma once
// How the order dispatch marks a door as known locked. The level installs the
// door's own marking (which also marks the doors paired with it); with none
// installed the door's own "mKnownLocked" field is set by name.
class GameEntity;

using DoorLockMarker = void (*)(GameEntity& door);
void SetDoorLockMarker(DoorLockMarker marker);
// The installed marker, else the field by name (nothing for a class without it).
void MarkDoorKnownLocked(GameEntity& door);
