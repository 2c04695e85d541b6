#pragma once
// What the server game's tests share: a host, an application and a network
// set-up that the test sets and reads, a transport that keeps what was sent
// through it, fake characters and props, and a fixture with a server game
// whose clients are fake peers that speak through OnNetMessage.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/app/GameServer.h"
#include "game/app/RemoteClient.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameError.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetTransport.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

namespace servertest {

class FakeHost : public ServerHost {
public:
    explicit FakeHost(GameSetup& setup) : setup_(setup) {}
    GameSetup& Setup() override { return setup_; }
    int32_t OpenPromptCount() override { return openPrompts; }
    int32_t AppScreen() override { return screen; }
    void PostAppEvent(uint32_t code) override { events.push_back(code); }
    void SetChangeTracking(bool on) override { tracking.push_back(on); }
    bool AIEnabled() override { return aiEnabled; }
    bool NoDirectLinks() override { return noDirectLinks; }
    bool BuildLightmapsPending() override { return lightmapsPending; }
    void ClearBuildLightmapsPending() override { lightmapsPending = false; }
    void ExecuteCommand(const char* line) override { commands.emplace_back(line); }
    void LoadMissionData() override { ++missionLoads; }
    bool FileExists(const char* name) override { return files.count(name) != 0; }
    Career* GetCareer() override { return career; }
    ScenarioList* GetScenarios() override { return scenarios; }
    void ReadGravitySetting() override { ++gravityReads; }

    int32_t openPrompts = 0;
    int32_t screen = 6;
    std::vector<uint32_t> events;
    std::vector<bool> tracking;
    bool aiEnabled = false;
    bool noDirectLinks = false;
    bool lightmapsPending = false;
    std::vector<std::string> commands;
    int missionLoads = 0;
    int gravityReads = 0;
    std::set<std::string> files;
    Career* career = nullptr;
    ScenarioList* scenarios = nullptr;

private:
    GameSetup& setup_;
};

class ServerTestApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return gameTime; }
    // As the program's console does, each line also reaches the debug log.
    void ConsoleText(const char* text) override {
        console.emplace_back(text);
        EntityDebugPrint("%s", text);
    }
    bool AreCheatsOn() override { return cheats; }
    bool IsHostOwnClient(int32_t clientId) override { return clientId == hostClient; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}

    // Console lines that contain the text.
    size_t ConsoleCount(const std::string& text) const;

    float gameTime = 0.0f;
    bool cheats = false;
    int32_t hostClient = 0;
    std::vector<std::string> console;
};

// The network answers of the state's setup record.
class FakeNet : public NetSetup {
public:
    explicit FakeNet(const GameSetup& setup) : setup_(setup) {}
    uint16_t NextMessageSequence() override { return sequence == 65535 ? (sequence = 0, 65535) : sequence++; }
    bool IsMultiplayer() override { return setup_.multiplayer != 0; }
    bool IsHost() override { return setup_.host != 0; }
    bool IsLanGame() override { return setup_.lan != 0; }
    bool UdpReliable() override { return false; }
    uint16_t GamePort() override { return 16638; }
    void ShowCouldntConnect() override {}

    uint16_t sequence = 1;

private:
    const GameSetup& setup_;
};

class SentTransport : public NetTransport {
public:
    struct Sent {
        std::unique_ptr<NetMessage> message;
        int mode;
    };
    SentTransport() { SetOpen(1); }
    int Send(const NetMessage& message, int mode) override {
        sent.push_back({std::unique_ptr<NetMessage>(message.Clone()), mode});
        return 1;
    }
    int Poll(NetInbox&) override { return IsOpen() ? 1 : 0; }
    int Broadcast(const NetMessage&) override { return 0; }
    uint32_t GetStreamThreshold() const override { return 16000; }
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return maxDatagram; }
    bool IsReliable() const override { return reliable; }
    uint32_t GetUpdateInterval() const override { return interval; }
    bool IsInProcess() const override { return inProcess; }
    void SetSocket(plat::SOCKET, uint32_t address, uint16_t, uint16_t) override { adopted.push_back(address); }

    // The sent messages of that type, in order.
    std::vector<const NetMessage*> OfType(int32_t type) const;
    size_t Count(int32_t type) const { return OfType(type).size(); }
    // The records of every sent record stream (type 0, one part each), as (type, bytes).
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> StreamRecords() const;

    std::vector<Sent> sent;
    bool reliable = false;
    bool inProcess = false;
    uint32_t interval = 150;
    uint32_t maxDatagram = 512;
    std::vector<uint32_t> adopted; // addresses of the sockets handed over
};

// A character: a position, health and controlling client replicated to the
// clients, one value written by its client and one any client may request;
// roster slot from "Position"; a reach as far as reachDistance, for its generic use only, and a use
// target of 7/77 on the server.
class FakeChar : public GameEntity {
public:
    FakeChar();
    ENTITY_CLASS_OPERATIONS(sClass)
    void ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;

