#pragma once
// What the character tests share: a world of flat floors and one wall, the
// mission answers a test sets, a console for the console variables, and a
// fixture with the entity layer's fake games in which actors are spawned
// from key=value pairs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EntityTestSupport.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Actor.h"
#include "game/data/ConsoleGame.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"
#include "game/data/KeyNames.h"
#include "game/entity/Trace.h"

// Horizontal floors (and ceilings) over x ranges, and a wall at x = wallX.
class FloorWorld : public WorldCollision {
public:
    struct Floor {
        float minX, maxX, y;
        uint32_t contents = 0;
    };
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) override;
    int BoxTest(const GVector& centre, float radius, float below, float above, uint32_t mask, float& d2,
                GVector& point) override;

    std::vector<Floor> floors;
    float wallX = 1e6f;
    bool startInside = false;
    int rays = 0;
    std::vector<uint32_t> masks;
};

// The answers a test gives to the mission queries.
class FakeMissionQueries : public MissionQueries {
public:
    bool IsMultiplayer() override { return multiplayer; }
    bool IsHost() override { return host; }
    int32_t GetGameType() override { return gameType; }
    uint32_t GetCheatFlags() override { return cheats; }
    int32_t GetDifficulty() override { return difficulty; }
    int32_t GetDetailLevel() override { return detail; }
    int32_t GetBloodSetting() override { return blood; }
    int32_t GetGameSeed() override { return seed; }
    bool IsAssumeAIOn() override { return assumeAI; }
    bool IsRosterSlotFilled(int32_t slot) override { return slot >= 0 && slot < 10 && !roster[slot].empty(); }
    const char* GetRosterPlayerName(int32_t slot) override {
        return IsRosterSlotFilled(slot) ? roster[slot].c_str() : "";
    }
    bool GetOfficerAttributes(int32_t officer, OfficerAttributes& out) override {
        out = officer == officerNumber ? officer_ : OfficerAttributes{};
        return officer == officerNumber;
    }
    int32_t GetPrimaryWeapon(int32_t officer) override { return officer == officerNumber ? primaryWeapon : 0; }

    bool multiplayer = false;
    bool host = true;
    int32_t gameType = 0;
    uint32_t cheats = 0;
    int32_t difficulty = 1;
    int32_t detail = 2;
    int32_t blood = 0;
    int32_t seed = -1;
    bool assumeAI = true;
    std::string roster[10];
    int32_t officerNumber = 68;
    OfficerAttributes officer_;
    int32_t primaryWeapon = 0;
};

// A console whose variables the game reads; its lines are kept.
class TestConsole : public ConsoleOutput, public ConsoleGame, public KeyNameLookup {
public:
    TestConsole();
    ~TestConsole() override;

    void PrintLine(const char* line) override { lines.emplace_back(line); }
    void EndCommandLine() override {}
    bool IsMultiplayer() const override { return false; }
    uint32_t GetCheatFlags() const override { return 0; }
    void SetCheatFlags(uint32_t) override {}
    bool IsSoftwareRenderer() const override { return false; }
    int32_t GetLightingMode() const override { return 3; }
    void SetLightingMode(int32_t) override {}
    void SetTimeDivisor(float) override {}
    int32_t FindKeyCode(const char*) const override { return -1; }
    const char* KeyShortName(uint32_t) const override { return ""; }

    std::unique_ptr<ConsoleInterpreter> interpreter;
    std::vector<std::string> lines;
};

using Keys = std::vector<std::pair<std::string, std::string>>;

class CharacterTest : public EntityTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A server actor of the keys; the class "actor" unless the keys name another.
    actor* SpawnActor(Keys keys, const char* className = "actor");
    // The client's copy of a server entity, made by class id as an update would.
    GameEntity* ClientCopyOf(GameEntity& serverEntity);

    FloorWorld world;
    FakeMissionQueries queries;
};
