#pragma once
// Routing requests about the client itself: registering, leaving, the client
// list, the client flags and the firewall test.
#include <cstdint>
#include <string>

#include "online/core/AsyncSocket.h"
#include "online/services/RoutingOp.h"
#include "online/services/RoutingRecords.h"

namespace QenAPI {

// Message 52. Answered by 51 and, when RegisterFlags has bit 2, also by a
// client list (23), in either order; a non-zero 51 ends it at once.
class RoutingRegisterClientOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 42;
    static constexpr uint8_t kRequest = 52, kReply = 51;
    static constexpr uint32_t kWantClientList = 0x4;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    std::u16string ClientName;
    std::u16string Password;
    uint32_t RegisterValue1 = 0;
    uint32_t RegisterValue2 = 0;
    uint32_t RegisterFlags = 0;
    uint32_t RegisterValue4 = 0;
    // From a successful 51.
    uint16_t ClientId = 0;
    RoutingClientMap Clients;

private:
    uint32_t received_ = 0;
    uint32_t expected_ = 1;
};

// Message 20, sent only: nothing answers it and the op never finishes.
class RoutingDisconnectClientOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 18;
    static constexpr uint8_t kRequest = 20;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    uint32_t GetType() const override { return kType; }
};

// Message 24, answered by the client list 23.
class RoutingGetClientListOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 20;
    static constexpr uint8_t kRequest = 24, kReply = 23;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    RoutingClientMap Clients;
};

// Message 60 with the four values, their meaning the server's; a status reply.
class RoutingSetClientFlagsOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 51;
    static constexpr uint8_t kRequest = 60;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t Value1 = 0;
    uint32_t Value2 = 0;
    uint32_t Value3 = 0;
    uint32_t Value4 = 0;
};

// Message 18: the server tries to connect back to Port. A status reply says
// whether it tries (0 waits on), then message 19 brings the outcome.
class RoutingDetectFirewallOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 17;
    static constexpr uint8_t kRequest = 18, kResult = 19;
    static constexpr int kBacklog = 1000;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t Port = 0;
    uint32_t WaitTime = 0;
    uint8_t ListenFirst = 1;
    // While the test runs: the socket the server connects to.
    const SmartPtr<AsyncSocket>& GetListener() const { return listener_; }

protected:
    void CleanupHook() override;

private:
    SmartPtr<AsyncSocket> listener_;
    bool awaitingStatus_ = false;
};

} // namespace QenAPI
