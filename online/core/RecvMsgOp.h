#pragma once
// Receiving one framed message: a little-endian length prefix of the socket's
// length-field size (1, 2 or 4 bytes) that counts itself, then the body.
#include "online/core/RecvBytesOp.h"

namespace QenAPI {

class RecvMsgOp : public RecvBytesOp {
public:
    // Lengths, prefix included, stay below this.
    static constexpr uint32_t kMaxMessageLength = 256000;

    explicit RecvMsgOp(SmartPtr<AsyncSocket> socket);

    WSStatus Continue() override;
    SmartPtr<SocketOp> Clone() override;
    // The body after the socket's incoming transforms; null before a message
    // has arrived or after a failed receive.
    SmartPtr<ByteBuffer> GetMsg() const { return message_; }

protected:
    WSStatus Start() override;

private:
    enum State { ReadingPrefix = 1, ReadingBody = 2 };

    WSStatus CheckLength();
    WSStatus FinishMessage();

    SmartPtr<ByteBuffer> message_;
    State state_ = ReadingPrefix;
    uint8_t prefixSize_ = 4;
};

} // namespace QenAPI
