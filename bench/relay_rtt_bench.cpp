// Relayed game data through the routing service: client A sends a frame to
// client B with SendDataTo, B's game thread drains it as lobby event 77 and
// sends it straight back, A's game thread drains the answer. Each iteration
// is one round trip (four socket hops), 10,000 in a row, for 100- and
// 500-byte frames; beside it a plain TCP echo on loopback with the same
// 2-byte framing (two hops). relay_rtt/ours_session runs B over a
// peer-authenticated session (authentication type 2); relay_oneway/ours
// counts what B drains while A sends without waiting.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyModule.h"
#include "online/core/QenAPICore.h"
#include "online/core/ServerContext.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "online/services/RoutingConnection.h"
#include "online/testservice/Standard.h"
#include "platform/platform.h"
#include "platform/secret.h"
#include "platform/sockets.h"

namespace {

using QenAPI::SmartPtr;

// RELAY_BENCH_ROUNDS=N runs fewer for a quick look.
const int kRoundTrips = std::getenv("RELAY_BENCH_ROUNDS") ? std::atoi(std::getenv("RELAY_BENCH_ROUNDS")) : 10000;

// A lobby client that records relayed data as it drains it.
class Client : public LobbyModule {
public:
    // The notifications and the connect result are tied to this client's queue before Join
    // connects, so the first events already have somewhere to go. They reach OnNetMessage when
    // Pump runs.
    Client() {
        Start();
        connection = new QenAPI::RoutingConnection;
        InstallLobbyNotifications(*connection, Queue());
        connection->SetConnectCompletion(Completion(PostConnected));
    }
    ~Client() override { connection->CloseAndRelease(); }
    // Runs on the thread that calls Pump. The fields it sets are plain variables, so one thread at
    // a time may pump a client and read them.
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* data, uint32_t length, uintptr_t,
                      uint32_t) override {
        // Only a 4-byte payload whose first two bytes are zero counts as connected. Any other
        // leaves the flag false, and Join gives up after its wait.
        if (type == kLobbyConnected) connected = length == 4 && data[0] == 0 && data[1] == 0;
        // The client id is in bytes 4 and 5, low byte first. Join takes a nonzero id as proof of
        // registration.
        if (type == kLobbyRegistered && length == 6) id = static_cast<uint16_t>(data[4] | data[5] << 8);
        // The sender's id takes the first two bytes and the data follows, so a 100-byte frame
        // arrives as 102 bytes.
        if (type == kLobbyPeerData && length >= 2) {
            ++received;
            if (echo) {
                // The answer goes to the id found in the event, so an echoing client need not be
                // told who its partner is.
                const uint16_t sender = static_cast<uint16_t>(data[0] | data[1] << 8);
                connection->SendDataTo(new QenAPI::ByteBuffer(data + 2, length - 2, false), 0, sender, nullptr);
            }
        }
    }
    // Pumps until the condition holds; false after 10 s.
    template <class Condition> bool PumpUntil(Condition done, bool bounded = true) {
        // The time limit applies to each call and is ignored when bounded is false; then only the
        // condition ends the loop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int spins = 0; !done(); ++spins) {
            Pump();
            // Reads the clock and yields only on every 1000th pass, which keeps both costs out of
            // most round trips. The limit is thus noticed up to 1000 pumps late.
            if (spins % 1000 == 999) {
                if (bounded && std::chrono::steady_clock::now() > until) return false;
                std::this_thread::yield();
            }
        }
        return true;
    }
    // Registration is sent only after the connection is confirmed. Each of the two waits has its
    // own limit, and false means that one of them ran out.
    bool Join(const QenAPI::IPAddr& server, const std::u16string& name) {
        connection->Connect(server, 30000);
        if (!PumpUntil([this] { return connected; })) return false;
        connection->Register(name, u"", 0, 0, 0, 0, Completion(PostRegistered));
        return PumpUntil([this] { return id != 0; });
    }

    SmartPtr<QenAPI::RoutingConnection> connection;
    bool connected = false;
    // Must be set before another thread starts to pump this client, since it is not atomic.
    bool echo = false;
    uint16_t id = 0;
    // Counts drained data frames. RoundTrips compares it with an earlier value, while OneWay sets
    // it back to zero after each iteration.
    uint64_t received = 0;
};

