#pragma once
// A started service on loopback and a plain blocking client over platform
// sockets. Every wait is bounded, so a test that goes wrong fails instead of hanging.
#include <gtest/gtest.h>

#include <string>

#include "online/testservice/Service.h"
#include "online/testservice/State.h"
#include "platform/sockets.h"

namespace testservice::test {

inline Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline Bytes Cat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Frames a body with a length field of `field` bytes that counts itself.
inline Bytes Frame(const Bytes& body, int field = 4) {
    Bytes out;
    const size_t n = body.size() + static_cast<size_t>(field);
    for (int i = 0; i < field; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class Client {
public:
    explicit Client(uint16_t port, int type = plat::SOCK_STREAM);
    ~Client();
    bool Connected() const { return connected_; }
    void Send(const Bytes& bytes);
    void Send(const std::string& text) { Send(Bytes(text.begin(), text.end())); }
    // Exactly n bytes, or fewer when the peer closed or the wait ran out.
    Bytes Receive(size_t n, uint32_t waitMs = 3000);
    // One frame with a length field of `field` bytes; empty when none came.
    Bytes ReceiveFrame(int field = 4, uint32_t waitMs = 3000);
    // Everything until the peer closes (bounded by the wait).
    Bytes ReceiveAll(uint32_t waitMs = 3000);
    // True when the peer closes within the wait without sending more.
    bool ClosedByPeer(uint32_t waitMs = 3000);
    // Nothing arrives within the wait.
    bool Silent(uint32_t waitMs = 200);
    // Datagrams to 127.0.0.1 at the port given to the constructor.
    void SendDatagram(const Bytes& bytes);
    Bytes ReceiveDatagram(uint32_t waitMs = 1000);

private:
    bool Wait(uint32_t waitMs);
    plat::SOCKET socket_ = plat::INVALID_SOCKET;
    uint16_t port_;
    bool connected_ = false;
};

class ServiceTest : public ::testing::Test {
protected:
    void TearDown() override { service.Stop(); }
    int Add(const std::string& name, Role role = Role::Request, const std::string& root = "") {
        InstanceConfig config;
        config.name = name;
        config.role = role;
        config.httpRoot = root;
        const int index = service.AddInstance(config);
        EXPECT_GE(index, 0);
        return index;
    }
    void Start() { ASSERT_TRUE(service.Start()); }
    uint16_t Port(int instance) { return service.Port(instance); }

    TestService service;
};

} // namespace testservice::test
