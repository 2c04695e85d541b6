// A join reply from outside reaching the join status screen.
#include "FuzzSession.h"
#include "net/lobby/LANJoinStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    fuzz_session::Services services;
    SetSessionServices(&services);
    {
        LANJoinStatus status(nullptr, GameSize{8, 8}, 0);
        status.AwaitReply(services.setup.hostAddress);
        NetMessage reply;
        reply.Set(1, 65535, 10, kSessionJoinReply, data, static_cast<uint32_t>(size));
        reply.originAddress = services.setup.hostAddress;
        status.Receive(reply);
    }
    // The pointer is cleared only after the block above has destroyed the status screen, whose
    // destructor still runs with the services installed. The services are a local, so the pointer
    // must not outlive this call.
    SetSessionServices(nullptr);
    return 0;
}
