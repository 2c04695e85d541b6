// Framed messages over loopback: through queued sockets (queued sends, the
// repeating receive, the library's threads) beside a plain blocking send and
// recv loop on the same sockets, and beside that loop split over a sending and
// a receiving thread. Each message size has its own connection; the blocking
// loops run first, while the library leaves that connection alone.
// SOCKET_BENCH_SIMPLE_THREAD=1 runs the library with the simple socket thread
// (the game's choice) instead of the select one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "online/core/QenAPICore.h"
#include "online/core/QueueSocket.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/core/WriteBuffer.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "platform/threads.h"

namespace {

using namespace QenAPI;

constexpr uint32_t kWaitMs = 600000;

// Counts the messages the repeating receive delivers.
class Counter : public AsyncOpCompletion {
public:
    void Complete(SmartPtr<AsyncOp> op) override {
        if (op->GetStatus() != WS_Success) {
            failed = true;
            done.Set();
            return;
        }
        if (++count >= target.load()) done.Set();
    }
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> target{0};
    std::atomic<bool> failed{false};
    plat::Event done{false, false};
};

// One loopback connection between two queued sockets.
struct Connection {
    explicit Connection(uint32_t bodySize) {
        SmartPtr<AsyncSocket> listener(new AsyncSocket(AsyncSocket::Stream));
        if (listener->Bind(0, false) || listener->Listen(1)) std::abort();
        sender = new QueueSocket(AsyncSocket::Stream);
        receiver = new QueueSocket(AsyncSocket::Stream);
        if (sender->ConnectBlock(IPAddr(plat::INADDR_LOOPBACK, listener->GetLocalPort()), kWaitMs)) std::abort();
        listener->WaitForRead(kWaitMs);
        if (listener->Accept(*receiver)) std::abort();
        listener->Close();
        // Room for a whole large message, so that the plain loop's send never
        // waits for the receive that follows it on the same thread.
        const int room = 1 << 20;
        plat::setsockopt(sender->GetHandle(), plat::SOL_SOCKET, plat::SO_SNDBUF, reinterpret_cast<const char*>(&room),
                         sizeof room);
        // A pacing congestion control (the system's default may be one) holds
        // back a sender that keeps data in flight, which the queued sends do and
        // the plain loop's lock-step never does; on loopback pacing buys
        // nothing, so both loops run on the same unpaced control, which is
        // always allowed. SOCKET_BENCH_SYSTEM_CONGESTION=1 keeps the default.
        if (std::getenv("SOCKET_BENCH_SYSTEM_CONGESTION") == nullptr)
            for (plat::SOCKET s : {sender->GetHandle(), receiver->GetHandle()})
                if (plat::setsockopt(s, plat::IPPROTO_TCP, plat::TCP_CONGESTION, "reno", 4) != 0) std::abort();

        WriteBuffer writer(4, true);
        std::vector<uint8_t> body(bodySize);
        for (uint32_t i = 0; i < bodySize; ++i)
            body[i] = static_cast<uint8_t>(i * 7);
        writer.AppendBytes(body.data(), bodySize);
        message = writer.ToByteBuffer(true);
    }
    ~Connection() {
        sender->CloseAndRelease();
        receiver->CloseAndRelease();
    }

