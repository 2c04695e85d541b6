#pragma once
// A request to one of several interchangeable servers: it sends framed
// messages to one server and checks the replies, and when that server cannot
// be reached, fails or answers with something unusable, it moves on to the
// next. Derived requests supply only their messages (GetNextRequest), their
// reply check (CheckResponse) and Reset. A request of authentication type 1
// reuses the session the authentication context keeps for the server, and
// hands it back after success.
#include <cstdint>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/ServerContext.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthSession.h"
#include "online/services/RequestStatus.h"
#include "online/services/ServerOp.h"

namespace QenAPI {

class ServerRequestOp : public ServerOp {
public:
    static constexpr uint32_t kRequestStepTimeout = 20000;
    // Tracker steps: connect, send and receive; the peer authentication.
    static constexpr uint32_t kSocketStep = 1;
    static constexpr uint32_t kAuthStep = 2;

    explicit ServerRequestOp(SmartPtr<ServerContext> context);
    explicit ServerRequestOp(const IPAddr& server);
    ~ServerRequestOp() override;

    // The servers come from the context at the next start.
    void SetServerContext(SmartPtr<ServerContext> context);
    // Drops the context: only this server is tried.
    void SetServer(const IPAddr& server);
    // The first server of the list taken at the start; empty when none.
    IPAddr GetServerAddr() const;
    const IPAddr& GetCurrentServer() const { return currentServer_; }

    void SetLastServerError(WSStatus status);
    // Records a reply of the wrong kind; CheckResponse returns the result.
    WSStatus InvalidReply();

    WSStatus GetCertStatus() const { return certStatus_; }
    WSStatus GetLastServerError() const { return lastServerError_; }
    bool AllServersSameError() const { return allServersSameError_; }
    const SmartPtr<ByteBuffer>& GetReply() const { return reply_; }
    // What the reply check reads; set by the request from each message received.
    void SetReply(SmartPtr<ByteBuffer> reply) { reply_ = std::move(reply); }

    // True for the server's notice that a reused session has expired.
    static bool IsSessionExpiredNotice(const ByteBuffer* message);

protected:
    void RunHook() override;
    void CleanupHook() override;
    bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) override;

    // Writes the next framed message into the request and returns
    // WS_ServerReq_Send (send, then build another) or WS_ServerReq_Recv
    // (send, then receive); anything else ends the request.
    virtual WSStatus GetNextRequest();
    // Judges the reply: 0 or an unnamed status ends the request;
    // TryNextServer, Send, Recv or ExitCommunicationLoop go on. A read past
    // the end of the reply gives up the server with UnpackFailure.
    virtual WSStatus CheckResponse();
    // Forgets what earlier replies gave; before every server attempt.
    virtual void Reset() {}

    // The length field of the messages, counting itself.
    uint8_t RequestLengthField() const { return lengthFieldSize_; }
    void SetRequest(SmartPtr<ByteBuffer> request) { request_ = std::move(request); }
    const SmartPtr<ByteBuffer>& GetRequest() const { return request_; }
    // Ends with the status and hands a type-1 session back for reuse.
    void FinishRequest(WSStatus status);

private:
    // False when no attempt is under way (the request has ended, or, in
    // blocking mode, every server has failed at once).
    bool TryNextServer();
    bool ConnectToServer();
    bool Authenticate();
    // Send or Recv when the messages went out, TryNextServer when a blocking
    // send failed, else the status the request ended with.
    WSStatus SendNextRequest();
    void QueueRecv();
    // What to do with reply_: the check's result, SessionExpired, or
    // TryNextServer after a read past its end.
    WSStatus JudgeReply();
    void BlockingExchange();
    void DropSocket();

    std::vector<IPAddr> servers_;
    size_t nextServer_ = 0;
    IPAddr currentServer_;
    SmartPtr<ServerContext> context_;
    SmartPtr<AuthSession> session_;
    bool sessionInUse_ = false;
    bool sessionExpired_ = false;
    bool useAuth2Certificate_ = true;
    WSStatus certStatus_ = WS_None;
    WSStatus lastServerError_ = WS_None;
    bool allServersSameError_ = false;
    SmartPtr<ByteBuffer> request_;
    SmartPtr<ByteBuffer> reply_;
};

} // namespace QenAPI
