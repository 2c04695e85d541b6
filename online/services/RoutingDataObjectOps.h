#pragma once
// Routing requests about data objects: small named blocks the server keeps,
// keyed by link id, data type and name, which clients create, read,
// subscribe to (changes then come as notifications) and delete.
#include <cstdint>
#include <string>

#include "online/core/ByteBuffer.h"
#include "online/services/RoutingOp.h"
#include "online/services/RoutingRecords.h"

namespace QenAPI {

// Message 11; a status reply.
class RoutingCreateDataObjectOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 11;
    static constexpr uint8_t kRequest = 11;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint8_t ObjectFlags = 0;
    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;
    SmartPtr<ByteBuffer> Data;
};

// Message 17; a status reply.
class RoutingDeleteDataObjectOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 16;
    static constexpr uint8_t kRequest = 17;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t LinkId = 0;
    std::string DataType;
    std::u16string Name;
};

// Message 50 reads the objects once, 67 also subscribes to their changes;
// both are answered by the object list 49. Also reads an object list kept
// elsewhere without a connection.
class RoutingReadDataObjectOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 41;
    static constexpr uint8_t kRead = 50, kSubscribe = 67, kReply = 49;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    // False when the bytes end before the list does; the objects read until
    // then stay.
    bool ParseObjects(const uint8_t* bytes, uint32_t length);

    uint16_t LinkId = 0;
    std::string DataType;
    uint8_t ObjectFlags = 0;
    bool Subscribe = false;
    RoutingObjectList Objects;
};

// Message 68; a status reply.
class RoutingUnsubscribeDataObjectOp : public RoutingOp {
public:
    static constexpr uint32_t kType = 57;
    static constexpr uint8_t kRequest = 68;
    using RoutingOp::RoutingOp;

    void SendRequest() override;
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override;
    uint32_t GetType() const override { return kType; }

    uint16_t LinkId = 0;
    std::string DataType;
    uint8_t ObjectFlags = 0;
};

} // namespace QenAPI
