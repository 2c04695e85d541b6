#pragma once
// Doors and triggers as the characters, their items and the AI act on them.
// The level's door and trigger classes implement these views; character code
// never sees those classes. Server side: every operation that changes a door
// or a trigger is a decision of the server game.
#include <cstdint>

#include "engine/math/GVector.h"

class GameEntity;

// Door states (mState).
inline constexpr uint8_t kDoorShut = 1;
inline constexpr uint8_t kDoorOpen = 2;
inline constexpr uint8_t kDoorOpening = 3;
inline constexpr uint8_t kDoorOpeningFast = 4;
inline constexpr uint8_t kDoorClosing = 5;
inline constexpr uint8_t kDoorClosingFast = 6;

// Door spawn flags (mFlags).
inline constexpr int32_t kDoorStartsOpen = 0x1;
inline constexpr int32_t kDoorStartsLocked = 0x2;
inline constexpr int32_t kDoorNoCharge = 0x4;
inline constexpr int32_t kDoorSwingsBack = 0x8;
inline constexpr int32_t kDoorLeavesPortals = 0x10;
// Characters pass over it: no look target, no generic use, not on the AI's door line.
inline constexpr int32_t kDoorPassedOver = 0x40;
// Read by the cell map builder for shut doors.
inline constexpr int32_t kDoorNavFlag = 0x80;

class DoorView {
public:
    virtual ~DoorView() = default;

    virtual uint8_t GetDoorState() const = 0;
    virtual int32_t GetDoorFlags() const = 0;
    virtual bool IsLocked() const = 0;
    virtual bool IsKnownLocked() const = 0;
    virtual bool IsSemtexPlaced() const = 0;
    // Shut and taking charges: a PlaceSemtex now would place one.
    virtual bool CanPlaceSemtex() const = 0;
    // Where the lock sits: three quarters across from the hinge, half way up.
    virtual GVector GetLatchPos() const = 0;

    // Unlocks this leaf and the paired one.
    virtual void Unlock() = 0;
    // Normal speed (0) or fast (1). Opening a shut locked door only tries it:
    // its try list fires, its can't-open sound plays, it is known locked.
    virtual void Open(int dynamic) = 0;
    virtual void Close(int dynamic) = 0;
    // Toggles fast; the normal toggle is the entity's Triggered.
    virtual void ToggleDynamic() = 0;
    // The toolkit's work done: the lock-picked sound, unlocked, opened.
    virtual void UseToolkit() = 0;
    // A charge on the placer's side of the shut door; refused otherwise (see CanPlaceSemtex).
    virtual void PlaceSemtex(const GVector& placer) = 0;
    // Sets the placed charge off; nothing without one.
    virtual void BlowSemtex() = 0;
    // Unlocked and thrown open fast.
    virtual void Breach() = 0;
    // Known locked, this leaf and the paired one.
    virtual void MarkKnownLocked() = 0;
    // 1 when the point lies on the side the door swings to; out (when given) a point on that side.
    virtual int GetSwingSide(const GVector& point, GVector* outPoint) const = 0;
    // The side of the doorway: 1 or 2, 0 when it cannot tell (a door not upright).
    virtual int GetSideOf(const GVector& point) const = 0;
    // Back to the spawn's state: open or shut, the lock restored.
    virtual void ApplyStartState() = 0;
};

// Trigger states (mState).
inline constexpr uint8_t kTriggerReady = 0;
inline constexpr uint8_t kTriggerSetOff = 1;
inline constexpr uint8_t kTriggerFired = 2;
inline constexpr uint8_t kTriggerDisabled = 3;

// Trigger spawn flags (mFlags).
inline constexpr uint16_t kTriggerByPlayer = 0x1;
inline constexpr uint16_t kTriggerByOfficer = 0x2;
inline constexpr uint16_t kTriggerBySuspect = 0x4;
inline constexpr uint16_t kTriggerByShot = 0x8;
inline constexpr uint16_t kTriggerByUse = 0x10;
inline constexpr uint16_t kTriggerByToolkit = 0x20;
inline constexpr uint16_t kTriggerAIGoal = 0x40;
inline constexpr uint16_t kTriggerByCivilian = 0x80;
inline constexpr uint16_t kTriggerByHostage = 0x100;
inline constexpr uint16_t kTriggerUseTargetFlag = 0x800;

class TriggerView {
public:
    virtual ~TriggerView() = default;

    virtual uint16_t GetTriggerFlags() const = 0;
    virtual uint8_t GetTriggerState() const = 0;
    // Set up for generic use and ready.
    virtual bool CanUseGeneric() const = 0;
    // Set up for the toolkit and ready; seconds (when given) the work takes, at least 5.
    virtual bool CanUseToolkit(float* seconds) const = 0;
    virtual void UseGeneric() = 0;
    // Fires at once, without the trigger's delay.
    virtual void UseToolkit() = 0;
};

// Null for an entity that is no door (trigger).
DoorView* AsDoorView(GameEntity* entity);
TriggerView* AsTriggerView(GameEntity* entity);
