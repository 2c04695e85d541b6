/*
 * Answers the navigation code's questions about the world from whichever game is running. Cells
 * and doors are seen through small adapters, built on first request and kept in maps keyed by the
 * entity, while waypoint nodes are handed out directly and threat nodes only as positions. Rooms,
 * doors, waypoints and threats are walked in two steps: the count method refills an ordered list
 * from the entity list, and the matching indexed method reads that list. A walk therefore has to
 * start with the count, and an index keeps its meaning until the next count.
 */
#include "ai/nav/NavGameWorld.h"

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/WaypointNode.h"
#include "game/app/GameQueries.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"
#include "game/level/Cell.h"
#include "game/level/Door.h"

namespace {

// Holds a reference and no copies, so each read shows the cell's present state and each write
// reaches the cell at once.
class CellRoom : public NavRoom {
public:
    explicit CellRoom(cell& room) : room_(room) {}
    GVector BoundBox1() const override { return room_.mBoundBox1.value; }
    GVector BoundBox2() const override { return room_.mBoundBox2.value; }
    uint8_t MultiLevels() const override { return room_.mMultiLevels.value; }
    const char* BaseName() const override { return Text(room_.mBaseName.value.Text()); }
    const char* AssociatedCell() const override { return room_.GetAssociatedCell(); }
    uint8_t IsOutside() const override { return room_.mIsOutside.value; }
    const char* Name() const override { return room_.GetName(); }
    uint8_t Cleared(uint8_t side) const override { return side ? room_.IsGoodCleared() : room_.IsBadCleared(); }
    void SetCleared(uint8_t side, uint8_t value) override {
        if (side) room_.SetGoodCleared(value != 0);
        else room_.SetBadCleared(value != 0);
    }
    uint8_t LightLevel() const override { return room_.GetLightLevel(); }
    uint8_t MustCrouch() const override { return room_.MustCrouch() ? 1 : 0; }
    GameEntity* Entity() const override { return &room_; }

private:
    static const char* Text(const char* t) { return t ? t : ""; }
    cell& room_;
};

class GameDoor : public NavDoor {
public:
    explicit GameDoor(door& d) : door_(d) {}
    uint8_t Flags() const override { return static_cast<uint8_t>(door_.mFlags.value); }
    void SetState(uint8_t state) override { door_.SetState(state); }
    void ApplyStartState() override { door_.ApplyStartState(); }
    uint8_t State() const override { return door_.mState.value; }
    GVector Origin() const override { return door_.mPos.value; }
    float Length() const override { return door_.mLength.value; }
    int SwingSide(const GVector& point) const override { return door_.GetSwingSide(point, nullptr); }
    int OpeningSide() const override {
        // The first call is made for the point it writes to front, and its side result is dropped.
        // That point is then classified, and any answer other than 2 becomes 1, which keeps the
        // result to the two values callers expect.
        GVector front;
        door_.GetSwingSide(door_.mPos.value, &front);
        return door_.GetSideOf(front) == 2 ? 2 : 1;
    }
    void Unlock() override { door_.Unlock(); }
    GameEntity* Entity() const override { return &door_; }

private:
    door& door_;
};

NavGameWorld gGameWorld;

} // namespace

// The server's list wins when both games run in one process; null means neither is running.
EntityList* NavGameWorld::List() {
    if (EntityServerGame* server = TheServerGame()) return &server->MainList();
    if (EntityClientGame* client = TheClientGame()) return &client->MainList();
    return nullptr;
}

// Refills out in list order. It is emptied before the list is looked up, so with no game running
// the counts drop to 0 instead of keeping old entries. Empty records are skipped, and an entity
// must pass both the class name test and the cast to T.
template <class T> void NavGameWorld::Collect(const char* className, std::vector<T*>& out) {
    out.clear();
    EntityList* list = List();
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        EntityRecord* record = list->At(i);
        GameEntity* e = record ? record->entity : nullptr;
        if (e && e->IsKindOf(className))
            if (T* t = dynamic_cast<T*>(e)) out.push_back(t);
    }
}

