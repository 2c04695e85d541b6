#pragma once
// Routing messages written by hand, completions that keep what they were
// given, and a scripted peer: a plain socket at the far end of a routing
// connection that sends exactly the bytes a test writes, in any order and
// cut anywhere, as no real server would.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/Completion.h"
#include "online/core/Event.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/core/tests/TestOps.h"
#include "online/services/RoutingConnection.h"
#include "platform/clock.h"

namespace QenAPI::test {

// A routing message, field by field, little-endian.
class Wire {
public:
    static Wire Msg(uint8_t type, uint8_t service = 7) { return Wire().U8(3).U8(service).U8(type); }

    Wire& U8(uint8_t v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Wire& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    Wire& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    // A count of UTF-16 units (1 or 2 bytes), then the units.
    Wire& Wide(std::u16string_view text, int countSize = 2) {
        countSize == 1 ? U8(static_cast<uint8_t>(text.size())) : U16(static_cast<uint16_t>(text.size()));
        for (char16_t c : text)
            U16(c);
        return *this;
    }
    Wire& Narrow(std::string_view text) {
        U8(static_cast<uint8_t>(text.size()));
        return Raw(text);
    }
    Wire& Block(std::string_view data) {
        U16(static_cast<uint16_t>(data.size()));
        return Raw(data);
    }
    Wire& Raw(std::string_view data) {
        bytes.append(data);
        return *this;
    }
    // A record of a list whose records say their own length.
    Wire& Record(const Wire& record) {
        U16(static_cast<uint16_t>(record.bytes.size()));
        return Raw(record.bytes);
    }

    SmartPtr<ByteBuffer> Buffer() const {
        return SmartPtr<ByteBuffer>(new ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
    }

    std::string bytes;
};

// Bytes from hex text; blanks between bytes are ignored.
inline std::string Hex(std::string_view text) {
    std::string out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Keeps every op it completes, with its status at that moment. Each op then
// holds this completion and this completion the op: Clear breaks the cycles.
class KeepingCompletion : public AsyncOpCompletion {
public:
    struct Call {
        SmartPtr<AsyncOp> op;
        WSStatus status;
    };

    void Complete(SmartPtr<AsyncOp> op) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back({op, op->GetStatus()});
        }
        called.Set();
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    size_t Count() { return Calls().size(); }
    void Clear() {
        std::vector<Call> calls;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls.swap(calls_);
        }
    }
    // Until there are n calls; false after the long wait.
    bool WaitFor(size_t n) {
        const uint32_t start = plat::GetTickCount();
        while (Count() < n) {
            if (plat::GetTickCount() - start > kLongWaitMs) return false;
            called.Wait(50);
        }
        return true;
    }
    template <class Op> Op* Get(size_t i) { return dynamic_cast<Op*>(Calls().at(i).op.get()); }
    WSStatus Status(size_t i) { return Calls().at(i).status; }

    Event called;

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// A routing connection, connected without authentication to a plain socket
// that the test scripts, on a running library core.
class RoutingPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = new RoutingConnection;
        // No keep-alive timer: the step after the connect completion then
        // only starts the receive, which is waited for below, so that no close
        // comes before it.
        connection->SetKeepAliveInterval(0);
        SmartPtr<KeepingCompletion> connected(new KeepingCompletion);
        connection->SetConnectCompletion(connected);
        connection->Connect(Loopback(pair.port()), 30000);
        peer = pair.AcceptNext();
        ASSERT_TRUE(connected->WaitFor(1));
        ASSERT_EQ(connected->Status(0), WS_Success);
        const uint32_t start = plat::GetTickCount();
        while (!connection->GetRepeatRecvOp() && plat::GetTickCount() - start < kLongWaitMs)
            plat::Sleep(1);
        connected->Clear();
    }
    void TearDown() override {
        connection->CloseAndRelease();
        core_.Stop();
        for (auto& recorder : recorders_)
            recorder->Clear();
    }

    // A completion that lets go of its ops when the test ends.
    SmartPtr<KeepingCompletion> Recorder() {
        recorders_.emplace_back(new KeepingCompletion);
        return recorders_.back();
    }

    void Send(const Wire& message) { SendAllRaw(peer, Framed(message.bytes, 2)); }
    // The next message the client sent, without its length field.
    std::string NextRequest() {
        const std::string prefix = RecvRaw(peer, 2);
        if (prefix.size() != 2) return {};
        const size_t length = static_cast<uint8_t>(prefix[0]) | (static_cast<uint8_t>(prefix[1]) << 8);
        return length < 2 ? std::string() : RecvRaw(peer, length - 2);
    }
    // Until the connection holds n waiting ops; false after the long wait.
    bool WaitPending(size_t n) {
        const uint32_t start = plat::GetTickCount();
        while (connection->PendingCount() != n) {
            if (plat::GetTickCount() - start > kLongWaitMs) return false;
            plat::Sleep(1);
        }
        return true;
    }

    RealTimeClock clock_;
    QenAPICore core_{true, true, false};
    StreamPair pair;
    plat::SOCKET peer = plat::INVALID_SOCKET;
    SmartPtr<RoutingConnection> connection;

private:
    std::vector<SmartPtr<KeepingCompletion>> recorders_;
};

} // namespace QenAPI::test
