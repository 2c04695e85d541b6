#pragma once
// Shots in the test building: walls of chosen thickness and material in
// place of the scene's geometry, characters in the figure's skin placed
// where the bullets fly, and the shot messages and AI notices kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/entity/AIServices.h"
#include "game/entity/EntityGames.h"
#include "game/entity/Trace.h"

namespace shottest {

// Walls across the x axis: [minX, maxX] at every height and depth.
class SlabWorld : public WorldCollision {
public:
    struct Slab {
        float minX, maxX;
        uint32_t material;
    };
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) override;
    std::vector<Slab> slabs;
};

// The test server's lists, with the messages sent to the clients kept.
class RecordingServer : public EntityServerGame {
public:
    explicit RecordingServer(EntityServerGame& lists) : lists_(lists) {}
    EntityList& MainList() override { return lists_.MainList(); }
    EntityList& ActorList() override { return lists_.ActorList(); }
    void QueueChangedEntity(EntityRecord& record) override { lists_.QueueChangedEntity(record); }
    void DeleteEntity(EntityRecord& record) override { lists_.DeleteEntity(record); }
    EntityRecord* SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override {
        return lists_.SpawnEntity(sceneEntity, lightIndex, params);
    }
    void PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) override {
        lists_.PostDelayedMessage(message, code, delay);
    }
    GameEntity* FindCellEntity(int32_t cellNumber) override { return lists_.FindCellEntity(cellNumber); }
    GameEntity* GetClientPlayerChar(int32_t clientId) override { return lists_.GetClientPlayerChar(clientId); }
    void SendToAllClients(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                          int) override {
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        if (second)
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(second),
                         static_cast<const uint8_t*>(second) + secondLength);
        sent.push_back({type, bytes});
    }
    struct Sent {
        int32_t type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> sent;

private:
    EntityServerGame& lists_;
};

class RecordingAI : public AIManagerService {
public:
    struct Notice {
        std::string kind;
        GameEntity* shooter;
        const void* victim;
        GVector point;
        int32_t ammo, gun, healthBefore;
    };
    void OnShotFired(GameEntity* shooter, const void* victim, int32_t ammo, int32_t gun, int32_t health) override {
        notices.push_back({"fired", shooter, victim, {0, 0, 0}, ammo, gun, health});
    }
    void OnShotImpact(GameEntity* shooter, const GVector& point, int32_t ammo, int32_t gun) override {
        notices.push_back({"impact", shooter, nullptr, point, ammo, gun, 0});
    }
    void OnExplosion(GameEntity* const*, int32_t, const GVector&) override {}
    void OnDeathmatchScore(GameEntity&) override {}
    void OnCharacterWounded(GameEntity&, const GVector&, int32_t, int32_t) override {}
    void OnDoorBreached(GameEntity&) override {}
    void OnDoorBreachedBy(GameEntity&, GameEntity*) override {}
    void OnDoorClosed(const GVector&) override {}
    void OnGasCloud(const GVector&) override {}
    void RestrainCharacter(GameEntity&) override {}
    bool HasBrain(GameEntity&) override { return false; }
    bool CanSee(GameEntity&, GameEntity&, bool) override { return false; }
    bool TeamFlag(int32_t) override { return false; }
    void ApplyTimeBudgets() override {}
    std::vector<Notice> notices;
};

class ShotQueries : public FakeMissionQueries {
public:
    bool IsPaintballGame() override { return paintball; }
    bool IsLifeSupportOn() override { return lifeSupport; }
    int32_t GetShootGoodGuysSetting() override { return shootGoodGuys; }
    bool paintball = false;
    bool lifeSupport = false;
    int32_t shootGoodGuys = 0;
};

// Heights above a character's origin where the figure's parts are met by a
// shot along x through its middle.
inline constexpr float kChestHeight = 54.0f;
inline constexpr float kHeadHeight = 70.0f;
inline constexpr float kLaneZ = 40.0f;

class ShotWorld : public testworld::TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // A character of the body type standing at x in the lane, its skin placed.
    Char* Person(const char* body, float x, uint8_t type, uint8_t id, const char* name = nullptr);
    // The ammunition the tests fire: every material k, close factor and piercing as given.
    void SetAmmo(float k, float closeFactor = 1.5f, float piercing = 0.0f, int32_t lessLethal = 0);
    // A shot along +x at the height from x = 20 with energy 100 by the shooter (ignored by its traces).
    ShotPath Shot(float height, Char* shooter);
    const std::vector<uint8_t>* LastShotMessage() const;

    SlabWorld walls;
    ShotQueries game;
    RecordingServer* recording = nullptr;
    RecordingAI ai;
    int32_t ammoType = 1;
    GameEntity* ignore[1] = {nullptr};
};

} // namespace shottest
