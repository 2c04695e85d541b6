/*
 * Keeps one server connection running through a chain of completions. Connect starts a PeerAuthOp
 * on this socket; its end reaches OnConnectDone, which tells the owner, sets up the repeating
 * receive on success and starts the keep-alive timer. OnRecv passes messages on to OnMsgReceived,
 * and a timer that runs out queues a keep-alive and starts the next timer. lock_ guards the
 * operation pointers and the settings; the connect and timer handlers compare the finished
 * operation with the stored pointer, so late ends are ignored.
 */
#include "online/services/ServerConnection.h"

#include <mutex>

#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthContext.h"
#include "online/services/MemberCompletion.h"
#include "online/services/PeerAuthOp.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {
using ConnectionCompletion = MemberCompletion<ServerConnection>;
} // namespace

ServerConnection::ServerConnection() : BlockingSocket(Stream) {}

ServerConnection::~ServerConnection() = default;

void ServerConnection::SetAuth(SmartPtr<AuthContext> context, uint32_t authType) {
    Lock lock(lock_);
    authContext_ = std::move(context);
    authType_ = authType;
}

void ServerConnection::SetConnectCompletion(SmartPtr<AsyncOpCompletion> completion) {
    Lock lock(lock_);
    connectCompletion_ = std::move(completion);
}

void ServerConnection::SetKeepAliveInterval(uint32_t seconds) {
    Lock lock(lock_);
    keepAliveInterval_ = seconds;
}

uint32_t ServerConnection::GetKeepAliveInterval() {
    Lock lock(lock_);
    return keepAliveInterval_;
}

bool ServerConnection::IsConnecting() {
    Lock lock(lock_);
    return connectOp_ != nullptr;
}

void ServerConnection::Connect(const IPAddr& address, uint32_t timeoutMs) {
    Lock lock(lock_);
    Close();
    connectOp_ = new PeerAuthOp(address, authContext_, authType_, this, true);
    // A member of this class, so the step is reached through a member pointer.
    connectOp_->SetCompletion(new ConnectionCompletion(this, &ServerConnection::OnConnectDone));
    connectOp_->RunAsync(timeoutMs);
}

void ServerConnection::OnConnectDone(SmartPtr<AsyncOp> op) {
    SmartPtr<AsyncOpCompletion> completion;
    {
        Lock lock(lock_);
        if (!connectOp_ || op.get() != connectOp_.get()) return; // a late end of an earlier connect
        completion = connectCompletion_;
        connectOp_ = nullptr;
    }
    // Runs after the lock block and before receiving is set up, so the owner hears of the connect
    // before this connection's first message reaches OnMsgReceived.
    if (completion) completion->Complete(op);
    if (op->GetStatus() == WS_Success) {
        SetRepeatRecvCompletion(new ConnectionCompletion(this, &ServerConnection::OnRecv));
        SetRepeatRecvOp(new RecvMsgOp(this));
    }
    StartKeepAliveTimer();
}

void ServerConnection::OnRecv(SmartPtr<AsyncOp> op) {
    if (op->GetStatus() != WS_Success) return;
    auto* recv = static_cast<RecvMsgOp*>(op.get());
    if (SmartPtr<ByteBuffer> message = recv->GetMsg()) OnMsgReceived(message);
}

void ServerConnection::StartKeepAliveTimer() {
    Lock lock(lock_);
    if (keepAliveTimer_) {
        // Taken out of the field before the kill, so that OnKeepAliveTimer, if the kill runs it,
        // no longer finds this timer there and returns.
        SmartPtr<AsyncOp> old = std::move(keepAliveTimer_);
        old->Kill(true);
    }
    if (keepAliveInterval_ == 0) return;
    keepAliveTimer_ = new IdleOp;
    keepAliveTimer_->SetCompletion(new ConnectionCompletion(this, &ServerConnection::OnKeepAliveTimer));
    // The interval is in seconds, the timeout in milliseconds: 300 becomes 300000.
    keepAliveTimer_->RunAsync(keepAliveInterval_ * 1000u);
}

void ServerConnection::OnKeepAliveTimer(SmartPtr<AsyncOp> timer) {
    Lock lock(lock_);
    if (!keepAliveTimer_ || timer.get() != keepAliveTimer_.get()) return;
    // Cleared first, or StartKeepAliveTimer below would kill the timer that has just ended.
    keepAliveTimer_ = nullptr;
    if (timer->IsKilled()) return;
    QueueOp(new SendMsgOp(nullptr, KeepAliveMessage(GetLengthFieldSize())), AsyncOp::NoTimeout);
    StartKeepAliveTimer();
}

SmartPtr<ByteBuffer> ServerConnection::KeepAliveMessage(uint8_t lengthFieldSize) {
    WriteBuffer writer(lengthFieldSize, true);
    writer.AppendByte(3);
    writer.AppendByte(1);
    writer.AppendByte(7);
    return writer.ToByteBuffer(true);
}

void ServerConnection::KillAllOps() {
    Lock lock(lock_);
    if (keepAliveTimer_) {
        SmartPtr<AsyncOp> timer = std::move(keepAliveTimer_);
        timer->Kill(true);
    }
    if (connectOp_) {
        SmartPtr<PeerAuthOp> connect = std::move(connectOp_);
        // With connectOp_ emptied, OnConnectDone would drop this end as a late one; the owner's
        // completion is attached directly so that it still hears of the kill.
        connect->SetCompletion(connectCompletion_);
        connect->Kill(true);
    }
    SetRepeatRecvCompletion(nullptr);
    BlockingSocket::KillAllOps();
}

void ServerConnection::ReleaseHandlers() {
    BlockingSocket::ReleaseHandlers();
    Lock lock(lock_);
    // Another Connect after this needs SetConnectCompletion and SetAuth again, or it runs without
    // a completion and an authentication context.
    connectCompletion_ = nullptr;
    authContext_ = nullptr;
}

} // namespace QenAPI
