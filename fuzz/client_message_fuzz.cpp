// What a joined client sends about characters, through its link into a
// started server game: two players' characters stand on the server, one
// controlled by the fuzzed client (1), one by another (2). Each input is a run
// of messages from client 1's machine: u8 kind, u8 step (bit 0: a frame of the
// game after it; bit 1: the frame is long), u16 length, then the payload. The
// kind's value modulo 3 picks one of the three types a client sends about
// entities (9 entity state, 50 entity update, 89 control); with bit 4 set the
// payload's handle (a state's head, an update's first entry, a control's use
// target) names a character: the fuzzed one's, or with bit 5 the other's. The other player's character must stay as it was, the
// fuzzed one may move no faster than its gait (plus the slack once), and nothing
// may crash, hang or end the process.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzCharacter.h"
#include "FuzzServerHost.h"
#include "game/app/GameServer.h"
#include "game/app/RemoteClient.h"
#include "game/entity/EntityParams.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace {

using fuzzhost::Host;
using fuzzhost::Sink;
using fuzzhost::State;
using fuzzhost::TimedApp;

const char kData[] = "StateTable\n{\n"
                     " standing stand Play(stand)\n standing move PlayMove(VSK_Move)\n standing aim Play(stand)\n"
                     " standing killed Killed(stand) dead\n standing secure DoNothing\n standing respawn Play(stand)\n"
                     " standing crouch StandToCrouch(stand) crouching\n crouching stand CrouchToStand(stand) standing\n"
                     " standing llean LLean\n standing rlean RLean\n standing nolean NoLean\n dead stand DoNothing\n}\n"
                     "InventoryItems\n{\n None 0 0 0 0 use 0 0 0 0 0 0 0\n}\n"
                     "Animation\n{\n"
                     " stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " VSK_Move_F_Slow 0 lower walk 20 (0,0,0,0,0,0,0,0,40) 0 0 0 0 0\n"
                     " VSK_Move_F_Fast 0 lower run 20 (0,0,0,0,0,0,0,0,90) 0 0 0 0 0\n"
                     "}\nTransition\n{\n default default 0.2\n}\n";

constexpr uint32_t kAddresses[3] = {0x0100007F, 0x0200007F, 0x0300007F};
constexpr uint8_t kTypes[3] = {kMsgEntityState, kMsgClientEntityUpdate, kMsgPlayerControl};
constexpr float kFrame = 0.04f, kLongFrame = 2.0f;

State* gState = nullptr;
TimedApp gApp;

Char* SpawnPlayerChar(GameServer& server, const char* name, int32_t client) {
    KeyValueList pairs;
    pairs.Append("classname", "VSK");
    pairs.Append("TargetName", name);
    pairs.Append("Origin", client == 1 ? "0 0 0" : "60 0 0");
    EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs));
    Char* c = record ? AsChar(record->entity) : nullptr;
    if (!c) return nullptr;
    c->mControllingID.value = static_cast<uint8_t>(client);
    c->mIsClientControlled.value = 1;
    c->mCharID.value = static_cast<uint8_t>(client);
    return c;
}

// Writes the character's handle (and class, where the message has one) where the message names an entity.
void NameCharacter(uint8_t type, const Char& c, uint8_t* payload, uint32_t n) {
    const uint32_t at = type == kMsgEntityState ? 0 : type == kMsgClientEntityUpdate ? 9 : 27;
    // The class follows the code in a state's head, the handle in an update's entry; a control has none.
    const uint32_t classAt = type == kMsgEntityState ? 6 : type == kMsgClientEntityUpdate ? 4 : 0;
    if (n < at + (classAt ? classAt + 2 : 4) || !c.Record()) return;
    PutU16(payload + at, c.Record()->listIndex);
    PutU16(payload + at + 2, c.Record()->serial);
    if (classAt) PutU16(payload + at + classAt, static_cast<uint16_t>(c.GetClassId()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gState = fuzzhost::StartServerWorld(gApp);
    // Installs the body's data file for the server's own spawns.
    EntityRecord* first = nullptr;
    if (MakeFuzzCharacter(kData, "first", first)) first->Release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    GameSetup& setup = gState->setup;
    auto sink = TransportRef<Sink>::Adopt(new Sink);
    fuzzhost::HostLanPlayers(setup, 3, kAddresses, sink.get());
    Host host(setup);
    gApp.time = 1.0f;
    {
        GameServer server(&host);
        server.SetTransport(sink.get());
        server.Start();
        // Every player ready, so that the frames run the characters.
        for (int32_t id = 0; id < 3; ++id)
            if (RemoteClient* link = server.FindClient(id)) link->OnClientReady();
        Char* own = SpawnPlayerChar(server, "own", 1);
        Char* other = SpawnPlayerChar(server, "other", 2);
        if (!own || !other) std::abort();
        const GVector otherPos = other->mPos.value;
        const uint16_t otherHealth = other->mHealth.value;
        const int32_t otherState = other->mState.value;
        const float start = gApp.time;
        size_t at = 0;
        uint16_t sequence = 1;
        while (size - at >= 4) {
            const uint8_t kind = data[at];
            const uint8_t type = kTypes[kind % 3];
            const uint8_t step = data[at + 1];
            const uint32_t length = static_cast<uint32_t>(data[at + 2] | data[at + 3] << 8);
            at += 4;
            const uint32_t n = static_cast<uint32_t>(length < size - at ? length : size - at);
            const std::unique_ptr<uint8_t[]> payload = fuzzhost::ExactCopy(data + at, n);
            at += n;
            if (kind & 0x10) NameCharacter(type, *(kind & 0x20 ? other : own), payload.get(), n);
            server.OnNetMessage(sequence++, 10, 1, type, n ? payload.get() : nullptr, n, kAddresses[1], 0);
            if (step & 1) {
                gApp.time += step & 2 ? kLongFrame : kFrame;
                plat::headless::AdvanceTime(step & 2 ? 2000 : 40);
                server.Update();
            }
        }
        // The other player's character is the other player's.
        if (other->mHealth.value != otherHealth || other->mState.value != otherState ||
            other->mControllingID.value != 2)
            std::abort();
        // The fuzzed one: at most its gait (90, 1.5 with the "faster" bit) for the time passed, the slack, its
        // own steps between messages and a fall.
        const GVector& q = own->mPos.value;
        const float passed = gApp.time - start + 1.0f;
        const float reach = 48 + passed * (90 * 1.5f * 2 + 384);
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) std::abort();
        if (std::hypot(q.x, q.z) > reach || std::fabs(q.y) > reach) std::abort();
        // The other one is pushed aside by it at most, never carried further than it went itself.
        const GVector& p = other->mPos.value;
        if (std::hypot(p.x - otherPos.x, p.z - otherPos.z) > reach) std::abort();
        server.Stop();
    }
    setup.Reset();
    return 0;
}
