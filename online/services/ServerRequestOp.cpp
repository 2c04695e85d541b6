/*
 * Carries a request through a list of servers until one gives a usable answer, the list runs out
 * or the time is up. RunHook takes the list and calls TryNextServer, which makes a fresh socket
 * and connects, authenticating where a session is needed and none was kept. SendNextRequest then
 * sends the derived class's messages, and JudgeReply turns a reply into a verdict. In async mode
 * the ends of tracked operations drive these steps through OnTrackedOpDone; in blocking mode
 * BlockingExchange loops over them.
 */
#include "online/services/ServerRequestOp.h"

#include <memory>

#include "online/core/ConnectOp.h"
#include "online/core/ReadBuffer.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/services/AuthContext.h"
#include "online/services/CryptTransform.h"
#include "online/services/PeerAuthOp.h"

namespace QenAPI {

namespace {
void SetRequestDefaults(ServerOp& op) {
    op.SetTimeouts(ServerRequestOp::kRequestStepTimeout, ServerRequestOp::kRequestStepTimeout,
                   ServerRequestOp::kRequestStepTimeout);
}
} // namespace

ServerRequestOp::ServerRequestOp(SmartPtr<ServerContext> context) : context_(std::move(context)) {
    SetRequestDefaults(*this);
}

ServerRequestOp::ServerRequestOp(const IPAddr& server) : servers_{server} {
    SetRequestDefaults(*this);
}

ServerRequestOp::~ServerRequestOp() = default;

void ServerRequestOp::SetServerContext(SmartPtr<ServerContext> context) {
    context_ = std::move(context);
}

void ServerRequestOp::SetServer(const IPAddr& server) {
    // With a context still set, RunHook would refill servers_ from it.
    context_ = nullptr;
    servers_.assign(1, server);
}

IPAddr ServerRequestOp::GetServerAddr() const {
    return servers_.empty() ? IPAddr() : servers_.front();
}

void ServerRequestOp::SetLastServerError(WSStatus status) {
    // WS_None marks that no error is recorded yet. Once two errors in a row differ, the flag stays
    // false for the run: A, A gives true, but A, B, B gives false, since the last B matches
    // without setting it again.
    if (lastServerError_ == WS_None)
        allServersSameError_ = true;
    else if (status != lastServerError_)
        allServersSameError_ = false;
    lastServerError_ = status;
}

WSStatus ServerRequestOp::InvalidReply() {
    SetLastServerError(WS_ServerReq_InvalidReplyHeader);
    return WS_ServerReq_TryNextServer;
}

WSStatus ServerRequestOp::GetNextRequest() {
    return WS_ServerReq_Recv;
}

WSStatus ServerRequestOp::CheckResponse() {
    return WS_Success;
}

bool ServerRequestOp::IsSessionExpiredNotice(const ByteBuffer* message) {
    // The two 32-bit reads take 8 bytes, so this test keeps them from throwing, which matters
    // because JudgeReply calls here outside its try block.
    if (!message || message->GetLength() < 10) return false;
    ReadBuffer reader(message->GetData(), message->GetLength());
    const uint32_t first = reader.ReadLong();
    return first == 1 && reader.ReadLong() == 15;
}

void ServerRequestOp::RunHook() {
    certStatus_ = WS_None;
    lastServerError_ = WS_None;
    allServersSameError_ = false;
    if (context_) context_->CopyServerList(servers_);
    if (servers_.empty()) {
        Finish(WS_ServerReq_NoServersSpecified);
        return;
    }
    nextServer_ = 0;
    sessionInUse_ = false;
    sessionExpired_ = false;
    if (authType_ != 0 && !authContext_) {
        Finish(WS_ServerReq_NeedAuthContext);
        return;
    }
    if (GetMode() == ModeAsync) {
        TryNextServer();
        return;
    }
    if (TryNextServer()) BlockingExchange();
    // The derived class meant to end the request itself and did not.
    if (GetStatus() == WS_Pending) Finish(WS_ServerReq_ExitCommunicationLoop);
}

void ServerRequestOp::DropSocket() {
    if (!socket_) return;
    SmartPtr<BlockingSocket> socket = std::move(socket_);
    socket->Close();
}

bool ServerRequestOp::TryNextServer() {
    while (GetStatus() == WS_Pending) {
        // Children go before the socket: one still tracked when the socket closes could come back
        // to OnTrackedOpDone as a failure and disturb the new attempt.
        KillTracked();
        Reset();
        DropSocket();
        // A non-zero index means that currentServer_ has been tried and has failed, so the context
        // moves it to the end; this run keeps to its own copy in servers_. An expired session is
        // not counted as the server's failure and leaves the order alone.
        if (nextServer_ != 0 && !sessionExpired_ && context_) context_->MoveToEnd(currentServer_);
        if (nextServer_ >= servers_.size()) {
            session_ = nullptr;
            Finish(allServersSameError_ ? lastServerError_ : WS_ServerReq_FailedAllServers);
            return false;
        }
        socket_ = new BlockingSocket(AsyncSocket::Stream);
        socket_->SetLengthFieldSize(lengthFieldSize_);
        currentServer_ = servers_[nextServer_++];
        // Remembered before the flag is cleared: the attempt after one on a kept session does not
        // ask for another kept session, so it authenticates anew. After an expiry notice this
        // replaces the expired session.
        const bool ranOnKeptSession = sessionInUse_;
        sessionInUse_ = false;
        sessionExpired_ = false;
        if (authType_ == 1 && !ranOnKeptSession)
            session_ = authContext_->GetSession(currentServer_);
        else
            session_ = nullptr;
        // Authenticate also makes the connection, through its PeerAuthOp; a plain request or one
        // with a kept session goes straight to ConnectToServer.
        if (!session_ && authType_ != 0 ? Authenticate() : ConnectToServer()) return true;
        // Only a blocking attempt fails at once.
        if (GetStatus() != WS_Pending) return false;
        if (TimeLeft() == 0) {
            Finish(WS_TimedOut);
            return false;
        }
    }
    return false;
}

bool ServerRequestOp::ConnectToServer() {
    if (session_) {
        socket_->AddTransform(std::make_unique<CryptTransform>(session_));
        sessionInUse_ = true;
    }
    if (GetMode() != ModeAsync) {
        const WSStatus status = socket_->ConnectBlock(currentServer_, GetConnectTimeout());
        if (status == WS_Success) return true;
        SetLastServerError(status);
        return false;
    }
    SmartPtr<ConnectOp> connect(new ConnectOp(nullptr, currentServer_));
    Track(connect, kSocketStep);
    socket_->QueueOp(connect, GetConnectTimeout());
    // The messages are queued behind the connect without waiting for it, so GetNextRequest runs
    // before the connection is up. If the connect fails, TryNextServer kills what was queued.
    SendNextRequest();
    return true;
}

bool ServerRequestOp::Authenticate() {
    SmartPtr<PeerAuthOp> auth(new PeerAuthOp(currentServer_, authContext_, authType_, socket_, useAuth2Certificate_));
    // The step timeouts are copied because the async run below sets no overall limit of its own.
    auth->CopyTimeouts(*this);
    if (GetMode() == ModeAsync) {
        Track(auth, kAuthStep);
        auth->RunAsync(NoTimeout);
        return true;
    }
    auth->Run(ModeBlock, TimeLeft());
    const WSStatus status = auth->GetStatus();
    if (status == WS_Success) {
        session_ = auth->GetSessionResult();
        return true;
    }
    // A certificate failure ends the whole request instead of moving on to the next server.
    if (status == WS_PeerAuth_GetCertFailure) {
        certStatus_ = auth->GetRefreshStatus();
        Finish(WS_ServerReq_GetCertFailure);
        return false;
    }
    SetLastServerError(status);
    return false;
}

WSStatus ServerRequestOp::SendNextRequest() {
    const bool async = GetMode() == ModeAsync;
    // GetNextRequest is asked again after each WS_ServerReq_Send: the results Send, Send, Recv put
    // three messages on the socket, followed by one receive.
    for (;;) {
        const WSStatus next = GetNextRequest();
        if (next != WS_ServerReq_Send && next != WS_ServerReq_Recv) {
            FinishRequest(next);
            return next;
        }
        if (async) {
            SmartPtr<SendMsgOp> send(new SendMsgOp(nullptr, request_));
            Track(send, kSocketStep);
            socket_->QueueOp(send, GetSendTimeout());
        } else {
            const WSStatus status = socket_->SendMsgBlock(request_, GetSendTimeout());
            if (status != WS_Success) {
                SetLastServerError(status);
                return WS_ServerReq_TryNextServer;
            }
        }
        if (next == WS_ServerReq_Recv) break;
    }
    if (async) QueueRecv();
    return WS_ServerReq_Recv;
}

void ServerRequestOp::QueueRecv() {
    SmartPtr<RecvMsgOp> recv(new RecvMsgOp(nullptr));
    Track(recv, kSocketStep);
    socket_->QueueOp(recv, GetRecvTimeout());
}

WSStatus ServerRequestOp::JudgeReply() {
    if (sessionInUse_ && IsSessionExpiredNotice(reply_.get())) {
        sessionExpired_ = true;
        // TryNextServer has already stepped past this server, so the index is at least 1, and
        // going back (say from 1 to 0) takes the same server again. This does not repeat without
        // end: the second attempt authenticates anew and leaves sessionInUse_ false.
        --nextServer_;
        return WS_ServerReq_SessionExpired;
    }
    try {
        return CheckResponse();
    } catch (const ReadBufferException&) {
        SetLastServerError(WS_ServerReq_UnpackFailure);
        return WS_ServerReq_TryNextServer;
    }
}

bool ServerRequestOp::OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) {
    // Children this request killed itself are no longer tracked and never get here.
    if (child->IsKilled()) {
        Finish(WS_Killed);
        return true;
    }
    const WSStatus status = child->GetStatus();
    if (step == kAuthStep) {
        auto* auth = static_cast<PeerAuthOp*>(child.get());
        if (status == WS_PeerAuth_GetCertFailure) {
            certStatus_ = auth->GetRefreshStatus();
            Finish(WS_ServerReq_GetCertFailure);
        } else if (status != WS_Success) {
            SetLastServerError(status);
            TryNextServer();
        } else {
            session_ = auth->GetSessionResult();
            SendNextRequest();
        }
        return true;
    }
    if (status != WS_Success) {
        SetLastServerError(status);
        TryNextServer();
        return true;
    }
    auto* recv = dynamic_cast<RecvMsgOp*>(child.get());
    if (!recv) return true; // a connect or a send: the socket goes on with the next
    reply_ = recv->GetMsg();
    const WSStatus verdict = JudgeReply();
    switch (verdict) {
    case WS_ServerReq_SessionExpired:
    case WS_ServerReq_TryNextServer:
        TryNextServer();
        break;
    case WS_ServerReq_Send:
        SendNextRequest();
        break;
    case WS_ServerReq_Recv:
        QueueRecv();
        break;
    // Nothing more is queued, so the request stays pending until something else ends it.
    case WS_ServerReq_ExitCommunicationLoop:
        break;
    default:
        FinishRequest(verdict);
    }
    return true;
}

