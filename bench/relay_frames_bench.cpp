// Game messages from a host to a joined machine as an online game sends them:
// the host's relay socket on its game room, the routing server of the test
// service, the joiner's game room and the socket it polls on its own game
// thread. Each iteration sends a burst of 2,000 messages of 100 or 500 bytes
// and waits until all arrived; each message carries its send time, so the
// joiner measures every latency (p99 reported) while the burst gives the rate.
// Beside it, relay_frames/tcp_forwarder: the same frames with a 2-byte length
// over loopback TCP to a forwarder thread that copies them to the receiver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/LobbyModule.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/RoomParent.h"
#include "online/core/QenAPICore.h"
#include "online/core/ServerContext.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "online/testservice/Standard.h"
#include "platform/platform.h"
#include "platform/secret.h"
#include "platform/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sent in each iteration by both benchmarks, so 10 iterations carry 20,000 messages. The wait for
// arrival, the reserved latency space and the reported rate all derive from it.
constexpr int kBurst = 2000;

// Nanoseconds on the steady clock, which never steps back. Sender and receiver share one process,
// so the difference of two readings is a latency without any clock matching.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The lobby client as one machine's game room sees it: no login, no chat room use.
class Machine : public lobby::RoomParent, public LobbyForwarder {
public:
    // Both rooms receive this object as their parent while it is still being built, and they are
    // started here so that a Machine can connect as soon as it exists.
    Machine() : chat(*this), game(*this) {
        chat.Start();
        game.Start();
        game.OpenGate();
        // The rooms are members: the sockets' references must never free them.
        game.AddRef();
    }
    // Keeps only the two facts the setup waits for. PumpUntil conditions read groupId and members
    // after each pump, so this override is how the rooms' progress reaches the benchmark.
    void OnRoomEvent(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload, uint32_t length, uintptr_t,
                     uint32_t) override {
        // The group id is in bytes 4 and 5, low byte first: 0x34 0x12 gives 0x1234. A payload
        // under 6 bytes is ignored and leaves groupId at kNoGroup.
        if (type == kLobbyGroupCreated && length >= 6) groupId = static_cast<uint16_t>(payload[4] | payload[5] << 8);
        if (type == kLobbyMemberList) members = true;
    }
    // Null until auth is assigned, so the benchmark logs in and sets auth before it calls Connect
    // on the room.
    QenAPI::SmartPtr<QenAPI::AuthContext> RoomAuthContext() override { return auth; }
    lobby::RoomList& Rooms() override { return rooms; }
    ::QenRoom* ChatRoom() override { return &chat; }
    ::QenRoom* GameRoom() override { return &game; }
    lobby::QenChatRoom* TheChatRoom() override { return &chat; }
    lobby::QenGameRoom* TheGameRoom() override { return &game; }
    // From here on the interface asks for things this benchmark has no use for, so the overrides
    // do nothing or report that there is none.
    void QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>&) override {}
    void EndReachabilityTest() override {}
    bool FirstGameServer(QenAPI::IPAddr&) override { return false; }
    QenAPI::SmartPtr<QenAPI::ServerContext> DirectoryServers() override { return nullptr; }
    const char* VersionKeyName(int32_t) override { return ""; }
    const RegisteredObject* PromptOwner() override { return nullptr; }
    void PollQenRooms() override {}
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}

    // Pumps the game room until the condition holds; false after 10 s.
    template <class Condition> bool PumpUntil(Condition done) {
        // The limit starts anew with each call. The condition is tested before the first pump, so
        // one that already holds returns true at once without pumping.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            game.Pump();
            if (Clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Declared before the two rooms, so the list is built before them and destroyed after them.
    lobby::RoomList rooms;
    lobby::QenChatRoom chat;
    lobby::QenGameRoom game;
    // Stays at kNoGroup until the host's group is created; the joiner then passes the host's value
    // as its target.
    uint16_t groupId = lobby::kNoGroup;
    bool members = false;
    QenAPI::SmartPtr<QenAPI::AuthContext> auth;
};

// Counts what arrives and keeps each message's latency.
class Receiver : public MessageTarget {
public:
    // Entry for messages dispatched by a NetInbox. The payload begins with the send time, just as
    // the TCP reader passes it to Arrived once it has skipped the frame header.
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t* payload, uint32_t length, uintptr_t,
                      uint32_t) override {
        Arrived(payload, length);
    }
    void Arrived(const uint8_t* payload, uint32_t length) {
        // A payload too short to hold a send time is not counted, so the sender's wait for the
        // full burst would run into its time limit.
        if (length < sizeof(int64_t)) return;
        int64_t sent = 0;
        // Copied rather than cast, because the bytes need not be aligned for an int64_t.
        std::memcpy(&sent, payload, sizeof sent);
        latencies.push_back(Now() - sent);
        // The latency is stored before the count rises. The release order pairs with the acquire
        // load in the waiting benchmark thread, which sees the entry once it sees the count.
        received.fetch_add(1, std::memory_order_release);
    }
    // Written by the receiving thread without a lock, so it may be read only after that thread has
    // been joined.
    std::vector<int64_t> latencies;
    std::atomic<int> received{0};
};

