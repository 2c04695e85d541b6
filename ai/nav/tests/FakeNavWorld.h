/*
 * Stands in for the game's world behind the NavWorld interface, with rooms, doors and waypoints
 * whose answers are public fields a test can set at any time. A test fills the world through the
 * Add methods and adjusts the objects they return, and the code under test reads them back through
 * the virtual getters. Counters and optional trace records show afterwards what was asked of the
 * world. The world registers itself on construction, so it has to exist before navigation code
 * looks for it.
 */
#pragma once
// A world of axis-aligned boxes for the navigation tests: each box has a
// surface type (walls 128, floors 0, a special floor 0x400), rooms are
// boxes with their cell fields, doors are boxes the traces report as doors.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/nav/NavWorld.h"

// `min` must not exceed `max` on any axis, as the overlap and trace tests rely on it. `door` does
// not own its target: it points into the world's door list, and is null for walls and floors.
struct FakeBox {
    GVector min, max;
    uint32_t surface = 128;
    NavDoor* door = nullptr;
};

class FakeRoom : public NavRoom {
public:
    FakeRoom(std::string name, GVector min, GVector max) : name_(std::move(name)), min_(min), max_(max) {}
    GVector BoundBox1() const override { return min_; }
    GVector BoundBox2() const override { return max_; }
    uint8_t MultiLevels() const override { return multiLevels; }
    const char* BaseName() const override { return baseName.c_str(); }
    const char* AssociatedCell() const override { return associated.c_str(); }
    uint8_t IsOutside() const override { return outside; }
    const char* Name() const override { return name_.c_str(); }
    // Side 0 reads `bad` and any other value reads `good`; SetCleared picks the field the same
    // way.
    uint8_t Cleared(uint8_t side) const override { return side ? good : bad; }
    void SetCleared(uint8_t side, uint8_t value) override {
        (side ? good : bad) = value;
        // Counts calls, even those that store the value already there.
        ++changes;
    }
    uint8_t LightLevel() const override { return lightLevel; }
    uint8_t MustCrouch() const override { return mustCrouch; }
    GameEntity* Entity() const override { return entity; }
    // The bounds are inclusive, so a point on a face shared by two rooms is in both.
    bool Contains(const GVector& p) const {
        return p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z && p.z <= max_.z;
    }

    uint8_t multiLevels = 0, outside = 0, good = 0, bad = 0, lightLevel = 0, mustCrouch = 0;
    int changes = 0;
    // The room's cell entity, when a test gives it one.
    GameEntity* entity = nullptr;
    std::string baseName, associated;
    std::string name_;
    GVector min_, max_;
};

class FakeDoor : public NavDoor {
public:
    uint8_t Flags() const override { return flags; }
    void SetState(uint8_t s) override { state = s; }
    // Bit 0 of `startFlags` selects state 2, otherwise the door goes to state 1, whatever SetState
    // stored before.
    void ApplyStartState() override { state = (startFlags & 1) ? 2 : 1; ++resets; }
    uint8_t State() const override { return state; }
    GVector Origin() const override { return origin; }
    float Length() const override { return length; }
    // The sign of the horizontal dot product with the normal gives the side; height is ignored.
    // With the origin at x 10 and normal (1, 0, 0), a point at x 12 gives 2 and so side 1, while a
    // point exactly on the plane counts as side 0.
    int SwingSide(const GVector& p) const override { return (p.x - origin.x) * swingNormal.x + (p.z - origin.z) * swingNormal.z > 0 ? 1 : 0; }
    int OpeningSide() const override { return openingSide; }
    // Only counts the call; neither `flags` nor `state` changes.
    void Unlock() override { ++unlocks; }
    uint8_t flags = 0, startFlags = 0, state = 1;
    int resets = 0, unlocks = 0, openingSide = 1;
    // Far from any test room, so a door is near nothing until a test places it. AddDoor does not
    // derive this from the box.
    GVector origin{1e8f, 1e8f, 1e8f};
    GVector swingNormal{1, 0, 0};
    float length = 0.0f;
};

