#pragma once
// Receiving one datagram and its sender; a longer datagram is cut to the
// maximum size.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/SocketOp.h"

namespace QenAPI {

class RecvBytesFromOp : public SocketOp {
public:
    RecvBytesFromOp(uint16_t maxSize, SmartPtr<AsyncSocket> socket);
    ~RecvBytesFromOp() override;

    WSStatus Continue() override;
    SmartPtr<SocketOp> Clone() override;

    SmartPtr<ByteBuffer> GetBytes() const { return result_; }
    const IPAddr& GetSender() const { return sender_; }

protected:
    void RunHook() override;

private:
    uint8_t* block_ = nullptr; // from TrackedNew; the result takes it over
    SmartPtr<ByteBuffer> result_;
    const uint16_t maxSize_;
    IPAddr sender_;
};

} // namespace QenAPI
