// The client game fed arbitrary messages of every type from the server's link,
// with a frame in between now and then. Each record of the input is
// {u8 type, u8 origin, u16 length, then the payload}; the origin picks the
// host's address, another machine's or this process. A fault must drop the
// link, never end the process, hang or read past a payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/AppSwitches.h"
#include "game/app/GameClient.h"
#include "game/data/PluginRegistry.h"
#include "game/data/UIElement.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetTransport.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"
#include "game/entity/WireBytes.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kHost = 0x0100007F;
constexpr uint32_t kOther = 0x0200007F;
constexpr int32_t kClientId = 2;

class Setup : public NetSetup {
public:
    uint16_t NextMessageSequence() override { return sequence++; }
    bool IsMultiplayer() override { return true; }
    bool IsHost() override { return false; }
    bool IsLanGame() override { return true; }
    bool UdpReliable() override { return false; }
    uint16_t GamePort() override { return kDefaultGamePort; }
    void ShowCouldntConnect() override {}
    uint16_t sequence = 1;
};

class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time += 0.04f; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 0.0f;
};

class Hud : public HudService {
public:
    UIElement* CreateHudRoot(GameEntity&) override { return new UIElement; }
    bool HasNetStatsGraph() const override { return true; }
};

// A remote link that keeps nothing.
class Link : public NetTransport {
public:
    Link() { SetOpen(1); }
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 0; }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return kDatagramUpdateInterval; }
};

class ActorBase : public GameEntity {
public:
    ActorBase() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<0> sClass{"actor", 1000, "GameEntity"};
};

// A character that the player's view can be built around, with variables of several kinds.
class Char : public ActorBase {
public:
    Char() {
        sClass.SetUp(*this, [this](FieldFiller& f) {
            f.Add<&Char::mSlot>(*this, "mSlot", kModeServerToClient, 1);
            f.Add<&Char::mController>(*this, "mController", kModeServerToClient, 1);
            f.Add<&Char::mRole>(*this, "mRole", kModeServerToClient, 0);
            f.Add<&Char::mPos>(*this, "mPos", kModeServerToClient, 0);
            f.Add<&Char::mName>(*this, "mName", kModeServerToClient, 1);
            f.Add<&Char::mAim>(*this, "mAim", kModeClientToServer, 0);
        });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    bool IsCharacter() const override { return true; }
    const char* GetCharName() const override { return mName.value.Text(); }
    int32_t GetRosterSlot() const override { return mSlot.value; }
    int32_t GetControllingID() const override { return mController.value; }
    int32_t GetCurCharRole() const override { return mRole.value; }
    uint16_t GetRespawnedCount() const override { return static_cast<uint16_t>(mRole.value >> 8); }
    GVector GetPos() const override { return mPos.value; }
    NetVarInt mSlot;
    NetVarInt mController;
    NetVarInt mRole;
    NetVarVector mPos;
    NetVarString mName;
    NetVarFloat mAim;
    static inline EntityClass<6> sClass{"char", 9902, "actor"};
};

PluginRegistration<GameEntity, Char> gChar(kPluginEntity, "FuzzChar", 9902);

Setup gSetup;
App gApp;
Hud gHud;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    gEngineGlobals->game = new NullGame;
    // A direct-link offer would open a connection to an address from the input.
    noPeerToPeer = 1;
    SetNetSetup(&gSetup);
    SetEntityApp(&gApp);
    SetHudService(&gHud);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto client = std::make_unique<GameClient>();
    auto* link = new Link;
    client->NetPeer::Connect(kClientId, link, link);
    link->Release();
    client->SetHostAddress(kHost);
    size_t position = 0;
    int records = 0;
    while (size - position >= 4 && !client->IsDropped()) {
        const uint8_t type = data[position];
        const uint8_t origin = data[position + 1];
        const uint32_t wanted = GetU16(data + position + 2);
        position += 4;
        const auto length = static_cast<uint32_t>(wanted < size - position ? wanted : size - position);
        // An exact copy: a read past the payload is a finding.
        std::vector<uint8_t> payload(data + position, data + position + length);
        position += length;
        const uint32_t address = origin % 3 == 0 ? kHost : origin % 3 == 1 ? kOther : kLocalOriginAddress;
        client->OnNetMessage(kUnsequenced, kClientId, kServerPeerId, type, payload.empty() ? nullptr : payload.data(),
                             length, address, 0);
        if (++records % 4 == 0 || (origin & 0x80)) client->Update();
    }
    client->Update();
    return 0;
}
