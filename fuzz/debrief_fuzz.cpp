// Messages from other machines into the debrief that "coopdebrief.con" opens
// in the application started as the program starts it, on the host and on a
// player: the first byte picks the role, then each message is a type index,
// an origin (the host's address, another machine, this process), a length and
// its payload.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/app/GameSetup.h"
#include "game/app/PromptStack.h"
#include "game/data/ConsoleWindow.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetTransport.h"
#include "platform/headless.h"
#include "ui/prompts/DebriefPrompt.h"

namespace {

GameApp* gApp = nullptr;

class DropLink : public NetTransport {
public:
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 0; }
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return 512; }
    uint32_t GetUpdateInterval() const override { return 0; }
};

constexpr uint32_t kTypes[] = {22, 33, 54, 55, 56, 57, 79, 90, 91, 92, 7, 200};
constexpr uint32_t kHostAddress = 0x0100007F;
constexpr uint32_t kOrigins[] = {kHostAddress, 0x0200007F, kLocalOriginAddress, 0};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096 || !gApp || !gApp->console) return 0;
    GameSetup& setup = gApp->GetSetup();
    const bool host = (data[0] & 1) != 0;
    setup.multiplayer = 1;
    setup.host = host ? 1 : 0;
    setup.hostAddress = kHostAddress;
    std::vector<PlayerInfo*> players;
    const char* names[] = {"Host", "Guest", "Third"};
    for (int32_t i = 0; i < 3; ++i) {
        auto* player = new PlayerInfo;
        player->Set(names[i], i, i, 0, i, 0, static_cast<uint32_t>(100 + i), 0, i == (host ? 0 : 1));
        auto* link = new DropLink;
        player->SetTransportA(link);
        link->Release();
        setup.AddPlayer(player);
        players.push_back(player);
    }
    gApp->console->ExecuteCommand("run coopdebrief.con");
    size_t at = 1;
    while (at + 3 <= size) {
        PromptStack* stack = gApp->GetPromptStack();
        auto* debrief = dynamic_cast<DebriefPrompt*>(stack ? stack->Top() : nullptr);
        if (!debrief) break;
        const uint32_t type = kTypes[data[at] % std::size(kTypes)];
        const uint32_t origin = kOrigins[data[at + 1] % std::size(kOrigins)];
        const uint32_t sender = data[at + 1] >> 4;
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        // A copy of exactly the payload's length, so a read past it is seen.
        std::vector<uint8_t> payload(data + at, data + at + length);
        at += length;
        debrief->OnNetMessage(1, 0, sender, type, payload.empty() ? nullptr : payload.data(),
                              static_cast<uint32_t>(payload.size()), origin, 0);
        plat::headless::AdvanceTime(40);
        FrameTick(gApp);
        DrainMessages();
    }
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    for (PlayerInfo* player : players)
        setup.DeletePlayer(player);
    return 0;
}
