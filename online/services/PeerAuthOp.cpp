/*
 * Connects a socket and authenticates it, either through queued steps or in a blocking loop, with
 * PeerAuthClient building and judging the messages. When the server refuses the certificate, the
 * operation refreshes it and tries once more. In async mode the outcome of each step arrives in
 * OnTrackedOpDone, and refreshStatus_ records how far the refresh and the single retry have gone.
 * Both modes end successfully through OnAuthenticated, which installs encryption where the type
 * asks for it.
 */
#include "online/services/PeerAuthOp.h"

#include <memory>
#include <mutex>

#include "online/core/PeerAuthSteps.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/services/AuthContext.h"
#include "online/services/AuthStatus.h"
#include "online/services/CryptTransform.h"

namespace QenAPI {

namespace {
std::mutex gHandshakeLock;
PeerAuthOp::Handshake gHandshake;

// Returns a copy, so that the handshake runs without the lock held and may itself call
// SetHandshake.
PeerAuthOp::Handshake CurrentHandshake() {
    std::lock_guard<std::mutex> lock(gHandshakeLock);
    return gHandshake;
}
} // namespace

PeerAuthOp::PeerAuthOp(const IPAddr& server, SmartPtr<AuthContext> context, uint32_t authType,
                       SmartPtr<BlockingSocket> socket, bool useAuth2Certificate)
    : server_(server), client_(useAuth2Certificate) {
    SetAuthContext(std::move(context));
    SetAuthType(authType);
    SetSocket(std::move(socket));
    if (socket_) SetLengthFieldSize(socket_->GetLengthFieldSize());
}

PeerAuthOp::~PeerAuthOp() = default;

void PeerAuthOp::SetHandshake(Handshake handshake) {
    std::lock_guard<std::mutex> lock(gHandshakeLock);
    gHandshake = std::move(handshake);
}

// These two answers are worth a new certificate and one more attempt; other failures end the
// operation.
bool PeerAuthOp::IsRetryStatus(WSStatus status) const {
    return status == WS_CommServ_InvalidParameters || status == WS_CommServ_ExpiredPeerCertificate;
}

void PeerAuthOp::RunHook() {
    refreshStatus_ = WS_None;
    session_ = nullptr;
    if (!socket_) {
        Finish(WS_SocketOp_InvalidSocket);
        return;
    }
    // Read again at the start, since the socket may have been set or changed after construction.
    SetLengthFieldSize(socket_->GetLengthFieldSize());
    if (authType_ != 0) {
        if (!authContext_) {
            Finish(WS_PeerAuth_GetCertFailure);
            return;
        }
        peerData_ = authContext_->GetPeerData();
    }
    if (GetMode() == ModeAsync) {
        StartAuth();
        return;
    }
    const WSStatus status = RunBlocking();
    if (status == WS_Success)
        OnAuthenticated();
    else
        Finish(status);
}

void PeerAuthOp::QueueConnect() {
    PeerAuthSteps::QueueConnect(*this);
}

void PeerAuthOp::StartCertRefresh() {
    PeerAuthSteps::StartCertRefresh(*this);
}

// Two thresholds apply. A certificate expiring within kRefreshAhead is refreshed while the request
// goes out with the current one; within kWaitAhead nothing is sent until the refresh ends.
void PeerAuthOp::StartAuth() {
    refreshStatus_ = WS_None;
    if (authType_ != 0 && !CurrentHandshake() && peerData_->IsCertExpiring(kRefreshAhead)) {
        StartCertRefresh();
        if (peerData_->IsCertExpiring(kWaitAhead)) return;
    }
    QueueConnect();
    if (authType_ != 0 && !CurrentHandshake())
        SendAuthMessage(client_.BuildAuthRequest(peerData_, authType_, lengthFieldSize_));
}

void PeerAuthOp::ResendAuthRequest() {
    // Marks the retry as used: if the server refuses again, HandleAnswer matches none of its three
    // cases and finishes with a failure.
    refreshStatus_ = WS_CommServ_InvalidParameters;
    QueueConnect();
    SendAuthMessage(client_.BuildAuthRequest(peerData_, authType_, lengthFieldSize_));
}

// The receive is queued together with the send, so each message we send expects exactly one
// answer.
void PeerAuthOp::SendAuthMessage(SmartPtr<ByteBuffer> message) {
    SmartPtr<SendMsgOp> send(new SendMsgOp(nullptr, std::move(message)));
    Track(send, PeerAuthSteps::kSocketStep);
    socket_->QueueOp(send, GetSendTimeout());
    SmartPtr<RecvMsgOp> recv(new RecvMsgOp(nullptr));
    Track(recv, PeerAuthSteps::kSocketStep);
    socket_->QueueOp(recv, GetRecvTimeout());
}

// An installed handshake replaces the built-in exchange for types other than 0, and has to supply
// the session itself if one is wanted.
void PeerAuthOp::OnAuthenticated() {
    if (const Handshake handshake = CurrentHandshake(); handshake && authType_ != 0) {
        const WSStatus status = handshake(*this);
        if (status != WS_Success) {
            Finish(status);
            return;
        }
    } else if (authType_ != 0) {
        session_ = client_.GetSession();
    }
    // The transform is added before finishing, so whoever continues on the socket already finds it
    // in place. Type 3 has no session and stays without one.
    if (session_ && (authType_ == 1 || authType_ == 2))
        socket_->AddTransform(std::make_unique<CryptTransform>(session_));
    Finish(WS_Success);
}

bool PeerAuthOp::OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) {
    if (step == PeerAuthSteps::kCertStep) {
        auto* waiter = static_cast<LightGetCertOp*>(child.get());
        refreshStatus_ = waiter->GetStatus();
        if (waiter->GetResult()) peerData_ = waiter->GetResult();
        // If the client is not idle, a request is already under way with the old certificate. The
        // new data is just kept, ready for a retry.
        if (client_.GetState() != PeerAuthClient::Idle) return true;
        if (refreshStatus_ != WS_Success)
            Finish(WS_PeerAuth_GetCertFailure);
        else
            ResendAuthRequest();
        return true;
    }
    if (step != PeerAuthSteps::kSocketStep) return false;
    const WSStatus status = child->GetStatus();
    if (status != WS_Success) {
        Finish(status);
        return true;
    }
    // No message is exchanged in these cases, so the first socket step to succeed is the connect.
    if (authType_ == 0 || CurrentHandshake()) {
        OnAuthenticated();
        return true;
    }
    auto* recv = dynamic_cast<RecvMsgOp*>(child.get());
    if (!recv) return true; // a connect or a send: the socket goes on with the next
    HandleAnswer(recv->GetMsg());
    return true;
}

