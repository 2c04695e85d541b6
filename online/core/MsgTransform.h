#pragma once
// A step that framed messages pass through on one socket (the online-service
// protocols put their encryption here). Owned by the socket, not shared.
#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"

namespace QenAPI {

class MsgTransform {
public:
    MsgTransform() = default;
    virtual ~MsgTransform() = default;
    MsgTransform(const MsgTransform&) = delete;
    MsgTransform& operator=(const MsgTransform&) = delete;

    // Each may replace the message in the holder; 0 on success. The outgoing
    // message includes its length prefix, the incoming one is the body only.
    virtual WSStatus TransformOutgoing(SmartPtr<ByteBuffer>* message) {
        (void)message;
        return WS_Success;
    }
    virtual WSStatus TransformIncoming(SmartPtr<ByteBuffer>* message) {
        (void)message;
        return WS_Success;
    }
};

} // namespace QenAPI
