#pragma once
// What the career reads of the running game and asks of the server game: the
// character entities, the game clock and the sending of objectives to the
// clients. The application installs the one over its entity lists and games;
// tests install fakes. Without one the world holds no characters and no
// server game.
#include <cstdint>
#include <vector>

#include "game/data/MissionObjective.h"
#include "game/data/Str.h"

class DropInMission;
struct ScenarioInfo;

// One character entity as the career sees it.
struct CareerCharacterView {
    Str name;            // empty when it has none
    uint32_t charId = 0; // players' characters are below 10
    uint32_t role = 0;   // the character index of game events
    uint32_t type = 0;   // 1 officer, 2 civilian, 3 suspect, 4 hostage
    int32_t health = 0;
    bool clientControlled = false;
};

class CareerWorld {
public:
    virtual ~CareerWorld() = default;
    // Every character entity of the world, in list order.
    virtual void ListCharacters(std::vector<CareerCharacterView>& out) const = 0;
    // Game time in seconds.
    virtual float GameTime() const = 0;
    virtual bool HasServerGame() const = 0;
    // Message 51 to every client of the server game.
    virtual void SendObjectiveToClients(const uint8_t (&packed)[kPackedObjectiveSize]) = 0;
    // The pause before the first objective is sent, so that clients have started.
    virtual void PauseBeforeObjectives() = 0;
    // Whether roster slot 0 to 9 holds a player (network games).
    virtual bool SlotHasPlayer(int32_t slot) const = 0;
    // The application shows its game screen.
    virtual bool InGameScreen() const { return false; }
    // The scenario of the game being set up or played; null for none.
    virtual const ScenarioInfo* CurrentScenario() const { return nullptr; }
    // The drop-in mission of the map; null for a built-in one.
    virtual DropInMission* FindDropInMission(const char* /*mapName*/) const { return nullptr; }
};