// After a refusal, refreshStatus_ picks the next move: a finished refresh resends at once, a
// pending one resends when it ends, and with none so far one is started. The client is reset first
// because OnTrackedOpDone resends only when it is idle.
void PeerAuthOp::HandleAnswer(SmartPtr<ByteBuffer> message) {
    SmartPtr<ByteBuffer> next;
    const WSStatus result = message ? client_.HandleReply(*message, &next) : WS_PeerAuthClient_MsgUnpackFailure;
    if (IsRetryStatus(result)) {
        client_.Reset();
        if (refreshStatus_ == WS_Success)
            ResendAuthRequest();
        else if (refreshStatus_ == WS_Pending)
            ; // the refresh's end sends the request again
        else if (refreshStatus_ == WS_None)
            StartCertRefresh();
        else
            Finish(WS_PeerAuth_GetCertFailure);
        return;
    }
    if (result != WS_Success) {
        Finish(result);
        return;
    }
    if (next)
        SendAuthMessage(next);
    else
        OnAuthenticated();
}

WSStatus PeerAuthOp::RunBlocking() {
    const bool fake = static_cast<bool>(CurrentHandshake());
    // Only the shorter threshold counts here, because a blocking refresh cannot run beside the
    // handshake.
    if (authType_ != 0 && !fake && peerData_->IsCertExpiring(kWaitAhead)) {
        refreshStatus_ = authContext_->RefreshBlock(TimeLeft());
        if (refreshStatus_ != WS_Success) return WS_PeerAuth_GetCertFailure;
        peerData_ = authContext_->GetPeerData();
    }
    bool retried = false;
    for (;;) {
        const WSStatus connected = socket_->ConnectBlock(server_, GetConnectTimeout());
        if (connected != WS_Success || authType_ == 0 || fake) return connected;
        const WSStatus result = BlockingExchange();
        // The first refusal falls through to a refresh and another connect; a second one is
        // reported as a certificate failure.
        if (!IsRetryStatus(result) || retried) return IsRetryStatus(result) ? WS_PeerAuth_GetCertFailure : result;
        retried = true;
        client_.Reset();
        refreshStatus_ = authContext_->RefreshBlock(TimeLeft());
        if (refreshStatus_ != WS_Success) return WS_PeerAuth_GetCertFailure;
        peerData_ = authContext_->GetPeerData();
    }
}

WSStatus PeerAuthOp::BlockingReceive() {
    SmartPtr<ByteBuffer> message;
    const WSStatus received = socket_->RecvMsgBlock(&message, GetRecvTimeout());
    if (received != WS_Success) return received;
    if (!message) return WS_PeerAuthClient_MsgUnpackFailure;
    SmartPtr<ByteBuffer> next;
    WSStatus result = client_.HandleReply(*message, &next);
    if (result != WS_Success || !next) return result;
    result = socket_->SendMsgBlock(next, GetSendTimeout());
    if (result != WS_Success) return result;
    // The recursion goes one level deep at most: only the first challenge yields a next message,
    // and a repeated one is rejected by the client's state.
    return BlockingReceive();
}

WSStatus PeerAuthOp::BlockingExchange() {
    SmartPtr<ByteBuffer> request = client_.BuildAuthRequest(peerData_, authType_, lengthFieldSize_);
    const WSStatus sent = socket_->SendMsgBlock(request, GetSendTimeout());
    if (sent != WS_Success) return sent;
    return BlockingReceive();
}

} // namespace QenAPI