    SmartPtr<QueueSocket> sender;
    SmartPtr<QueueSocket> receiver;
    SmartPtr<ByteBuffer> message;
    SmartPtr<Counter> counter{new Counter};
    bool receiving = false;
};

struct Setup {
    Setup() : core(true, true, std::getenv("SOCKET_BENCH_SIMPLE_THREAD") == nullptr) {}
    QenAPICore core;
    Connection small{1024};
    Connection large{255000}; // with its prefix just below the framing limit
};

std::unique_ptr<Setup> setup;

Connection& ConnectionFor(int64_t bodySize) {
    return bodySize == 1024 ? setup->small : setup->large;
}

void SetBlocking(plat::SOCKET s, bool blocking) {
    uint32_t nonBlocking = blocking ? 0 : 1;
    plat::ioctlsocket(s, plat::FIONBIO, &nonBlocking);
}

bool RecvAll(plat::SOCKET s, uint8_t* data, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        const int n = plat::recv(s, reinterpret_cast<char*>(data) + done, static_cast<int>(length - done), 0);
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

// The library's threads do the work while this one waits, so the time that
// counts is the wall clock's: the run's real_time, and this rate.
class WallRate {
public:
    explicit WallRate(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
    ~WallRate() {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (seconds > 0) state_.counters["wall_bytes_per_second"] = double(bytes) / seconds;
    }
    int64_t bytes = 0;

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
};

template <int64_t BodySize, int64_t Messages> void Ours(benchmark::State& state) {
    Connection& c = ConnectionFor(BodySize);
    const int64_t messages = Messages;
    if (!c.receiving) {
        c.receiver->SetRepeatRecvCompletion(c.counter);
        c.receiver->SetRepeatRecvOp(new RecvMsgOp(c.receiver));
        c.receiving = true;
    }
    WallRate rate(state);
    for (auto _ : state) {
        c.counter->target = c.counter->count + static_cast<uint64_t>(messages);
        for (int64_t i = 0; i < messages; ++i)
            c.sender->QueueOp(new SendMsgOp(nullptr, c.message), AsyncOp::NoTimeout);
        c.counter->done.Wait(kWaitMs);
        if (c.counter->failed) state.SkipWithError("the connection failed");
        rate.bytes += messages * c.message->GetLength();
    }
}

// Sends one message and receives it, message after message, on one thread.
bool SendAll(plat::SOCKET s, const ByteBuffer& message) {
    for (uint32_t done = 0; done < message.GetLength();) {
        const int n = plat::send(s, reinterpret_cast<const char*>(message.GetData()) + done,
                                 static_cast<int>(message.GetLength() - done), 0);
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

bool RecvMessage(plat::SOCKET s, std::vector<uint8_t>& body) {
    uint8_t prefix[4];
    if (!RecvAll(s, prefix, 4)) return false;
    const uint32_t length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t(prefix[3]) << 24;
    return length > 4 && length - 4 <= body.size() && RecvAll(s, body.data(), length - 4);
}

// The plain loop (threaded: false), or a sending thread beside the receiving
// one, which keeps both ends busy at once (threaded: true).
template <int64_t BodySize, int64_t Messages, bool Threaded> void Blocking(benchmark::State& state) {
    Connection& c = ConnectionFor(BodySize);
    const plat::SOCKET out = c.sender->GetHandle();
    const plat::SOCKET in = c.receiver->GetHandle();
    SetBlocking(out, true);
    SetBlocking(in, true);
    std::vector<uint8_t> body(c.message->GetLength());
    WallRate rate(state);
    for (auto _ : state) {
        bool ok = true;
        if (Threaded) {
            plat::Thread sender;
            sender.Start([&] {
                for (int64_t i = 0; i < Messages && SendAll(out, *c.message); ++i) {
                }
            });
            for (int64_t i = 0; i < Messages && ok; ++i)
                ok = RecvMessage(in, body);
            sender.Join();
        } else {
            for (int64_t i = 0; i < Messages && ok; ++i)
                ok = SendAll(out, *c.message) && RecvMessage(in, body);
        }
        if (!ok) state.SkipWithError("the connection failed");
        rate.bytes += Messages * c.message->GetLength();
    }
    SetBlocking(out, false);
    SetBlocking(in, false);
}

} // namespace

BENCHMARK_TEMPLATE(Blocking, 1024, 10000, false)->Name("queued_1KB/blocking")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Blocking, 1024, 10000, true)->Name("queued_1KB/blocking_threads")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Ours, 1024, 10000)->Name("queued_1KB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Blocking, 255000, 100, false)->Name("queued_255KB/blocking")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Blocking, 255000, 100, true)->Name("queued_255KB/blocking_threads")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Ours, 255000, 100)->Name("queued_255KB/ours")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    plat::Initialise(plat::Backend::Headless); // loopback only
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    setup = std::make_unique<Setup>();
    benchmark::RunSpecifiedBenchmarks();
    setup.reset(); // closes the connections, then stops and joins the library's threads
    benchmark::Shutdown();
    return 0;
}
