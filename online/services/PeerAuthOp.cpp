#include "online/services/PeerAuthOp.h"

#include <memory>
#include <mutex>

#include "online/core/PeerAuthSteps.h"
#include "online/services/AuthContext.h"
#include "online/services/CryptTransform.h"

namespace QenAPI {

namespace {
std::mutex gHandshakeLock;
PeerAuthOp::Handshake gHandshake;

PeerAuthOp::Handshake CurrentHandshake() {
    std::lock_guard<std::mutex> lock(gHandshakeLock);
    return gHandshake;
}
} // namespace

PeerAuthOp::PeerAuthOp(const IPAddr& server, SmartPtr<AuthContext> context, uint32_t authType,
                       SmartPtr<BlockingSocket> socket, bool useAuth2Certificate)
    : server_(server), useAuth2Certificate_(useAuth2Certificate) {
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

void PeerAuthOp::RunHook() {
    refreshStatus_ = WS_None;
    session_ = nullptr;
    if (!socket_) {
        Finish(WS_SocketOp_InvalidSocket);
        return;
    }
    if (GetMode() == ModeAsync) {
        PeerAuthSteps::QueueConnect(*this);
        return;
    }
    const WSStatus connected = socket_->ConnectBlock(server_, GetConnectTimeout());
    Finish(connected != WS_Success ? connected : Connected());
}

bool PeerAuthOp::OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t step) {
    if (step != PeerAuthSteps::kSocketStep) return false;
    const WSStatus status = child->GetStatus();
    Finish(status != WS_Success ? status : Connected());
    return true;
}

WSStatus PeerAuthOp::Connected() {
    if (authType_ == 0) return WS_Success;
    const Handshake handshake = CurrentHandshake();
    if (!handshake) return kNoHandshake;
    const WSStatus status = handshake(*this);
    if (status != WS_Success) return status;
    if (session_ && (authType_ == 1 || authType_ == 2))
        socket_->AddTransform(std::make_unique<CryptTransform>(session_));
    return WS_Success;
}

} // namespace QenAPI
