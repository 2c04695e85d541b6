#pragma once
// What the grenade, breaching and door tests share: the test building with
// its rooms, the AI's notices kept, a pane of glass-like cover that the tests
// put where they need it, and characters placed by type.
#include <string>
#include <vector>

#include "ItemWorldSupport.h"
#include "game/entity/AIServices.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

namespace grenadetest {

class RecordingAI : public AIManagerService {
public:
    struct Blast {
        std::vector<GameEntity*> characters;
        GVector at;
    };
    void OnShotFired(GameEntity* shooter, const void* victim, int32_t, int32_t, int32_t health) override {
        shots.push_back({shooter, static_cast<const GameEntity*>(victim), health});
    }
    void OnExplosion(GameEntity* const* characters, int32_t count, const GVector& at) override {
        blasts.push_back({std::vector<GameEntity*>(characters, characters + count), at});
    }
    void OnDeathmatchScore(GameEntity&) override {}
    void OnCharacterWounded(GameEntity&, const GVector&, int32_t, int32_t) override {}
    void OnDoorBreached(GameEntity& door) override { breached.push_back(&door); }
    void OnDoorBreachedBy(GameEntity& door, GameEntity* by) override { shotBreached.push_back({&door, by}); }
    void OnDoorClosed(const GVector&) override {}
    void OnGasCloud(const GVector& at) override { gas.push_back(at); }
    void RestrainCharacter(GameEntity&) override {}
    bool HasBrain(GameEntity&) override { return false; }
    bool CanSee(GameEntity&, GameEntity&, bool) override { return false; }
    bool TeamFlag(int32_t team) override { return team >= 0 && team < 2 && teamFlags[team]; }
    void ApplyTimeBudgets() override {}

    // The manager's flags of teams 0 and 1 (the dynamic side).
    bool teamFlags[2] = {};
    struct Shot {
        GameEntity* shooter;
        const GameEntity* victim;
        int32_t healthBefore;
    };
    std::vector<Shot> shots;
    std::vector<Blast> blasts;
    std::vector<GameEntity*> breached;
    std::vector<std::pair<GameEntity*, GameEntity*>> shotBreached;
    std::vector<GVector> gas;
};

// The building's own geometry, with an upright pane across z = paneZ for x in
// [minX, maxX] when it is up.
class PaneWorld : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) override;
    bool up = false;
    float paneZ = 0.0f, minX = 0.0f, maxX = 0.0f;
};

class GrenadeWorld : public testworld::ItemWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lines of the tests' own added to the tables before the building loads (AddLines).
    virtual void AddTables() {}

    // A character of the body type and type (1 officer, 3 suspect) with the placement's body keys, standing on
    // the floor below the point, its middle 36 above it, with its id.
    Char* Person(const char* body, uint8_t type, const GVector& at, int id = 20);
    // A server entity of the class at the point, its keys added.
    GameEntity* At(const char* className, const GVector& at, Keys keys = {});
    template <class T> T* Make(const char* className, const GVector& at, Keys keys = {}) {
        return dynamic_cast<T*>(At(className, at, std::move(keys)));
    }
    // The entity's log lines from now on.
    static void Listen(GameEntity& entity);
    static bool Logged(const std::string& line);
    bool IsGone(const GameEntity* entity) const;

    RecordingAI ai;
    PaneWorld pane;
    // Actor contact for the touch lookups.
    ActorPhysics physics;
    int nextName = 0;
};

} // namespace grenadetest
