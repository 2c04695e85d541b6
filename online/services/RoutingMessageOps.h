#pragma once
// Routing requests that carry chat and relayed data to other clients. With
// bit 0 of their flags the server answers with a status reply; without it
// nothing answers and the op never finishes (how game traffic is relayed).
#include <cstdint>
#include <string>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/services/RoutingOp.h"

namespace QenAPI {

class RoutingSendChatOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 44;
    static constexpr uint8_t kRequest = 54;
    static constexpr uint16_t kWantStatus = 0x1;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    std::u16string Text;
    uint16_t ChatFlags = 0;
    std::vector<uint16_t> Recipients;
};

class RoutingSendDataOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 46;
    static constexpr uint8_t kRequest = 55;
    static constexpr uint8_t kWantStatus = 0x1;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    SmartPtr<ByteBuffer> Data;
    uint8_t SendFlags = 0;
    std::vector<uint16_t> Recipients;
};

} // namespace QenAPI
