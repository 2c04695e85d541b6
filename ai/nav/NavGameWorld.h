#pragma once
// The navigation seam over the running games: the engine's traces and
// push-outs, the rooms, waypoint and threat nodes of the server's entity list
// (the client's when this machine runs no server), and the map's name.
#include <map>
#include <memory>
#include <vector>

#include "ai/nav/NavWorld.h"

class cell;
class door;
class EntityList;

class NavGameWorld : public NavWorld {
public:
    NavTraceResult Trace(const GVector& start, const GVector& end, GameEntity* ignore, uint32_t flags) override;
    int PushSphereOutOfWorld(const GVector& position, float radius, GVector& out) override;
    int PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask,
                          GVector& out) override;
    NavRoom* FindCellEntityAt(const GVector& point) override;
    int RoomCount() override;
    NavRoom* RoomAt(int i) override;
    int WaypointCount() override;
    NavWaypointEntity* WaypointAt(int i) override;
    int DoorCount() override;
    NavDoor* DoorAt(int i) override;
    NavDoor* DoorOfEntity(GameEntity* entity) override;
    int ThreatCount() override;
    GVector ThreatPosAt(int i) override;
    const char* MapName() override;

private:
    NavRoom* RoomOf(cell* room);
    NavDoor* DoorOf(door* d);
    EntityList* List();
    template <class T> void Collect(const char* className, std::vector<T*>& out);

    std::map<const cell*, std::unique_ptr<NavRoom>> rooms_;
    std::vector<cell*> roomOrder_;
    std::map<const door*, std::unique_ptr<NavDoor>> doors_;
    std::vector<door*> doorOrder_;
    std::vector<NavWaypointEntity*> waypoints_;
    std::vector<GVector> threats_;
};

// The program's navigation: this world as the seam and the database's maker for the games.
void InstallNavigationServices();