// Sorts the latencies in place, so the receiving thread must have ended before this is called.
void Report(benchmark::State& state, std::vector<int64_t>& latencies) {
    state.SetItemsProcessed(state.iterations() * kBurst);
    // With no samples there is no percentile, and the index below would lie outside the vector.
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    // 20,000 samples give index 20,000 * 99 / 100 = 19,800 in the sorted list. Division by 1000
    // turns nanoseconds into microseconds.
    state.counters["p99_us"] = static_cast<double>(latencies[latencies.size() * 99 / 100]) / 1000.0;
    // kIsRate divides the total by the elapsed time, which is wall time because the benchmarks are
    // registered with UseRealTime.
    state.counters["msgs_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBurst), benchmark::Counter::kIsRate);
}

// Holds the service and the client core for the whole process. The key folder is created and set
// before either of them starts.
struct World {
    World() {
        plat::Initialise(plat::Backend::Headless);
        folder = std::filesystem::temp_directory_path() / ("relay-frames-" + std::to_string(std::rand()));
        std::filesystem::create_directories(folder);
        plat::SetSecretKeyFolder(folder.string());
        QenAPI::AuthContext::RestoreBuiltInVerifierKey();
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        // Without the running service neither a login nor a room can work, so a failed setup ends
        // the process.
        if (!testservice::SetUpStandard(service, options, error) || !service.Start()) std::abort();
        core = std::make_unique<QenAPI::QenAPICore>(true, true, true);
    }
    ~World() {
        // The client core stops before the service it talks to, and the key folder is unset before
        // it is deleted.
        core->Stop();
        service.Stop();
        plat::SetSecretKeyFolder("");
        std::filesystem::remove_all(folder);
    }
    // A logged-in user's context; null when the login failed.
    QenAPI::SmartPtr<QenAPI::AuthContext> LogIn(const char16_t* user, const char16_t* password) {
        QenAPI::SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        // The port is asked from the service itself, so this works only after the constructor has
        // started it.
        servers->AddAddress(QenAPI::IPAddr(plat::INADDR_LOOPBACK, service.Port(service.FindInstance("auth"))));
        servers->MarkShuffled();
        QenAPI::SmartPtr<QenAPI::AuthContext> context(new QenAPI::AuthContext);
        context->SetServerContext(servers);
        context->SetUserName(user);
        context->SetPassword(password);
        // On Linux this path names the running executable, so the file to hash always exists.
        context->AddHashFile(u"VESK3", "/proc/self/exe");
        QenAPI::SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(context));
        // The blocking mode makes Run wait for the outcome, so the status can be read on the next
        // line without a callback.
        login->Run(QenAPI::AsyncOp::ModeBlock, 20000);
        return login->GetStatus() == QenAPI::WS_Success ? context : nullptr;
    }
    std::filesystem::path folder;
    testservice::TestService service;
    std::unique_ptr<QenAPI::QenAPICore> core;
};

World& TheWorld() {
    // Built on the first call and kept until the process exits. Later runs reuse the service, and
    // a run of the TCP reference alone never starts it.
    static World world;
    return world;
}

