/*
 * Gives client tests a complete surrounding without a network: fake services with settable
 * answers, links that store messages, and entities whose state the test can read. A test builds a
 * payload with Bytes and hands it to Client::Receive, which enters the normal message handler; the
 * effects then show up in the HUD, application, transport or entity fields. ClientTest owns the
 * fakes and must install them before the client is built.
 */
#pragma once
// A client game on fake links: the network set-up, the application's entity
// services, a HUD that records what it is told, a character and a plain probe
// entity of the tests' own, and a transport that keeps what was sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/GameClient.h"
#include "game/data/UIElement.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetTransport.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"
#include "game/entity/WireBytes.h"

namespace clienttest {

// Used both for the plugin registration and for the entity class description; the two must agree.
inline constexpr uint16_t kProbeClassId = 9901;
inline constexpr uint16_t kCharClassId = 9902;
inline constexpr uint32_t kHostAddress = 0x0100007F; // 127.0.0.1 as it lies in memory
inline constexpr uint32_t kOtherAddress = 0x0200007F;

// Answers as a client, not a host, of a LAN game. Tests change the public fields to alter the
// situation.
class NetSet : public NetSetup {
public:
    // Hands out 1, 2, 3 and so on, wrapping after 65535.
    uint16_t NextMessageSequence() override { return sequence++; }
    bool IsMultiplayer() override { return multiplayer; }
    bool IsHost() override { return false; }
    bool IsLanGame() override { return true; }
    bool UdpReliable() override { return false; }
    uint16_t GamePort() override { return kDefaultGamePort; }
    void ShowCouldntConnect() override {}
    uint16_t sequence = 1;
    bool multiplayer = true;
};

class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return gameTime; }
    void ConsoleText(const char* text) override { console.emplace_back(text); }
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float gameTime = 0.0f;
    std::vector<std::string> console;
};

class Hud : public HudService {
public:
    struct Line {
        std::string text;
        int32_t slot;
    };
    // Each call makes a new element and counts it, so a test can tell whether the HUD was built
    // more than once.
    UIElement* CreateHudRoot(GameEntity&) override {
        ++roots;
        return new UIElement;
    }
    int32_t GetMode() const override { return mode; }
    void AddChatLine(const char* text, int32_t slot, int32_t) override { lines.push_back({text, slot}); }
    void OnGameButton(int32_t button, int32_t state) override { buttons.emplace_back(button, state); }
    int32_t roots = 0;
    int32_t mode = 0;
    std::vector<Line> lines;
    std::vector<std::pair<int32_t, int32_t>> buttons;
};

// A plain entity with one variable each way.
class Probe : public GameEntity {
public:
    Probe();
    ENTITY_CLASS_OPERATIONS(sClass)
    void ClientStart() override { ++starts; }
    NetVarInt mServerValue;
    NetVarInt mClientValue;
    int starts = 0;
    // The 2 matches the number of variables the constructor adds.
    static inline EntityClass<2> sClass{"ClientProbe", kProbeClassId, "GameEntity"};
};

// A link in the class chain without variables of its own, so that Char descends from "actor" as
// its class description says.
class ActorBase : public GameEntity {
public:
    ActorBase() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<0> sClass{"actor", 1000, "GameEntity"};
};

// A character with the fields the client game reads and sets.
class Char : public ActorBase {
public:
    Char();
    ENTITY_CLASS_OPERATIONS(sClass)
    bool IsCharacter() const override { return true; }
    const char* GetCharName() const override { return name.c_str(); }
    // Slot and controller are read from network variables, so a state message can change them; the
    // other answers are plain fields set by the test.
    int32_t GetRosterSlot() const override { return mSlot.value; }
    int32_t GetControllingID() const override { return mController.value; }
    void SetClientControlled(bool on) override { clientControlled = on; }
    void SetCharVisible(bool on) override { visible = on; }
    int32_t GetCurCharRole() const override { return role; }
    bool IsAIFriendly() const override { return friendly; }
    int32_t GetViewState() const override { return viewState; }
    GVector GetPos() const override { return pos; }
    void SetPos(const GVector& p) override { pos = p; }
    GVector GetRespawnPos() const override { return respawn; }
    void SetLocalPlayerChar(bool on) override { localPlayer = on; }
    void PlaySpeechLine(const char* key) override { speech.emplace_back(key); }

