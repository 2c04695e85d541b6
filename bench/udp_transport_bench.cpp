// 10,000 datagrams of 512 bytes over loopback: through the datagram client
// and server transports (the client's queued send chain and the server's
// receive loop on the library's threads, drained by polling as the game
// thread does), beside a plain send and recvfrom loop on one thread. Both
// send from the client transport's own socket to the same port and keep at
// most 32 datagrams in flight, so neither queue of 50 ever drops one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/data/UIElement.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/UdpClientTransport.h"
#include "game/entity/UdpServerTransport.h"
#include "online/core/QenAPICore.h"
#include "platform/constants.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "platform/threads.h"

namespace {

// Measures how fast datagrams get through two receive paths that share one Setup, and counts those
// lost. Plain binds a bare socket to the chosen port; Ours closes that socket, opens the server
// transport on the same port and keeps it until the end, so Plain has to run first. Both refill a
// window of sent but not yet received datagrams, take in what has come, and write off the whole
// window after a silent wait. main brings the platform up before the Setup is built and destroys
// the Setup before returning.
constexpr int64_t kDatagrams = 10000;
constexpr int64_t kWindow = 32;
// Header and payload together fill the largest frame, which is why Report can count
// kMaxDatagramFrame bytes per datagram.
constexpr uint32_t kPayload = kMaxDatagramFrame - kFrameHeaderSize;
// A datagram that has not come after this long is counted as lost.
constexpr uint32_t kLossWaitMs = 1000;

// Gives the inbox the target it must be built with. Ours only counts and clears the inbox.
class Sink : public MessageTarget {
public:
    NetInbox inbox{*this};
};

plat::sockaddr_in Loopback(uint16_t port) {
    plat::sockaddr_in address{};
    address.sin_family = plat::AF_INET;
    address.sin_port = plat::htons(port);
    address.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    return address;
}

// Binding port 0 lets the system pick a port, which getsockname then reads back. The socket is
// closed again because Plain and Ours bind that port themselves. The result is in host byte order.
uint16_t FreePort() {
    const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, plat::IPPROTO_UDP);
    plat::sockaddr_in any = Loopback(0);
    plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&any), sizeof any);
    int size = sizeof any;
    plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&any), &size);
    plat::closesocket(s);
    return plat::ntohs(any.sin_port);
}

// True only when the socket became readable; a timeout and an error both give false. The wait is
// split into seconds and microseconds: 1250 ms becomes 1 and 250000.
bool WaitReadable(plat::SOCKET s, uint32_t ms) {
    plat::fd_set readable;
    readable.Add(s);
    const plat::timeval timeout{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000 * 1000)};
    return plat::select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

struct Setup {
    // The select socket thread unless asked for the simple one that steps every 20 ms.
    Setup() : core(true, true, std::getenv("UDP_BENCH_SIMPLE_THREAD") == nullptr), port(FreePort()) {
        if (!client->Open(plat::htonl(plat::INADDR_LOOPBACK), port)) std::abort();
        message.Set(1, 10, 3, 49, std::vector<uint8_t>(kPayload, 0x5A).data(), kPayload);
    }
    ~Setup() {
        if (server) server->Release();
        client->Release();
        if (plainReceiver != plat::INVALID_SOCKET) plat::closesocket(plainReceiver);
    }

    // Declared first, so it is constructed before the transports, and it is destroyed after the
    // destructor's body has released them.
    QenAPI::QenAPICore core;
    uint16_t port;
    UdpClientTransport* client = new UdpClientTransport;
    UdpServerTransport* server = nullptr;
    plat::SOCKET plainReceiver = plat::INVALID_SOCKET;
    NetMessage message;
    // The server transport is given its address, so it must outlive the server; the destructor's
    // body releases the server before members go.
    plat::Event received{false, false};
    Sink sink;
};

// Built on first use rather than at static initialisation, because its constructor already needs
// the platform's sockets.
std::unique_ptr<Setup> setup;

Setup& TheSetup() {
    if (!setup) setup = std::make_unique<Setup>();
    return *setup;
}