    bool IsCharacter() const override { return true; }
    int32_t GetRosterSlot() const override { return slot; }
    int32_t GetControllingID() const override { return mControllingID.value; }
    void SetControllingID(int32_t id) override { mControllingID.value = static_cast<uint8_t>(id); }
    bool IsClientControlled() const override { return clientControlled; }
    void SetClientControlled(bool on) override { clientControlled = on; }
    float GetMass() const override { return mass; }
    void SetMass(float m) override { mass = m; }
    void SetAIMarksmanship(int32_t m) override { marksmanship = m; }
    int16_t GetHealth() const override { return static_cast<int16_t>(mHealth.value); }
    void SetHealth(int16_t h) override { mHealth.value = static_cast<uint16_t>(h); }
    bool IsCharVisible() const override { return visible; }
    void SetCharVisible(bool v) override { visible = v; }
    void Evacuate() override { ++evacuations; }
    int32_t GetShotTraceInterval() const override { return shotInterval; }
    void ApplyClientUpdate(const uint8_t* record) override { controls.emplace_back(record, record + 31); }
    int32_t HandleMessage(uint32_t code, const void* data, uint32_t length) override {
        messages.push_back(code);
        return GameEntity::HandleMessage(code, data, length);
    }
    bool IsClientRequestVariable(const NetVar& var) const override { return &var == &mRequest; }
    void CheckClientWrite(int32_t clientId, NetVar& var) override {
        if (&var == &mRequest) requests.emplace_back(clientId, mRequest.value);
    }
    bool IsWithinUseReach(const GameEntity&, float& distance) const override {
        distance = reachDistance;
        return reachDistance <= 96.0f;
    }
    bool UseActsAtReach(const GameEntity&, uint32_t actions) const override { return (actions & 0x40000) != 0; }
    void GetUseTarget(int16_t& slot, uint16_t& magic) const override { slot = 7, magic = 77; }

    NetVarVector mPos;
    NetVarU16 mHealth;
    NetVarU8 mControllingID;
    NetVarInt mClientValue; // written by the controlling client
    NetVarInt mRequest;     // written by any client, as a request
    std::vector<uint32_t> messages;
    std::vector<std::pair<int32_t, int32_t>> requests; // client, value
    float reachDistance = 0.0f;
    int32_t slot = -1;
    bool clientControlled = false;
    float mass = 50.0f;
    int32_t marksmanship = 0;
    bool visible = true;
    int evacuations = 0;
    int32_t shotInterval = 0;
    std::vector<std::vector<uint8_t>> controls;
    std::vector<std::string> commands;
    static inline EntityClass<5> sClass{"testchar", 5951, "GameEntity"};
};

// A prop of ten replicated values, the first reliable.
class TestProp : public GameEntity {
public:
    TestProp();
    ENTITY_CLASS_OPERATIONS(sClass)
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    // Changes every value by one, so that each is sent again.
    void Touch();

    NetVarInt mV0, mV1, mV2, mV3, mV4, mV5, mV6, mV7, mV8, mV9;
    int updates = 0;
    std::vector<std::string> commands;
    void Update(float) override { ++updates; }
    static inline EntityClass<10> sClass{"testprop", 5952, "GameEntity"};
};

// The payload of a sent message.
std::vector<uint8_t> PayloadOf(const NetMessage& message);
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> words);

class ServerTest : public apptest::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A player with the client id on the slot of the same number, its
    // character and, once the server started, its link; the transport that
    // carries the server's messages to it.
    SentTransport* AddClient(int32_t clientId, bool local = false);
    // The player's machine address as its link knows it.
    static uint32_t AddressOf(int32_t clientId) { return 100u + static_cast<uint32_t>(clientId); }
    // Start with every added client; the links made as the start makes them.
    void StartServer();
    // A message from the client's machine (or this process with local) through the server game.
    void Receive(int32_t sender, int32_t type, const std::vector<uint8_t>& payload, uint32_t address,
                 uint16_t sequence = kUnsequenced);
    // A message from the client's own machine, with its next sequence.
    void FromClient(int32_t clientId, int32_t type, const std::vector<uint8_t>& payload = {});
    // Join, initial update and ready, as a client does.
    void MakeReady(int32_t clientId);
    GameEntity* Spawn(const char* className, std::vector<std::pair<std::string, std::string>> keys = {});
    FakeChar* CharOf(int32_t clientId) const;

    ServerTestApp app;
    FakeNet net{state.setup};
    FakeHost host{state.setup};
    // What the clients' messages arrive on; the links receive through it.
    TransportRef<SentTransport> serverTransport = TransportRef<SentTransport>::Adopt(new SentTransport);
    std::unique_ptr<GameServer> server;
    std::map<int32_t, TransportRef<SentTransport>> toClient;
    std::map<int32_t, uint16_t> sequences;
    std::vector<std::string> debug;
};

} // namespace servertest