    NetVarInt mSlot;
    NetVarInt mController;
    std::string name = "Jones";
    int32_t role = 0;
    bool friendly = false;
    int32_t viewState = 0;
    bool clientControlled = false;
    bool visible = true;
    bool localPlayer = false;
    GVector pos{0, 0, 0};
    GVector respawn{10, 0, 20};
    std::vector<std::string> speech;
    static inline EntityClass<2> sClass{"char", kCharClassId, "actor"};
};

class CaptureTransport : public NetTransport {
public:
    // Opened at once, since Poll reports 1 just for an open transport.
    CaptureTransport() { SetOpen(1); }
    int Send(const NetMessage& message, int mode) override {
        sent.push_back({message.type, mode,
                        std::vector<uint8_t>(message.payload.Data(), message.payload.Data() + message.payload.Size())});
        return 1;
    }
    int Poll(NetInbox&) override { return IsOpen() ? 1 : 0; }
    int Broadcast(const NetMessage&) override { return 0; }
    uint32_t GetStreamThreshold() const override { return 16000; }
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return 512; }
    uint32_t GetUpdateInterval() const override { return 150; }
    bool IsReliable() const override { return reliable; }
    size_t Count(int32_t type) const {
        size_t n = 0;
        // The comparison yields 0 or 1, which is added to the count.
        for (const auto& s : sent)
            n += s.type == type;
        return n;
    }
    struct Sent {
        int32_t type;
        int mode;
        std::vector<uint8_t> payload;
    };
    std::vector<Sent> sent;
    bool reliable = false;
};

// The client with its handlers reachable and its application events kept.
class Client : public GameClient {
public:
    // Feeds a message to the handler as if it came from the server peer, from the host's address
    // unless another is given.
    void Receive(int32_t type, const std::vector<uint8_t>& payload, uint32_t address = kHostAddress) {
        std::vector<uint8_t> copy(payload);
        // One zero byte follows the payload but is left out of the size passed on. An empty
        // payload is passed as null.
        copy.push_back(0);
        OnNetMessage(kUnsequenced, static_cast<uint32_t>(ClientId()), kServerPeerId, static_cast<uint32_t>(type),
                     payload.empty() ? nullptr : copy.data(), static_cast<uint32_t>(payload.size()), address, 0);
    }
    std::vector<uint32_t> events;

protected:
    void RaiseAppEvent(uint32_t code, bool) override { events.push_back(code); }
};

// Little-endian payload building.
class Bytes {
public:
    // Keeps the low eight bits, which lets the wider writers pass shifted values: U32(0x0100007F)
    // appends 7F 00 00 01.
    Bytes& U8(uint32_t v) {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& U24(uint32_t v) { return U16(v).U8(v >> 16); }
    Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    // Writes a field of fixed size: "ab" with size 4 gives 61 62 00 00, and longer text is cut
    // without a terminator.
    Bytes& Text(const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i)
            U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    // Appends the characters alone, with neither padding nor a terminator.
    Bytes& Raw(const std::string& text) {
        for (char c : text)
            U8(static_cast<uint8_t>(c));
        return *this;
    }
    std::vector<uint8_t> data;
};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The initial update begins: entity state is taken from here on.
    void BeginReceiving();
    // The client's copy of a server entity made by a state record of one int variable (index 0).
    EntityRecord* StateOf(uint16_t slot, uint16_t serial, uint16_t classId, int32_t value);
    // A character of the client at the slot, driven by the controller.
    Char* AddChar(uint16_t slot, int32_t rosterSlot, int32_t controller);

    NetSet setup;
    App app;
    Hud hud;
    // Raw pointers because the transports are reference counted; TearDown calls Release on them
    // instead of deleting them.
    CaptureTransport* send = new CaptureTransport;
    CaptureTransport* receive = new CaptureTransport;
    std::unique_ptr<Client> client;
    GEngine* ownGame_ = nullptr;
};

} // namespace clienttest
