#pragma once
// Loopback connections for socket tests: our socket on one end, a plain
// blocking platform socket on the other, so each test sees both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "online/core/AsyncSocket.h"
#include "online/core/Completion.h"
#include "online/core/Event.h"
#include "online/core/IPAddr.h"
#include "online/core/SocketOp.h"
#include "online/core/WriteBuffer.h"
#include "online/core/tests/TestOps.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/sockets.h"

namespace QenAPI::test {

// The first member of a fixture that holds a core: the clock follows real
// time from here on (the threads sleep on it), and is not set back under a
// running timer thread, which would take that for a wrap of the counter.
struct RealTimeClock {
    RealTimeClock() { plat::headless::Reset(); }
};

inline IPAddr Loopback(uint16_t port) {
    return IPAddr(plat::INADDR_LOOPBACK, port);
}

// A port nobody listens on, free a moment ago. It is taken below the system's
// range for outgoing connections: a port from that range may be handed to a
// test running beside this one as soon as it is let go.
inline uint16_t UnusedPort() {
    static std::random_device seed;
    for (int tries = 0; tries < 50; ++tries) {
        const uint16_t candidate = static_cast<uint16_t>(21000 + seed() % 11000);
        SmartPtr<AsyncSocket> probe(new AsyncSocket(AsyncSocket::Stream));
        const bool free = probe->Bind(candidate, false) == WS_Success;
        probe->Close();
        if (free) return candidate;
    }
    return 0;
}

inline uint16_t LocalPort(plat::SOCKET s) {
    plat::sockaddr_in local{};
    int size = sizeof local;
    plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&local), &size);
    return plat::ntohs(local.sin_port);
}

inline plat::SOCKET BoundRaw(int type) {
    const plat::SOCKET s = plat::socket(plat::AF_INET, type, 0);
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local);
    return s;
}

// Waits until the socket has at least n bytes to read; false after the long wait.
inline bool WaitForBytes(plat::SOCKET s, uint32_t n) {
    const uint32_t start = plat::GetTickCount();
    for (;;) {
        uint32_t available = 0;
        if (plat::ioctlsocket(s, plat::FIONREAD, &available) != 0) return false;
        if (available >= n) return true;
        if (plat::GetTickCount() - start > kLongWaitMs) return false;
        plat::fd_set readable;
        readable.Add(s);
        const plat::timeval tv{0, 10000};
        plat::select(0, &readable, nullptr, nullptr, &tv);
    }
}

inline void SendAllRaw(plat::SOCKET s, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = plat::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        ASSERT_GT(n, 0) << "send failed: " << plat::WSAGetLastError();
        done += static_cast<size_t>(n);
    }
}

// Reads exactly n bytes from a blocking socket; fewer when it closes or the long wait passes.
inline std::string RecvRaw(plat::SOCKET s, size_t n) {
    std::string bytes;
    const uint32_t start = plat::GetTickCount();
    while (bytes.size() < n && plat::GetTickCount() - start <= kLongWaitMs) {
        plat::fd_set readable;
        readable.Add(s);
        const plat::timeval tv{0, 50000};
        if (plat::select(0, &readable, nullptr, nullptr, &tv) != 1) continue;
        char block[4096];
        const int want = static_cast<int>(std::min(n - bytes.size(), sizeof block));
        const int got = plat::recv(s, block, want, 0);
        if (got <= 0) break;
        bytes.append(block, static_cast<size_t>(got));
    }
    return bytes;
}

// A framed message: little-endian length (counting itself) then the body.
inline std::string Framed(const std::string& body, int prefixSize = 4) {
    WriteBuffer writer(static_cast<uint8_t>(prefixSize), true);
    writer.AppendBytes(body.data(), static_cast<uint32_t>(body.size()));
    SmartPtr<ByteBuffer> message = writer.ToByteBuffer(true);
    return std::string(reinterpret_cast<const char*>(message->GetData()), message->GetLength());
}

inline SmartPtr<ByteBuffer> Bytes(const std::string& text) {
    return SmartPtr<ByteBuffer>(new ByteBuffer(text.data(), static_cast<uint32_t>(text.size()), false));
}

inline std::string Text(const SmartPtr<ByteBuffer>& bytes) {
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
}

// A listening platform socket on loopback and the connections made to it.
class StreamPair {
public:
    // Connects a new socket of class Socket (blocking connect, no core needed).
    template <class Socket = AsyncSocket> SmartPtr<Socket> Connect() {
        SmartPtr<Socket> ours(new Socket(AsyncSocket::Stream));
        EXPECT_EQ(ours->ConnectBlock(Loopback(port_), kLongWaitMs), WS_Success);
        AcceptNext();
        return ours;
    }
    // The peer of a connection made to the listener some other way.
    plat::SOCKET AcceptNext() {
        peer_ = plat::accept(listener_, nullptr, nullptr);
        EXPECT_NE(peer_, plat::INVALID_SOCKET);
        earlier_.push_back(peer_);
        return peer_;
    }

    StreamPair() {
        listener_ = BoundRaw(plat::SOCK_STREAM);
        plat::listen(listener_, 4);
        port_ = LocalPort(listener_);
    }
    ~StreamPair() {
        for (plat::SOCKET s : earlier_)
            plat::closesocket(s); // the last peer may be closed already: that fails harmlessly
        plat::closesocket(listener_);
    }
    StreamPair(const StreamPair&) = delete;
    StreamPair& operator=(const StreamPair&) = delete;

    // The peer of the last connection.
    plat::SOCKET peer() const { return peer_; }
    uint16_t port() const { return port_; }
    void ClosePeer() {
        if (peer_ != plat::INVALID_SOCKET) plat::closesocket(peer_);
        peer_ = plat::INVALID_SOCKET;
    }

private:
    plat::SOCKET listener_ = plat::INVALID_SOCKET;
    plat::SOCKET peer_ = plat::INVALID_SOCKET;
    std::vector<plat::SOCKET> earlier_;
    uint16_t port_ = 0;
};

// A socket operation whose steps report what the test says: not done until told.
class GateOp : public SocketOp {
public:
    GateOp(SmartPtr<AsyncSocket> socket, bool read, bool write, bool except)
        : SocketOp(std::move(socket), read, write, except) {}
    WSStatus Continue() override {
        ++steps;
        return result.load();
    }
    std::atomic<WSStatus> result{WS_TimedOut};
    std::atomic<int> steps{0};
};

// What happened, in order, across threads.
class EventLog {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Logs "<name>:<status>" for each operation it completes, after inspect (when
// set) has looked at it, then signals. Holds no operation: completions that
// held their operations would keep both alive.
class LoggingCompletion : public AsyncOpCompletion {
public:
    LoggingCompletion(EventLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void Complete(SmartPtr<AsyncOp> op) override {
        if (inspect) inspect(op);
        log_.Add(name_ + ":" + std::to_string(op->GetStatus()));
        called.Set();
    }
    std::function<void(const SmartPtr<AsyncOp>&)> inspect;
    Event called;

private:
    EventLog& log_;
    std::string name_;
};

} // namespace QenAPI::test
