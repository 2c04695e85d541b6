#pragma once
// Base of every routing operation: the requests a client sends to the
// routing server and the notifications the server sends unasked. A request
// writes one message when it starts and is then offered each incoming
// message until one finishes it; a notification is made for one message and
// finished by it.
#include <cstdint>

#include "online/core/AsyncOp.h"
#include "online/core/ReadBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/core/WriteBuffer.h"
#include "online/services/RoutingStatus.h"

namespace QenAPI {

class RoutingConnection;

class RoutingOp : public AsyncOp {
public:
    static constexpr uint8_t kHeaderKind = 3;
    static constexpr uint8_t kRoutingService = 7;
    static constexpr uint8_t kDerivedService = 8;
    static constexpr uint32_t kHeaderSize = 3;
    // The status reply that answers many requests: one i16 status.
    static constexpr uint8_t kStatusReply = 66;

    explicit RoutingOp(SmartPtr<RoutingConnection> connection);
    // For ops that only parse bytes that came another way.
    RoutingOp();
    ~RoutingOp() override;

    // Writes the message and, unless no reply is expected, waits for replies.
    virtual void SendRequest() {}
    // The message's type and a reader just after its header. 100100: not this
    // op's (the reader may have been read from); 100101: taken, more to come;
    // anything else finishes the op with that status. A message cut short
    // throws ReadBufferException.
    virtual WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader);
    virtual uint32_t GetType() const { return 0; }

    // Empties the request buffer and writes the header.
    void BeginMessage(uint8_t messageType);
    // Queues the request on the connection; nothing waits for the send. A
    // message too long for the 2-byte length field is not sent: 100006.
    WSStatus SendMessage();
    void AwaitReply();
    // SendMessage, then AwaitReply when a reply is expected; a send that
    // cannot go finishes the op.
    void SendAndAwait(bool expectReply);

    // Message 66 finishes the op with its status; every other gets 100100.
    WSStatus HandleStatusReply(uint8_t messageType, ReadBuffer& reader);

    bool IsDerivedServerOp() const { return derivedServer_ != 0; }
    void SetDerivedServerOp(bool derived) { derivedServer_ = derived ? 1 : 0; }
    const SmartPtr<RoutingConnection>& GetConnection() const { return connection_; }
    WriteBuffer& GetRequestBuffer() { return request_; }

protected:
    // An op started in blocking mode ends at once with 100009.
    void RunHook() override;

private:
    WriteBuffer request_{2, true};
    uint8_t derivedServer_ = 0;
    SmartPtr<RoutingConnection> connection_;
};

} // namespace QenAPI
