// Messages of every type from other machines and from this process into a
// started server game with three players (the host's own and two remote ones)
// and their links, then a frame of the game. Each input is a run of messages:
// u8 sender, u8 type, u8 origin (bit 0: made in this process; bits 1-2: whose
// machine's address), u16 length, then that many payload bytes; a fresh game
// per input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzServerHost.h"
#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/app/RemoteClient.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::Sink;
using fuzzhost::State;

// Entity commands are allowed, so that their paths are fuzzed as well.
class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return 0.0f; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return true; }
    bool IsHostOwnClient(int32_t clientId) override { return clientId == 0; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
};

State* gState = nullptr;
App gApp;
constexpr uint32_t kAddresses[4] = {0x0100007F, 0x0200007F, 0x0300007F, 0x0400007F};

void SpawnStart(GameServer& server, const char* position) {
    KeyValueList pairs;
    pairs.Append("classname", "vsk_start");
    pairs.Append("Origin", "1 2 3");
    pairs.Append("Position", position);
    server.SpawnEntity(0, 0, EntityParams(&pairs));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::headless::FreezeClock(1000);
    gState = new State;
    SetGameStateSource(gState);
    SetEntityApp(&gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    GameSetup& setup = gState->setup;
    auto sink = TransportRef<Sink>::Adopt(new Sink);
    fuzzhost::HostLanPlayers(setup, 3, kAddresses, sink.get());
    Host host(setup);
    {
        GameServer server(&host);
        server.SetTransport(sink.get());
        SpawnStart(server, "7");
        SpawnStart(server, "8");
        SpawnStart(server, "9");
        server.Start();
        size_t at = 0;
        uint16_t sequence = 1;
        while (size - at >= 5) {
            const int32_t sender = static_cast<int8_t>(data[at]);
            const int32_t type = data[at + 1];
            const uint8_t origin = data[at + 2];
            const uint32_t length = static_cast<uint32_t>(data[at + 3] | data[at + 4] << 8);
            at += 5;
            const uint32_t n = static_cast<uint32_t>(length < size - at ? length : size - at);
            const std::unique_ptr<uint8_t[]> payload = fuzzhost::ExactCopy(data + at, n);
            at += n;
            const uint32_t address = origin & 1 ? kLocalOriginAddress : kAddresses[(origin >> 1) & 3];
            server.OnNetMessage(origin & 8 ? kUnsequenced : sequence++, 10, static_cast<uint32_t>(sender),
                                static_cast<uint32_t>(type), n ? payload.get() : nullptr, n, address, 0);
            if (origin & 0x10) {
                plat::headless::AdvanceTime(origin & 0x20 ? 100000 : 20);
                server.Update();
            }
        }
        server.Update();
        server.Stop();
    }
    setup.Reset();
    return 0;
}
