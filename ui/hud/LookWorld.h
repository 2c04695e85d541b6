#pragma once
// What the look picker asks of the world: traces along the view, the room at
// a point, and the few fields it reads of characters, doors, triggers and
// rooms. The running game answers by default; tests put in a world of boxes.
#include <cstdint>
#include <vector>

#include "engine/math/GVector.h"
#include "game/entity/Trace.h"

class GameEntity;

struct LookCharFacts {
    bool isChar = false;
    // mCharType: 1 officer, 2 civilian, 3 suspect, 4 hostage.
    int32_t type = 0;
    int32_t state = 0;
    int32_t role = -1;
    int32_t charId = -1;
    bool friendly = false;
    bool holdsItem = false;
    // Of class "kid", and of the officers' class "VSK".
    bool isKid = false;
    bool isOfficerClass = false;
    bool markedToEvac = false, markedNeutralized = false, markedDown = false;
};

struct LookDoorFacts {
    bool isDoor = false;
    int32_t state = 0;
    uint32_t flags = 0;
    bool locked = false, knownLocked = false;
};

struct LookRoomFacts {
    bool isRoom = false;
    const char* name = "";
    const char* baseName = "";
    const char* associatedCell = "";
    bool goodCleared = false, badCleared = false;
    bool isOutside = false;
    int32_t multiLevels = 0;
};

class LookWorld {
public:
    virtual ~LookWorld() = default;
    virtual TraceResult Trace(const GVector& from, const GVector& to, GameEntity* ignore, uint32_t flags,
                              uintptr_t argument) = 0;
    // The room entity whose cell holds the point, or null.
    virtual GameEntity* RoomAt(const GVector& point) = 0;
    // The AI's longest view in whole units.
    virtual float MaxViewDistance() = 0;
    virtual LookCharFacts CharFacts(GameEntity& entity) = 0;
    virtual LookDoorFacts DoorFacts(GameEntity& entity) = 0;
    virtual LookRoomFacts RoomFacts(GameEntity& entity) = 0;
    virtual bool IsTrigger(GameEntity& entity) = 0;
    // The trigger takes the toolkit and has not fired.
    virtual bool TriggerTakesToolkit(GameEntity& entity) = 0;
    // The client's officer actors (class "VSK").
    virtual std::vector<GameEntity*> ClientOfficers() = 0;
    // The item the character holds is its inventory item of that name.
    virtual bool HoldsItemNamed(GameEntity& character, const char* itemName) = 0;
};

// Null puts the running game's answers back; never null.
void SetLookWorld(LookWorld* world);
LookWorld& TheLookWorld();