void Report(benchmark::State& state, int64_t delivered, int64_t lost) {
    state.SetItemsProcessed(delivered);
    state.SetBytesProcessed(delivered * static_cast<int64_t>(kMaxDatagramFrame));
    state.counters["lost"] = static_cast<double>(lost);
}

void Plain(benchmark::State& state) {
    Setup& s = TheSetup();
    if (s.server) {
        state.SkipWithError("the transports hold the port; run the plain loop first");
        return;
    }
    if (s.plainReceiver == plat::INVALID_SOCKET) {
        s.plainReceiver = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, plat::IPPROTO_UDP);
        const plat::sockaddr_in local = Loopback(s.port);
        if (plat::bind(s.plainReceiver, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0)
            std::abort();
    }
    // The client's own socket. The send below names no address, so it relies on the client's Open
    // having fixed the destination.
    const plat::SOCKET out = s.client->Socket()->GetHandle();
    std::vector<uint8_t> frame(s.message.FrameSize());
    std::vector<uint8_t> in(kMaxDatagramFrame + 64);
    int64_t delivered = 0, lost = 0;
    for (auto _ : state) {
        int64_t sent = 0, got = 0;
        while (got < kDatagrams) {
            // Tops the window up. With 132 sent and 100 received it is full, and one more arrival
            // allows one more send.
            for (; sent < kDatagrams && sent - got < kWindow; ++sent) {
                s.message.WriteFrame(frame.data());
                // Tries again until the socket accepts the frame, so sent counts accepted
                // datagrams only.
                while (plat::send(out, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()), 0) <
                       0) {
                }
            }
            if (!WaitReadable(s.plainReceiver, kLossWaitMs)) {
                // Nothing came in time, so the whole window is written off. Setting got to sent
                // reopens the window and lets the loop reach kDatagrams despite losses.
                lost += sent - got;
                got = sent;
                continue;
            }
            plat::sockaddr_in from{};
            int fromSize = sizeof from;
            if (plat::recvfrom(s.plainReceiver, reinterpret_cast<char*>(in.data()), static_cast<int>(in.size()), 0,
                               reinterpret_cast<plat::sockaddr*>(&from), &fromSize) > 0) {
                ++got;
                ++delivered;
            }
        }
    }
    Report(state, delivered, lost);
}

void Ours(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.server) {
        // The port must be free before the server transport can open on it.
        if (s.plainReceiver != plat::INVALID_SOCKET) plat::closesocket(s.plainReceiver);
        s.plainReceiver = plat::INVALID_SOCKET;
        s.server = new UdpServerTransport;
        if (!s.server->Open(s.port)) std::abort();
        s.server->SetReceiveEvent(&s.received);
    }
    int64_t delivered = 0, lost = 0;
    for (auto _ : state) {
        int64_t sent = 0, got = 0;
        while (got < kDatagrams) {
            for (; sent < kDatagrams && sent - got < kWindow; ++sent)
                s.client->Send(s.message, 0);
            // One poll may deliver several datagrams: with 32 sent and 20 polled, got becomes 20
            // and the next pass sends 20 more.
            s.server->Poll(s.sink.inbox);
            const int32_t n = s.sink.inbox.Count();
            s.sink.inbox.Clear();
            got += n;
            delivered += n;
            // Waits only when the poll brought nothing. A signalled event leads to another poll;
            // only a wait that ends without the signal counts the window as lost.
            if (n == 0 && s.received.Wait(kLossWaitMs) != plat::WAIT_OBJECT_0) {
                lost += sent - got;
                got = sent;
            }
        }
    }
    Report(state, delivered, lost);
}

// The library's threads do the receiving, so the time that counts is the wall clock's.
BENCHMARK(Plain)->Name("udp_10k/plain")->UseRealTime()->Unit(benchmark::kMillisecond);
// Registered after Plain because benchmarks run in registration order and this one keeps the port.
BENCHMARK(Ours)->Name("udp_10k/ours")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    plat::Initialise(plat::Backend::Headless);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the transports and the core here, not during static destruction after main.
    setup.reset();
    return 0;
}