class FakeWaypoint : public NavWaypointEntity {
public:
    FakeWaypoint(std::string name, GVector pos) : name_(std::move(name)), pos_(pos) {}
    GVector Pos() const override { return pos_; }
    uint8_t StopNode() const override { return stop; }
    int32_t StopNodeRadius() const override { return stopRadius; }
    uint8_t EscapeNode() const override { return escape; }
    uint8_t CoverNode() const override { return cover; }
    // This pointer, like the other strings handed out here, is valid only until the test changes
    // the string.
    const char* ViewedList() const override { return viewed.c_str(); }
    const char* IgnoredList() const override { return ignored.c_str(); }
    const char* ConnectName() const override { return name_.c_str(); }
    uint8_t stop = 0, escape = 0, cover = 0;
    int32_t stopRadius = 0;
    std::string viewed, ignored, name_;
    GVector pos_;
};

class FakeNavWorld : public NavWorld {
public:
    // Registration is global and the destructor resets it to null, so only one world should be
    // alive at a time.
    FakeNavWorld() { SetNavWorld(this); }
    ~FakeNavWorld() override { SetNavWorld(nullptr); }

    NavTraceResult Trace(const GVector& start, const GVector& end, GameEntity*, uint32_t flags) override;
    int PushSphereOutOfWorld(const GVector& position, float radius, GVector& out) override;
    int PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask,
                          GVector& out) override;
    NavRoom* FindCellEntityAt(const GVector& p) override;
    int RoomCount() override { return int(rooms.size()); }
    // The index is not checked and must be below the matching count, as in the other At methods.
    NavRoom* RoomAt(int i) override { return rooms[i].get(); }
    int DoorCount() override { return int(doors.size()); }
    NavDoor* DoorAt(int i) override { return doors[i].get(); }
    int WaypointCount() override { return int(waypoints.size()); }
    NavWaypointEntity* WaypointAt(int i) override { return waypoints[i].get(); }
    int ThreatCount() override { return int(threats.size()); }
    GVector ThreatPosAt(int i) override { return threats[i]; }
    const char* MapName() override { return mapName.c_str(); }

    // The object is held by unique_ptr, so the returned reference stays valid while the list
    // grows.
    FakeRoom& AddRoom(const std::string& name, GVector min, GVector max) {
        rooms.push_back(std::make_unique<FakeRoom>(name, min, max));
        return *rooms.back();
    }
    void AddBox(GVector min, GVector max, uint32_t surface = 128) { boxes.push_back({min, max, surface, nullptr}); }
    FakeDoor& AddDoor(GVector min, GVector max) {
        // The door must be in the list before the box is made, because the box takes its address
        // from there.
        doors.push_back(std::make_unique<FakeDoor>());
        boxes.push_back({min, max, 0, doors.back().get()});
        return *doors.back();
    }
    FakeWaypoint& AddWaypoint(const std::string& name, GVector pos) {
        waypoints.push_back(std::make_unique<FakeWaypoint>(name, pos));
        return *waypoints.back();
    }

    std::vector<FakeBox> boxes;
    std::vector<std::unique_ptr<FakeRoom>> rooms;
    std::vector<std::unique_ptr<FakeDoor>> doors;
    std::vector<std::unique_ptr<FakeWaypoint>> waypoints;
    std::vector<GVector> threats;
    // Filled only while `recordFlags` is set, one entry per trace, at the same index as its line
    // in `traceLines`.
    std::vector<uint32_t> traceFlags;
    // The ends of each line traced while the flags are recorded.
    std::vector<std::pair<GVector, GVector>> traceLines;
    std::string mapName;
    bool recordFlags = false;
    // Counted on every call, whether or not recording is on.
    int traces = 0, pushes = 0;
};