NavTraceResult NavGameWorld::Trace(const GVector& start, const GVector& end, GameEntity* ignore, uint32_t flags) {
    TraceResult r;
    ::Trace(r, start, end, ignore, flags, 0);
    NavTraceResult out;
    out.distance = r.distance;
    out.surface = r.surface1;
    out.hitEntity = r.hitEntity;
    // A hit on something that is not a door leaves this null, because DoorOf passes null through.
    out.door = DoorOf(AsDoor(r.hitEntity));
    return out;
}

// The engine's push-outs leave the point alone without contact; the seam answers the position reached.
int NavGameWorld::PushSphereOutOfWorld(const GVector& position, float radius, GVector& out) {
    out = position;
    return ::PushSphereOutOfWorld(position, radius, out);
}

int NavGameWorld::PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask,
                                    GVector& out) {
    out = position;
    return ::PushBoxOutOfWorld(position, radius, below, above, mask, out);
}

NavRoom* NavGameWorld::RoomOf(cell* room) {
    if (!room) return nullptr;
    // The lookup creates an empty slot for a cell not met before, and the adapter is then built
    // into it. Later calls return the same pointer, and it stays put as the map grows because the
    // map holds the adapter by unique_ptr. The map keeps ownership; callers must not delete the
    // result.
    auto& slot = rooms_[room];
    if (!slot) slot = std::make_unique<CellRoom>(*room);
    return slot.get();
}

NavDoor* NavGameWorld::DoorOf(door* d) {
    if (!d) return nullptr;
    auto& slot = doors_[d];
    if (!slot) slot = std::make_unique<GameDoor>(*d);
    return slot.get();
}

int NavGameWorld::DoorCount() {
    Collect("door", doorOrder_);
    return int(doorOrder_.size());
}

NavDoor* NavGameWorld::DoorAt(int i) {
    // After a count of 3, indices 0 to 2 give a door, while -1 and 3 give null.
    return i >= 0 && i < int(doorOrder_.size()) ? DoorOf(doorOrder_[size_t(i)]) : nullptr;
}

NavDoor* NavGameWorld::DoorOfEntity(GameEntity* entity) { return DoorOf(AsDoor(entity)); }

NavRoom* NavGameWorld::FindCellEntityAt(const GVector& point) {
    const int32_t number = TheEntityApp().FindSceneCell(point);
    GameEntity* e = nullptr;
    // Same preference as List: the client is asked only when there is no server. With neither, e
    // stays null, and the cast and RoomOf carry that null to the caller.
    if (EntityServerGame* server = TheServerGame()) e = server->FindCellEntity(number);
    else if (EntityClientGame* client = TheClientGame()) e = client->FindCellEntity(number);
    return RoomOf(dynamic_cast<cell*>(e));
}

int NavGameWorld::RoomCount() {
    Collect("cell", roomOrder_);
    return int(roomOrder_.size());
}

NavRoom* NavGameWorld::RoomAt(int i) {
    return i >= 0 && i < int(roomOrder_.size()) ? RoomOf(roomOrder_[size_t(i)]) : nullptr;
}

int NavGameWorld::WaypointCount() {
    // Collect needs the concrete class for its cast, so the nodes go into a typed local list first
    // and are then converted to the interface pointers that WaypointAt returns.
    std::vector<waypointnode*> nodes;
    Collect("waypointnode", nodes);
    waypoints_.assign(nodes.begin(), nodes.end());
    return int(waypoints_.size());
}

NavWaypointEntity* NavGameWorld::WaypointAt(int i) {
    return i >= 0 && i < int(waypoints_.size()) ? waypoints_[size_t(i)] : nullptr;
}

int NavGameWorld::ThreatCount() {
    std::vector<threatnode*> nodes;
    Collect("threatnode", nodes);
    threats_.clear();
    // Positions are copied here, so ThreatPosAt reports where each node stood at the last count,
    // even if it has moved since.
    for (threatnode* t : nodes) threats_.push_back(t->mPos.value);
    return int(threats_.size());
}

GVector NavGameWorld::ThreatPosAt(int i) {
    return i >= 0 && i < int(threats_.size()) ? threats_[size_t(i)] : GVector{1e8f, 1e8f, 1e8f};
}

const char* NavGameWorld::MapName() { return GetMapName(); }

void InstallNavigationServices() {
    SetNavWorld(&gGameWorld);
    InstallNavigationDatabaseMaker();
}
