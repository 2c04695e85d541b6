#pragma once
// Small stand-ins for the games that hold entities, entity classes of the
// tests' own, and a fixture in which fatal errors can be caught.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/entity/DelayedMessageQueue.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "engine/GKeyValue.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"
#include "game/entity/ReceiveLink.h"

// A game object whose only job is to take fatal errors.
class QuietGame : public NullGame {
public:
};

class TestApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return changeTracking; }
    float GameTime() override { return gameTime; }
    void ConsoleText(const char* text) override { console.emplace_back(text); }
    bool AreCheatsOn() override { return cheats; }
    bool IsHostOwnClient(int32_t clientId) override { return clientId == hostClient; }
    int32_t FindSceneCell(const GVector& point) override { return sceneCell ? sceneCell(point) : 0; }
    void ApplyModOverride(DataTable&, const char* modFileName) override { overrides.emplace_back(modFileName); }

    bool changeTracking = true;
    float gameTime = 0.0f;
    bool cheats = false;
    int32_t hostClient = 0;
    std::function<int32_t(const GVector&)> sceneCell;
    std::vector<std::string> console;
    std::vector<std::string> overrides;
};

// The server game's side of the entity layer, as far as the tests need it.
class TestServer : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord& record) override;
    void DeleteEntity(EntityRecord& record) override;
    EntityRecord* SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) override;
    void PostDelayedMessage(const EntityMessage& message, uint32_t code, float delay) override {
        queue.Post(message, code, delay);
    }
    GameEntity* FindCellEntity(int32_t cellNumber) override;
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }
    // The senders and the dialog player a test installs (by kind).
    GameEntity* GetStandardEntity(StandardEntity kind) override { return standard[static_cast<int>(kind)]; }
    GameEntity* standard[6] = {};

    // Spawns by class name with key=value pairs.
    GameEntity* Spawn(const char* className, std::vector<std::pair<std::string, std::string>> keys = {});
    // Drops the records marked deleted, as the end of a tick does.
    void EndTick();

    EntityList main{true};
    EntityList actors{false};
    std::vector<EntityRecord*> changed;
    std::vector<EntityRecord*> pendingDeletion;
    DelayedMessageQueue queue;
    uint16_t nextSerial = 1825;
    std::vector<std::pair<int32_t, GameEntity*>> cells;
};

class TestClient : public EntityClientGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord& record) override { changed.push_back(&record); }
    void RemoveEntity(EntityRecord& record) override;
    // The client's copy of the room with that number, as the program's client finds it.
    GameEntity* FindCellEntity(int32_t cellNumber) override;
    int32_t CellNumberOf(const GameEntity& cell) override { return cell.GetCellNumber(); }
    GameEntity* FindCharBySlot(int32_t) override { return nullptr; }
    GameEntity* GetLocalPlayerChar() override { return nullptr; }

    // The client's copy of a server entity, at the server's slot and serial.
    EntityRecord* CreateFromUpdate(uint16_t listIndex, uint16_t serial, const char* className);

    EntityList main{true};
    EntityList actors{false};
    std::vector<EntityRecord*> changed;
};

// What a test's sink receives.
class RecordingSink : public VariableUpdateSink {
public:
    struct Update {
        uint32_t sequence;
        EntityRecord* record;
        uint16_t index;
        std::vector<uint8_t> bytes;
        bool deletion;
    };
    void AddVariableUpdate(uint32_t sequence, EntityRecord& record, uint16_t index, const uint8_t* data,
                           uint32_t length) override {
        updates.push_back({sequence, &record, index, std::vector<uint8_t>(data, data + length), data == nullptr});
    }
    std::vector<Update> updates;
};

class TestLink : public ReceiveLink {
public:
    explicit TestLink(bool remote) : remote_(remote) {}
    bool IsRemote() const override { return remote_; }
    void Drop(const char* reason) override { drops.emplace_back(reason); }
    std::vector<std::string> drops;

private:
    bool remote_;
};

// actor: a health, a position, a collide flag, a label. Registered as a plugin.
class TestActor : public GameEntity {
public:
    TestActor();
    ENTITY_CLASS_OPERATIONS(sClass)
    void Triggered() override { ++triggered; }
    int32_t ClientHandleMessage(uint32_t code, const void* data, uint32_t length) override;
    void ClientStart() override { ++clientStarts; }
    void OnEntityMessage(const EntityMessage& message) override;

    NetVarU16 mHealth;
    NetVarVector mPos;
    NetVarU8 mCollideActors;
    NetVarString mLabel;

    int triggered = 0;
    int clientStarts = 0;
    std::vector<std::string> commands;
    std::vector<uint32_t> messageSerials;
    std::vector<std::string> clientMessages;
    static inline EntityClass<4> sClass{"actor", 1000, "GameEntity"};

    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
};

// door: an actor with a lock and an opening.
class TestDoor : public TestActor {
public:
    TestDoor();
    ENTITY_CLASS_OPERATIONS(sClass)
    NetVarU8 mLocked;
    NetVarFloat mOpening;
    static inline EntityClass<2> sClass{"door", 1001, "actor"};
};

// An entity class without a class record.
class TestRecordless : public GameEntity {
public:
    const char* GetClassName() const override { return "Rain"; }
    int32_t GetClassId() const override { return 1035; }
    NetVarU16 mHealth{2, 0};
};

std::vector<std::string>& LogLines();

// Fresh games, application and game object for each test; fatal errors are catchable.
class EntityTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a call that must raise a fatal error; returns the error's text.
    std::string FatalTextOf(const std::function<void()>& call);
    // The server entity's record made current for building members by hand.
    EntityRecord* NewServerRecord();

    TestApp app;
    TestServer server;
    TestClient client;
};
