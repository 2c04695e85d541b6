#pragma once
// Start placement: which placement a game's type and scenario choice ask
// for, what the map's start entities tell it, and the application's form of
// that over the entity layer. The placement operations themselves belong to
// the scenario list and fill its current scenario.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/GVector.h"
#include "game/app/ScenarioList.h"

class Career;
class CubeCellMapService;
class GameSetup;

enum class PlacementKind : int32_t {
    kMapStarts,              // any other case: nothing is placed, the map's starts stay
    kCoopRandom,             // the map's character starts deleted first
    kCoopStandard,           // nothing deleted
    kCoopScenario,           // officer and character starts deleted
    kTeamDeathmatch,         // officer and character starts deleted
    kTeamDeathmatchScenario, // officer and character starts deleted
    kDeathmatchScenario,     // officer and character starts deleted
    kDeathmatch,             // officer and character starts deleted
};

// rosterMode: a network game, single-player mode or a custom career.
PlacementKind SelectPlacement(int32_t gameType, int32_t scenarioChoice, bool rosterMode);
// The map's start entities the server deletes before the placement runs.
bool PlacementDeletesOfficerStarts(PlacementKind kind);
bool PlacementDeletesCharacterStarts(PlacementKind kind);

// What the placement reads of the map and creates in it.
class PlacementWorld : public StartSpawner {
public:
    struct MapStart {
        GVector origin{0, 0, 0};
        int32_t position = 0;
        int32_t entryPort = 0;
    };
    // The map's "vsk_start" entities.
    virtual void ListOfficerStarts(std::vector<MapStart>& out) = 0;
    // The name of the "cell" entity holding the point; "" for none.
    virtual std::string CellNameAt(const GVector& point) = 0;
};

// Over the running game's entities; the start entities are made by class name.
class EntityPlacementWorld : public PlacementWorld {
public:
    void ListOfficerStarts(std::vector<MapStart>& out) override;
    std::string CellNameAt(const GVector& point) override;
    void Spawn(const char* className, const std::vector<std::string>& texts) override;
};

// Everything one placement run uses; nav may be null (no navigation database:
// every pick stays unset).
struct PlacementContext {
    GameSetup* setup = nullptr;
    const Career* career = nullptr;
    PlacementWorld* world = nullptr;
    CubeCellMapService* nav = nullptr;
};

// The server start's placement step: the kind the setup asks for, over the running game, on the
// loaded navigation database.
void RunScenarioPlacement(ScenarioList& scenarios, GameSetup& setup, const Career* career, CubeCellMapService* nav);
