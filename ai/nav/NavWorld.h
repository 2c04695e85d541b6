#pragma once
// The one seam through which the navigation code reaches the world: traces,
// the two push-outs, the room at a point and the walks over rooms, doors and
// node entities. The program installs a world over its games; tests install
// fakes. Without one, a world with nothing in it answers.
#include <cstdint>

#include "ai/nav/GridPoint.h"
#include "engine/math/GVector.h"

class GameEntity;

// A room (`cell` entity) as the navigation reads and writes it.
class NavRoom {
public:
    virtual ~NavRoom() = default;
    // Minimum and maximum corners; an x of 1e8 is unset.
    virtual GVector BoundBox1() const = 0;
    virtual GVector BoundBox2() const = 0;
    // 0 one level, 1 several, 2 never occupied.
    virtual uint8_t MultiLevels() const = 0;
    virtual const char* BaseName() const = 0;
    virtual const char* AssociatedCell() const = 0;
    virtual uint8_t IsOutside() const = 0;
    // The entity's name, "" when none.
    virtual const char* Name() const = 0;
    // side 1: the officers' camp (mGoodCleared); 0: the other (mBadCleared).
    virtual uint8_t Cleared(uint8_t side) const = 0;
    // Marked changed for the clients.
    virtual void SetCleared(uint8_t side, uint8_t value) = 0;
    // What the AI's sight reads of the room: 1 is dark; non-zero makes everyone crouch.
    virtual uint8_t LightLevel() const { return 0; }
    virtual uint8_t MustCrouch() const { return 0; }
    // The cell entity itself, null for a room of no game.
    virtual GameEntity* Entity() const { return nullptr; }
};

class NavDoor {
public:
    virtual ~NavDoor() = default;
    // The door's flag byte (0x40 while open).
    virtual uint8_t Flags() const = 0;
    virtual void SetState(uint8_t state) = 0;
    // Back to its start state: open or closed, its lock restored.
    virtual void ApplyStartState() = 0;

    // What the side point lists and the path following read and do of a door.
    // mState: 1 shut, 2 open, 3 and 4 opening, 5 and 6 closing.
    virtual uint8_t State() const { return 1; }
    virtual GVector Origin() const { return {1e8f, 1e8f, 1e8f}; }
    // World units.
    virtual float Length() const { return 0.0f; }
    // 1 when the point lies on the side the door swings to.
    virtual int SwingSide(const GVector&) const { return 0; }
    // 1 or 2 by the door's opening angle.
    virtual int OpeningSide() const { return 1; }
    virtual void Unlock() {}
    // The door entity itself, null for a door of no game.
    virtual GameEntity* Entity() const { return nullptr; }
};

// A `waypointnode` as the loader reads it.
class NavWaypointEntity {
public:
    virtual ~NavWaypointEntity() = default;
    virtual GVector Pos() const = 0;
    virtual uint8_t StopNode() const = 0;
    virtual int32_t StopNodeRadius() const = 0;
    virtual uint8_t EscapeNode() const = 0;
    virtual uint8_t CoverNode() const = 0;
    virtual const char* ViewedList() const = 0;
    virtual const char* IgnoredList() const = 0;
    virtual const char* ConnectName() const = 0;
    // The loader tells the entity its grid position and record.
    virtual void SetRecord(const GridPoint&, uint16_t) {}
};

struct NavTraceResult {
    float distance = 1e8f; // squared, from the start; 1e8 nothing hit
    uint32_t surface = 0;  // low byte a surface type; 0x400 a special floor
    GameEntity* hitEntity = nullptr;
    NavDoor* door = nullptr; // the hit entity when it is a door
};

class NavWorld {
public:
    virtual ~NavWorld() = default;
    virtual NavTraceResult Trace(const GVector& start, const GVector& end, GameEntity* ignore, uint32_t flags);
    virtual NavTraceResult TraceIgnoring(const GVector& start, const GVector& end, GameEntity* ignore,
                                         uint32_t flags) {
        return Trace(start, end, ignore, flags);
    }
    // 0 no contact, 1 pushed clear, 2 still touching; out the position reached.
    virtual int PushSphereOutOfWorld(const GVector& position, float radius, GVector& out);
    virtual int PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask,
                                  GVector& out);
    virtual NavRoom* FindCellEntityAt(const GVector&) { return nullptr; }
    // Scene order.
    virtual int RoomCount() { return 0; }
    virtual NavRoom* RoomAt(int) { return nullptr; }
    virtual int DoorCount() { return 0; }
    virtual NavDoor* DoorAt(int) { return nullptr; }
    // The door of an entity (null for another entity).
    virtual NavDoor* DoorOfEntity(GameEntity*) { return nullptr; }
    virtual int WaypointCount() { return 0; }
    virtual NavWaypointEntity* WaypointAt(int) { return nullptr; }
    virtual int ThreatCount() { return 0; }
    virtual GVector ThreatPosAt(int) { return {1e8f, 1e8f, 1e8f}; }
    // The current game's map name, "" when unset.
    virtual const char* MapName() { return ""; }
};

namespace navworld_detail {
// The installed world, else an empty one; never null. Inline: every probe reads it.
extern NavWorld* current;
} // namespace navworld_detail

inline NavWorld& TheNavWorld() { return *navworld_detail::current; }
// Null uninstalls.
void SetNavWorld(NavWorld* world);

// Content mask of a character's world test, used by the builder's body box.
inline constexpr uint32_t kCharacterWorldMask = 0x80;