void Ours(benchmark::State& state) {
    World& world = TheWorld();
    const QenAPI::IPAddr server(plat::INADDR_LOOPBACK, world.service.Port(world.service.FindInstance("game")));
    Machine host, joiner;
    // Host and joiner log in as two different users. A failed login gives null and skips the
    // benchmark before any room connects.
    host.auth = world.LogIn(u"tester", u"test");
    joiner.auth = world.LogIn(u"tester2", u"test2");
    if (!host.auth || !joiner.auth) return state.SkipWithError("the users could not log in");
    const auto registered = [](Machine& m) { return m.game.IsRegistered(); };
    // The host has no group yet, hence kNoGroup. The joiner's SetTarget below needs the id of the
    // group, so the host must go through all its steps first.
    host.game.SetTarget("Bench", "", "", 8, lobby::kNoGroup);
    host.game.Connect(server, true);
    // The group is requested only after registration is confirmed, and each step is pumped to its
    // end before the next begins.
    if (!host.PumpUntil([&] { return registered(host); })) return state.SkipWithError("the host did not register");
    host.game.CreateGameGroup("Bench", "", 8, host.game.Queue());
    if (!host.PumpUntil([&] { return host.members || host.groupId != lobby::kNoGroup; }))
        return state.SkipWithError("no game group");
    joiner.game.SetTarget("Bench", "", "", 10, host.groupId);
    joiner.game.Connect(server, true);
    if (!joiner.PumpUntil([&] { return joiner.members; })) return state.SkipWithError("the joiner did not join");

    // Messages are addressed by the joiner's client id, which is why the socket is opened only
    // after the joiner is in. Both sockets are declared after the machines and so are destroyed
    // before the rooms they point to.
    lobby::QenSocket toJoiner(&host.game, nullptr);
    toJoiner.Open(joiner.game.OwnClientId());
    lobby::QenSocket fromGroup(&joiner.game, nullptr);
    fromGroup.Open(0);
    Receiver receiver;
    // Room for 128,000 entries, while 10 iterations need 20,000, so the vector does not reallocate
    // during the measurement.
    receiver.latencies.reserve(static_cast<size_t>(kBurst) * 64);
    std::atomic<bool> stop{false};
    // Plays the joiner's game thread. It polls without sleeping, so no sleep interval is added to
    // the latencies, and the receiver is called on this thread.
    std::thread game([&] {
        NetInbox inbox(receiver);
        while (!stop.load(std::memory_order_acquire)) {
            fromGroup.Poll(inbox);
            inbox.Dispatch();
        }
    });
    // The size comes from the benchmark's argument and must be at least 8 bytes, because the send
    // time is written over the start.
    std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
    // Grows with each burst, since the receiver's count is never reset: after the third burst both
    // should be 6,000.
    int expected = 0;
    for (auto _ : state) {
        expected += kBurst;
        for (int i = 0; i < kBurst; ++i) {
            // Taken for each message just before it is sent, so a latency includes the time spent
            // queued behind earlier messages of the burst.
            const int64_t sent = Now();
            std::memcpy(payload.data(), &sent, sizeof sent);
            NetMessage message;
            message.Set(static_cast<uint16_t>(i), 1, 10, 20, payload.data(), static_cast<uint32_t>(payload.size()));
            toJoiner.Send(message, kSendStream);
        }
        // Each burst gets its own 20 s. A lost message therefore ends in an error instead of an
        // endless wait.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (receiver.received.load(std::memory_order_acquire) < expected && Clock::now() < until)
            std::this_thread::yield();
        if (receiver.received.load() < expected) {
            state.SkipWithError("messages were lost");
            // Leaves the loop rather than the function, because the game thread must still be
            // joined; destroying a joinable std::thread terminates the process.
            break;
        }
    }
    stop = true;
    game.join();
    Report(state, receiver.latencies);
}

// The reference: loopback TCP, sender to a forwarder thread to the receiver.
plat::SOCKET Listener(uint16_t& port) {
    // The port is left at zero, so the system picks a free one, and getsockname reads it back for
    // the caller.
    const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local);
    // The backlog lets a connect complete before accept is called, so one thread can do both in
    // turn.
    plat::listen(s, 2);
    int size = sizeof local;
    plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&local), &size);
    port = plat::ntohs(local.sin_port);
    return s;
}

plat::SOCKET ConnectTo(uint16_t port) {
    const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    const int one = 1;
    // Turns off Nagle's algorithm, which could hold back small frames until earlier data is
    // acknowledged and so distort the latencies.
    plat::setsockopt(s, plat::IPPROTO_TCP, plat::TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(port);
    to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to);
    return s;
}

