// The test service's dispatch with every handler it registers, fed arbitrary
// bytes on connections that exist only in memory: the first byte picks the
// instance (request, routing, web) and the size of the pieces the rest is
// fed in. Whatever a client claims, the service may only answer or close.
// The request instance also logs users in, changes passwords and runs peer
// authentication (as the routing one does), over the checked-in keys.
#include <cstdint>
#include <cstring>

#include "online/testservice/Auth.h"
#include "online/testservice/Directory.h"
#include "online/testservice/Service.h"
#include "online/testservice/State.h"
#include "platform/platform.h"

namespace {

using namespace testservice;

TestService* service = nullptr;
int instances[3];

const char* const kTree = "dir /MorixServers/Auth\nservice /MorixServers/Auth AuthServer request\n"
                          "dir /Vesk3/Vesk3\nobject /Vesk3/Vesk3 _G x\nservice /Vesk3/Vesk3 S 127.0.0.1:1\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    service = new TestService;
    std::string error;
    if (!service->State().directory.Load(kTree, error)) __builtin_trap();
    instances[0] = service->AddInstance({"request", Role::Request, 0x7F000001, 0, ""});
    instances[1] = service->AddInstance({"routing", Role::Routing, 0x7F000001, 0, ""});
    instances[2] = service->AddInstance({"web", Role::Http, 0x7F000001, 0, "/nonexistent-qenservice-root"});
    for (int i : instances)
        if (i < 0) __builtin_trap();
    RegisterDirectory(*service, instances[0]);
    SharedState& state = service->State();
    // The instances' own keys are made in the verifier's domain at their first handshake.
    if (!state.keys.Load(VESK_TESTSERVICE_DATA, {}, error)) __builtin_trap();
    state.users.SetKeyDomain(state.keys.userDomain);
    state.users.Add("tester", "test", 1001);
    Auth(*service).login.challenges = 1;
    RegisterAuth(*service, instances[0]);
    RegisterProfile(*service, instances[0]);
    RegisterPeerAuth(*service, instances[0]);
    RegisterPeerAuth(*service, instances[1]);
    // Sessions the input can speak to: id 1 with key 00 x 8, id 2 with 01 x 8.
    service->InjectSession(instances[0], 1, Bytes(8, 0), 1);
    service->InjectSession(instances[0], 2, Bytes(8, 1), 1);
    service->InjectSession(instances[1], 1, Bytes(8, 0), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int instance = instances[data[0] % 3];
    const size_t piece = 1 + (data[0] >> 2) * 64;
    ++data, --size;
    const uint32_t c = service->OpenVirtualConnection(instance);
    size_t out = 0;
    for (size_t at = 0; at < size && service->IsOpen(c); at += piece) {
        service->FeedVirtual(c, data + at, std::min(piece, size - at));
        out += service->TakeOutput(c).size();
    }
    out += service->TakeOutput(c).size();
    // A directory answer carries at most the tree; nothing grows past a few pages per input byte.
    if (out > 65536 + 4096 * size) __builtin_trap();
    service->CloseVirtual(c);
    service->ClearTranscript(instance);
    return 0;
}