// One service and one client core serve all runs in this process. The key folder is in place
// before either starts.
struct World {
    World() {
        plat::Initialise(plat::Backend::Headless);
        folder = std::filesystem::temp_directory_path() / ("relay-bench-" + std::to_string(std::rand()));
        std::filesystem::create_directories(folder);
        plat::SetSecretKeyFolder(folder.string());
        QenAPI::AuthContext::RestoreBuiltInVerifierKey();
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        if (!testservice::SetUpStandard(service, options, error) || !service.Start()) std::abort();
        // The last argument is false as soon as RELAY_BENCH_SIMPLE_THREAD is set, whatever its
        // value.
        core = std::make_unique<QenAPI::QenAPICore>(true, true, std::getenv("RELAY_BENCH_SIMPLE_THREAD") == nullptr);
    }
    ~World() {
        // The client core stops before the service, and the key folder is unset before it is
        // removed.
        core->Stop();
        service.Stop();
        plat::SetSecretKeyFolder("");
        std::filesystem::remove_all(folder);
    }
    // Looks up the port of the named instance, so the service must already be started.
    QenAPI::IPAddr At(const char* name) {
        return QenAPI::IPAddr(plat::INADDR_LOOPBACK, service.Port(service.FindInstance(name)));
    }
    // Logs in and waits for the result. Null means failure, which Pair reports by staying not
    // ready.
    SmartPtr<QenAPI::AuthContext> LogIn() {
        SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(At("auth"));
        servers->MarkShuffled();
        SmartPtr<QenAPI::AuthContext> context(new QenAPI::AuthContext);
        context->SetServerContext(servers);
        context->SetUserName(u"tester");
        context->SetPassword(u"test");
        context->AddHashFile(u"VESK3", "/proc/self/exe");
        SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(context));
        login->Run(QenAPI::AsyncOp::ModeBlock, 20000);
        return login->GetStatus() == QenAPI::WS_Success ? context : nullptr;
    }

    std::filesystem::path folder;
    testservice::TestService service;
    std::unique_ptr<QenAPI::QenAPICore> core;
};

World& TheWorld() {
    // Built on first use, so a run of the TCP echo alone does not start the service.
    static World world;
    return world;
}

// A and B in the room server; B's game thread echoes every frame it drains.
class Pair {
public:
    // Each early return leaves ready false, which callers must check before using the pair. The
    // echo thread starts only when both clients have joined.
    explicit Pair(bool session) {
        World& world = TheWorld();
        if (session) {
            SmartPtr<QenAPI::AuthContext> context = world.LogIn();
            if (!context) return;
            // Only B gets the login, and it must be set before Join opens the connection. A stays
            // without one in both variants.
            b_.connection->SetAuth(context, 2);
        }
        if (!a.Join(world.At("chat"), u"a") || !b_.Join(world.At("chat"), u"b")) return;
        // Set before the thread starts, so the thread is sure to see it.
        b_.echo = echo_;
        // Until now the constructing thread pumped B; from here on only this thread does. The wait
        // has no time limit because it must last as long as the benchmark.
        game_ = std::thread([this] { b_.PumpUntil([this] { return stop_.load(); }, false); });
        ready = true;
    }
    ~Pair() {
        // The thread sees the flag between two pumps. It must be joined before the members it uses
        // are destroyed, and it does not exist when the constructor returned early.
        stop_ = true;
        if (game_.joinable()) game_.join();
    }
    // Can be read while the echo thread runs, because the id was settled in Join before that
    // thread started.
    uint16_t B() const { return b_.id; }

    Client a;
    bool ready = false;

private:
    Client b_;
    bool echo_ = true;
    std::atomic<bool> stop_{false};
    std::thread game_;
};

// Keeps one frame under way at a time, so the time of an iteration is the latency of one full
// round trip. Building the pair lies outside the timed loop.
void RoundTrips(benchmark::State& state, bool session) {
    Pair pair(session);
    if (!pair.ready) {
        state.SkipWithError("the clients could not join the service");
        return;
    }
    const std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        // Taken before sending, so the answer is recognised by the count rising above it. Only
        // this thread pumps A, so no lock is needed.
        const uint64_t before = pair.a.received;
        pair.a.connection->SendDataTo(new QenAPI::ByteBuffer(frame.data(), static_cast<uint32_t>(frame.size()), false),
                                      0, pair.B(), nullptr);
        if (!pair.a.PumpUntil([&] { return pair.a.received > before; })) {
            state.SkipWithError("a frame did not come back");
            break;
        }
    }
}

void Ours(benchmark::State& state) {
    RoundTrips(state, false);
}
void OursSession(benchmark::State& state) {
    RoundTrips(state, true);
}

// A sends without waiting; B's game thread counts what it drains.
void OneWay(benchmark::State& state) {
    World& world = TheWorld();
    // Does not use Pair, whose B echoes on its own thread; here the benchmark thread drains B
    // itself.
    Client a, b;
    if (!a.Join(world.At("chat"), u"a") || !b.Join(world.At("chat"), u"b")) {
        state.SkipWithError("the clients could not join the service");
        return;
    }
    const std::vector<uint8_t> frame(100, 0x5A);
    for (auto _ : state) {
        // Sending runs on its own thread so that B is drained while frames are still being sent,
        // rather than after they have all piled up.
        std::thread sender([&] {
            for (int i = 0; i < kRoundTrips; ++i)
                a.connection->SendDataTo(
                    new QenAPI::ByteBuffer(frame.data(), static_cast<uint32_t>(frame.size()), false), 0, b.id, nullptr);
        });
        const bool all = b.PumpUntil([&] { return b.received >= static_cast<uint64_t>(kRoundTrips); });
        // Joined before the next step in every case, because the thread refers to local variables
        // and the next iteration starts a new one.
        sender.join();
        if (!all) state.SkipWithError("frames were lost");
        b.received = 0;
    }
    // One iteration is a whole run of frames: 3 iterations of 10,000 count as 30,000 items.
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}

