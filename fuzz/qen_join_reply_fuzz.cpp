// A join reply relayed from a member of an online game's group reaching the
// join-game status screen: the first byte says whether the sender is the
// listed host, the rest is the reply.
#include "FuzzSession.h"
#include "net/lobby/GameStatusScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    constexpr uint16_t kHost = 7;
    fuzz_session::Services services;
    SetSessionServices(&services);
    {
        lobby::QenJoinGameStatus status(nullptr, GameSize{8, 8}, 0);
        status.AwaitReply(kHost);
        const uint32_t sender = data[0] & 1 ? kHost : data[0];
        status.OnJoinReply(data + 1, static_cast<uint32_t>(size - 1), sender);
    }
    SetSessionServices(nullptr);
    return 0;
}
