// Sequential pings of one loopback server: the library's PingOp (a new
// connection, tracked children, a timer and the pump for each) beside a plain
// blocking connect, send, receive and close of the same bytes to the same
// server. Each benchmark iteration is one ping; 1000 of them a run.
// ping_1000/ours_blocking runs the PingOp in the calling thread instead.
// PING_BENCH_SIMPLE_THREAD=1 runs the library with the simple socket thread
// (the game's choice) instead of the select one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "online/core/QenAPICore.h"
#include "online/core/tests/TestOps.h"
#include "online/services/PingOp.h"
#include "online/testservice/Service.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace {

using namespace QenAPI;

struct World {
    World() {
        plat::Initialise(plat::Backend::Headless);
        testservice::InstanceConfig config;
        config.name = "chat";
        config.role = testservice::Role::Routing;
        instance = service.AddInstance(config);
        if (instance < 0 || !service.Start()) std::abort();
        core = std::make_unique<QenAPICore>(true, true, std::getenv("PING_BENCH_SIMPLE_THREAD") == nullptr);
    }
    testservice::TestService service;
    std::unique_ptr<QenAPICore> core;
    int instance = -1;
    uint16_t Port() const { return service.Port(instance); }
};

World& TheWorld() {
    static World world;
    return world;
}

void Ours(benchmark::State& state) {
    World& world = TheWorld();
    const IPAddr server(plat::INADDR_LOOPBACK, world.Port());
    for (auto _ : state) {
        SmartPtr<PingOp> ping(new PingOp(server, 2, false));
        SmartPtr<test::RecordingCompletion> done(new test::RecordingCompletion);
        ping->SetCompletion(done);
        ping->RunAsync(15000);
        if (!done->called.Wait(15000) || ping->GetStatus() != WS_Success) state.SkipWithError("ping failed");
    }
}

// The same bytes over a plain blocking socket.
void Blocking(benchmark::State& state) {
    World& world = TheWorld();
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(world.Port());
    to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    const uint8_t ping[10] = {10, 0, 3, 1, 5, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        if (plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) != 0) {
            state.SkipWithError("connect failed");
            break;
        }
        plat::send(s, reinterpret_cast<const char*>(ping), sizeof ping, 0);
        char answer[9];
        int got = 0;
        while (got < 9) {
            const int n = plat::recv(s, answer + got, 9 - got, 0);
            if (n <= 0) break;
            got += n;
        }
        plat::closesocket(s);
        if (got != 9) state.SkipWithError("short answer");
    }
}

BENCHMARK(Ours)->Name("ping_1000/ours")->Iterations(1000)->UseRealTime();
void OursBlock(benchmark::State& state) {
    const IPAddr server(plat::INADDR_LOOPBACK, TheWorld().Port());
    for (auto _ : state) {
        SmartPtr<PingOp> ping(new PingOp(server, 2, false));
        if (!ping->RunBlock(15000)) state.SkipWithError("ping failed");
    }
}
BENCHMARK(OursBlock)->Name("ping_1000/ours_blocking")->Iterations(200)->UseRealTime();
BENCHMARK(Blocking)->Name("ping_1000/blocking")->Iterations(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
