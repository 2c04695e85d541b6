#pragma once
// How the order dispatch marks a door as known locked. The level installs the
// door's own marking (which also marks the doors paired with it); with none
// installed nothing is marked.
class GameEntity;

using DoorLockMarker = void (*)(GameEntity& door);
void SetDoorLockMarker(DoorLockMarker marker);
// Calls the installed marker; nothing without one.
void MarkDoorKnownLocked(GameEntity& door);