// send may take only part of the data: if it takes 60 of 104 bytes, the loop goes on at offset 60.
// A result of zero or less ends it with false.
bool SendAll(plat::SOCKET s, const uint8_t* bytes, size_t n) {
    for (size_t sent = 0; sent < n;) {
        const int k = plat::send(s, reinterpret_cast<const char*>(bytes) + sent, static_cast<int>(n - sent), 0);
        if (k <= 0) return false;
        sent += static_cast<size_t>(k);
    }
    return true;
}

// TCP keeps no message borders, so this collects pieces until n bytes are there. It returns false
// when the peer closes first or an error occurs.
bool ReadAll(plat::SOCKET s, uint8_t* out, size_t n) {
    for (size_t got = 0; got < n;) {
        const int k = plat::recv(s, reinterpret_cast<char*>(out) + got, static_cast<int>(n - got), 0);
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

void TcpForwarder(benchmark::State& state) {
    uint16_t port = 0;
    const plat::SOCKET listener = Listener(port);
    // Connecting and accepting alternate, so each accepted socket surely belongs to the connection
    // just made: from is the far end of sender, to the far end of receiving.
    const plat::SOCKET sender = ConnectTo(port);
    const plat::SOCKET from = plat::accept(listener, nullptr, nullptr);
    const plat::SOCKET receiving = ConnectTo(port);
    const plat::SOCKET to = plat::accept(listener, nullptr, nullptr);
    // Passes on whatever bytes arrive without looking at frames; one read may hold several frames
    // or part of one. The loop ends when the sending side is closed.
    std::thread forwarder([&] {
        uint8_t buffer[65536];
        for (int n; (n = plat::recv(from, reinterpret_cast<char*>(buffer), sizeof buffer, 0)) > 0;)
            if (!SendAll(to, buffer, static_cast<size_t>(n))) break;
    });
    Receiver receiver;
    receiver.latencies.reserve(static_cast<size_t>(kBurst) * 64);
    std::thread reader([&] {
        std::vector<uint8_t> frame;
        for (uint8_t head[2]; ReadAll(receiving, head, 2);) {
            // The length is sent low byte first and does not count its own two bytes.
            frame.resize(static_cast<size_t>(head[0] | head[1] << 8));
            if (!ReadAll(receiving, frame.data(), frame.size())) break;
            // Skips the game's frame header so that Arrived finds the send time first. A frame
            // with nothing behind the header is dropped.
            if (frame.size() > kFrameHeaderSize)
                receiver.Arrived(frame.data() + kFrameHeaderSize,
                                 static_cast<uint32_t>(frame.size() - kFrameHeaderSize));
        }
    });
    // The game's frame behind a 2-byte length.
    const size_t length = kFrameHeaderSize + static_cast<size_t>(state.range(0));
    std::vector<uint8_t> frame(2 + length, 0x5A);
    frame[0] = static_cast<uint8_t>(length);
    frame[1] = static_cast<uint8_t>(length >> 8);
    int expected = 0;
    for (auto _ : state) {
        expected += kBurst;
        for (int i = 0; i < kBurst; ++i) {
            const int64_t sent = Now();
            // Behind the 2-byte length and the frame header, the place where the reader hands the
            // payload to Arrived.
            std::memcpy(frame.data() + 2 + kFrameHeaderSize, &sent, sizeof sent);
            SendAll(sender, frame.data(), frame.size());
        }
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (receiver.received.load(std::memory_order_acquire) < expected && Clock::now() < until)
            std::this_thread::yield();
        if (receiver.received.load() < expected) {
            state.SkipWithError("frames were lost");
            break;
        }
    }
    // Shutdown follows the data. Closing the sender ends the forwarder's recv; once it is joined,
    // closing its output ends the reader. Closing the output earlier could cut off a forwarder
    // still writing to it.
    plat::closesocket(sender);
    forwarder.join();
    plat::closesocket(to);
    reader.join();
    for (plat::SOCKET s : {from, receiving, listener})
        plat::closesocket(s);
    Report(state, receiver.latencies);
}

// The arguments are message sizes in bytes. Real time is used because much of the work runs on
// other threads, whose CPU time the benchmark thread does not show.
BENCHMARK(Ours)->Name("relay_frames/ours")->Arg(100)->Arg(500)->Iterations(10)->UseRealTime();
BENCHMARK(TcpForwarder)->Name("relay_frames/tcp_forwarder")->Arg(100)->Arg(500)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
