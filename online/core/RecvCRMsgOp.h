#pragma once
// Receiving one text line that ends in CR LF. The result holds the text
// without CR LF and with a NUL after it.
#include <cstdint>

#include "online/core/ByteBuffer.h"
#include "online/core/SocketOp.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI {

class RecvCRMsgOp : public SocketOp {
public:
    // A longer line ends the receive with WS_RecvMsg_InvalidMessageLength.
    static constexpr uint32_t kMaxLineLength = 16384;

    explicit RecvCRMsgOp(SmartPtr<AsyncSocket> socket);

    WSStatus Continue() override;
    SmartPtr<SocketOp> Clone() override;
    SmartPtr<ByteBuffer> GetLine() const { return result_; }

protected:
    WSStatus Start() override;

private:
    WriteBuffer line_{0, false};
    SmartPtr<ByteBuffer> result_;
};

} // namespace QenAPI