void ServerRequestOp::BlockingExchange() {
    for (;;) {
        // Needs the connected socket that a successful TryNextServer leaves. A failed send gives
        // WS_ServerReq_TryNextServer and skips the receive loop; a request that GetNextRequest
        // ended is caught by the status check after the loop.
        WSStatus step = SendNextRequest();
        while (GetStatus() == WS_Pending && step == WS_ServerReq_Recv) {
            SmartPtr<ByteBuffer> message;
            const WSStatus status = socket_->RecvMsgBlock(&message, GetRecvTimeout());
            if (status != WS_Success) {
                SetLastServerError(status);
                break;
            }
            reply_ = message;
            const WSStatus verdict = JudgeReply();
            if (verdict == WS_ServerReq_Recv) continue;
            if (verdict == WS_ServerReq_Send) {
                step = SendNextRequest();
                continue;
            }
            if (verdict == WS_ServerReq_TryNextServer || verdict == WS_ServerReq_SessionExpired) break;
            if (verdict != WS_ServerReq_ExitCommunicationLoop) FinishRequest(verdict);
            return;
        }
        if (GetStatus() != WS_Pending) return;
        if (TimeLeft() == 0) {
            Finish(WS_TimedOut);
            return;
        }
        if (!TryNextServer()) return;
    }
}

void ServerRequestOp::FinishRequest(WSStatus status) {
    Finish(status);
    if (authType_ == 1 && session_ && authContext_) authContext_->StoreSession(currentServer_, session_);
    session_ = nullptr;
}

void ServerRequestOp::CleanupHook() {
    KillTracked();
    // A timeout ends the request without another TryNextServer pass, so the server in use is moved
    // to the end of the context's list here.
    if (GetStatus() == WS_TimedOut && context_) context_->MoveToEnd(currentServer_);
    DropSocket();
    session_ = nullptr;
}

} // namespace QenAPI
