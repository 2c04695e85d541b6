#pragma once
// Finding entities by name, class, position and contact. Lookups use the
// server game's lists when a server game exists and the client game's
// otherwise, and answer null when nothing matches or neither game exists.
#include <cstdint>
#include <vector>

#include "engine/math/GVector.h"
#include "game/entity/EntityHandle.h"

class GameEntity;

// The first entity of the main list with that name which, when a class is given, is of that kind.
GameEntity* FindEntity(const char* name, const char* className = nullptr);
// The same by class id (0: any class).
GameEntity* FindEntityOfClassId(int32_t classId, const char* name);

// Every entity of the main list of that kind, in slot order: what a walk with
// NextEntityOfClass finds. The answer is kept while the list holds the same
// records (an entity keeps its class while it is listed), so a caller that asks
// every turn does not test every entity's class names each time. Valid until
// the list changes or the next call.
const std::vector<GameEntity*>& EntitiesOfClass(const char* className);

// The cell entity of the scene cell that holds the point; counts a lookup.
GameEntity* FindCellEntityAt(const GVector& point);
// The same over the client's main list (class id 1020), on a counter of its own.
GameEntity* FindClientCellEntityAt(const GVector& point);
GameEntity* FindClientCharBySlot(int32_t rosterSlot);
GameEntity* GetLocalPlayerChar();
GameEntity* GetClientPlayerChar(int32_t clientId);

struct LookupCounter {
    uint32_t current = 0;
    uint32_t total = 0;
    uint32_t peak = 0;

    void Count() {
        ++current;
        ++total;
        if (current > peak) peak = current;
    }
};

LookupCounter& CellLookupCounter();
LookupCounter& ClientCellLookupCounter();

// An actor's position: its "Pos" field. False for an entity without one.
bool GetActorPosition(GameEntity& actor, GVector& out);

// Actors whose position lies within the radius of the centre.
class ActorRadiusIterator {
public:
    ActorRadiusIterator(const GVector& centre, float radius) : centre_(centre), radiusSquared_(radius * radius) {}
    GameEntity* Next();

private:
    EntityHandle cursor_;
    GVector centre_;
    float radiusSquared_;
};

// Actors other than the given one that collide with actors and touch it.
class ActorTouchIterator {
public:
    explicit ActorTouchIterator(GameEntity& actor) : actor_(actor) {}
    GameEntity* Next();

private:
    EntityHandle cursor_;
    GameEntity& actor_;
};

// Actors other than the ignored entity that a trace from the eye reaches unhindered.
class ActorVisibleIterator {
public:
    ActorVisibleIterator(const GVector& eye, GameEntity* ignore, uint32_t traceFlags)
        : eye_(eye), ignore_(ignore), flags_(traceFlags) {}
    GameEntity* Next();

private:
    EntityHandle cursor_;
    GVector eye_;
    GameEntity* ignore_;
    uint32_t flags_;
};