// The reference: a blocking echo of 2-byte-framed messages.
class Echo {
public:
    // Binds to port zero, so the system chooses a free port, and stores it for Connect. The thread
    // starts last because it needs the listening socket.
    Echo() {
        listener_ = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        plat::sockaddr_in local{};
        local.sin_family = plat::AF_INET;
        local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
        plat::bind(listener_, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local);
        plat::listen(listener_, 1);
        int size = sizeof local;
        plat::getsockname(listener_, reinterpret_cast<plat::sockaddr*>(&local), &size);
        port_ = plat::ntohs(local.sin_port);
        thread_ = std::thread([this] {
            const plat::SOCKET s = plat::accept(listener_, nullptr, nullptr);
            NoDelay(s);
            std::vector<uint8_t> m;
            // ReadFrame keeps the length field in the buffer, so the frame can go back unchanged.
            // The loop ends when the client closes or a transfer fails.
            while (ReadFrame(s, m) && SendAll(s, m)) {
            }
            plat::closesocket(s);
        });
    }
    ~Echo() {
        // Closing the client ends the echo thread's read, which lets the join return. The listener
        // closes last, when the thread no longer needs it.
        plat::closesocket(client);
        thread_.join();
        plat::closesocket(listener_);
    }
    bool Connect() {
        client = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        plat::sockaddr_in to{};
        to.sin_family = plat::AF_INET;
        to.sin_port = plat::htons(port_);
        to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
        NoDelay(client);
        return plat::connect(client, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) == 0;
    }
    // Used on both ends, since Nagle's algorithm could delay a small frame in either direction.
    static void NoDelay(plat::SOCKET s) {
        const int one = 1;
        plat::setsockopt(s, plat::IPPROTO_TCP, plat::TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    }
    // Repeats until everything is handed over, as send may accept only a part.
    static bool SendAll(plat::SOCKET s, const std::vector<uint8_t>& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const int n = plat::send(s, reinterpret_cast<const char*>(bytes.data()) + sent,
                                     static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Repeats until n bytes are there, as recv may return fewer. A peer that closes early gives
    // false.
    static bool ReadAll(plat::SOCKET s, uint8_t* out, size_t n) {
        for (size_t got = 0; got < n;) {
            const int r = plat::recv(s, reinterpret_cast<char*>(out) + got, static_cast<int>(n - got), 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    // The whole frame, length field included.
    static bool ReadFrame(plat::SOCKET s, std::vector<uint8_t>& frame) {
        frame.resize(2);
        if (!ReadAll(s, frame.data(), 2)) return false;
        const size_t length = frame[0] | frame[1] << 8;
        // The length counts its own two bytes, so less than 2 is invalid and would make the
        // subtraction below wrap around. Exactly 2 is an empty frame and succeeds without reading
        // more.
        if (length < 2) return false;
        frame.resize(length);
        return ReadAll(s, frame.data() + 2, length - 2);
    }

    plat::SOCKET client = plat::INVALID_SOCKET;

private:
    plat::SOCKET listener_ = plat::INVALID_SOCKET;
    uint16_t port_ = 0;
    std::thread thread_;
};

void TcpEcho(benchmark::State& state) {
    Echo echo;
    if (!echo.Connect()) {
        state.SkipWithError("connect failed");
        return;
    }
    // The routing frame A sends: header, flags, the data's block, one recipient.
    const size_t length = 2 + 3 + 1 + 2 + static_cast<size_t>(state.range(0)) + 2 + 2;
    // For 100 data bytes the length is 2+3+1+2+100+2+2 = 112, so the first two bytes become 112
    // and 0. For 500 it is 512, giving 0 and 2.
    std::vector<uint8_t> frame(length, 0x5A), back;
    frame[0] = static_cast<uint8_t>(length);
    frame[1] = static_cast<uint8_t>(length >> 8);
    for (auto _ : state)
        if (!Echo::SendAll(echo.client, frame) || !Echo::ReadFrame(echo.client, back) || back.size() != length) {
            state.SkipWithError("the echo failed");
            break;
        }
}

// The iteration count is fixed, so each variant makes the same number of trips. Real time is
// needed because the waiting covers work on other threads.
BENCHMARK(Ours)->Name("relay_rtt/ours")->Arg(100)->Arg(500)->Iterations(kRoundTrips)->UseRealTime();
BENCHMARK(TcpEcho)->Name("relay_rtt/tcp_echo")->Arg(100)->Arg(500)->Iterations(kRoundTrips)->UseRealTime();
BENCHMARK(OursSession)->Name("relay_rtt/ours_session")->Arg(100)->Arg(500)->Iterations(kRoundTrips)->UseRealTime();
// Few iterations are enough, as each one sends kRoundTrips frames.
BENCHMARK(OneWay)->Name("relay_oneway/ours")->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
