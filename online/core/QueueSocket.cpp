#include "online/core/QueueSocket.h"

#include <mutex>

#include "online/core/ConnectOp.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

QueueSocket::QueueSocket(uint32_t type) : AsyncSocket(type) {}

QueueSocket::~QueueSocket() = default;

SmartPtr<AsyncSocket> QueueSocket::Clone() {
    return SmartPtr<AsyncSocket>(new QueueSocket(GetType()));
}

SmartPtr<AsyncSocket> BlockingSocket::Clone() {
    return SmartPtr<AsyncSocket>(new BlockingSocket(GetType()));
}

SmartPtr<AsyncOpCompletion> QueueSocket::OwnCompletion() {
    // A fresh one each time: held by the operation only, so this socket does
    // not hold itself.
    return SmartPtr<AsyncOpCompletion>(new AsyncOpParamCompletion(&QueueSocket::OpDoneCallback, this));
}

void QueueSocket::QueueOp(SmartPtr<SocketOp> op, uint32_t timeoutMs) {
    if (!op) return;
    Lock lock(lock_);
    op->SetSocket(this);
    op->SetTimeout(timeoutMs);
    queue_.push_back(std::move(op));
    RunNextOp();
}

void QueueSocket::SetRepeatRecvOp(SmartPtr<SocketOp> op) {
    Lock lock(lock_);
    repeatOp_ = std::move(op);
    StartRepeatRecv();
}

void QueueSocket::SetRepeatRecvCompletion(SmartPtr<AsyncOpCompletion> completion) {
    Lock lock(lock_);
    repeatCompletion_ = std::move(completion);
}

void QueueSocket::SetCloseCompletion(SmartPtr<AsyncOpCompletion> completion) {
    Lock lock(lock_);
    closeCompletion_ = std::move(completion);
}

SmartPtr<SocketOp> QueueSocket::GetCurrentOp() {
    Lock lock(lock_);
    return currentOp_;
}

SmartPtr<SocketOp> QueueSocket::GetRepeatRecvOp() {
    Lock lock(lock_);
    return repeatOp_;
}

size_t QueueSocket::QueuedCount() {
    Lock lock(lock_);
    return queue_.size();
}

void QueueSocket::RunNextOp() {
    Lock lock(lock_);
    if (currentOp_ || queue_.empty()) return;
    currentOp_ = std::move(queue_.front());
    queue_.pop_front();
    currentCompletion_ = currentOp_->GetCompletion();
    currentOp_->SetCompletion(OwnCompletion());
    currentOp_->SetSocket(this);
    currentOp_->RunAsync(currentOp_->GetTimeout());
}

void QueueSocket::StartRepeatRecv() {
    Lock lock(lock_);
    if (!repeatOp_ || repeatOp_->GetStatus() == WS_Pending) return;
    repeatOp_->SetCompletion(OwnCompletion());
    repeatOp_->SetSocket(this);
    repeatOp_->RunAsync(AsyncOp::NoTimeout);
}

void QueueSocket::OpDoneCallback(SmartPtr<AsyncOp> op, SmartPtr<RefCount> param) {
    if (auto* socket = static_cast<QueueSocket*>(param.get())) socket->OnOpDone(op);
}

void QueueSocket::OnOpDone(const SmartPtr<AsyncOp>& op) {
    SmartPtr<AsyncOpCompletion> deliver;
    SmartPtr<AsyncOpCompletion> closeNotice;
    bool failed;
    {
        Lock lock(lock_);
        // On a datagram socket one failed operation is not a broken connection.
        failed = !IsValid() || (op->GetStatus() != WS_Success && GetType() == Stream);
        if (op == currentOp_) {
            deliver = std::move(currentCompletion_);
            currentOp_ = nullptr;
            if (!failed) RunNextOp();
        } else if (op == repeatOp_) {
            deliver = repeatCompletion_;
            if (!failed) {
                // Renewed before the result is delivered, so no message waits for the completion.
                repeatOp_ = repeatOp_->Clone();
                StartRepeatRecv();
            } else {
                repeatOp_ = nullptr;
            }
        }
        if (failed) closeNotice = closeCompletion_;
    }
    if (deliver) deliver->Complete(op);
    if (!failed) return;
    Close();
    if (closeNotice) {
        SmartPtr<CloseOp> notice(new CloseOp(this));
        notice->SetCompletion(std::move(closeNotice));
        notice->ForceFinish(op->GetStatus());
    }
}

void QueueSocket::KillAllOps() {
    Lock lock(lock_);
    if (repeatOp_) {
        repeatOp_->SetCompletion(repeatCompletion_);
        repeatOp_->Kill(true);
        repeatOp_ = nullptr;
    }
    if (currentOp_) {
        currentOp_->SetCompletion(std::move(currentCompletion_));
        currentOp_->Kill(true);
        currentOp_ = nullptr;
    }
    // These never ran: ForceFinish gives each its completion with WS_Killed.
    std::deque<SmartPtr<SocketOp>> queued;
    queued.swap(queue_);
    for (auto& op : queued) {
        op->ForceFinish(WS_Killed);
        op->Kill(false);
    }
}

void QueueSocket::ReleaseHandlers() {
    Lock lock(lock_);
    currentCompletion_ = nullptr;
    repeatCompletion_ = nullptr;
    closeCompletion_ = nullptr;
}

} // namespace QenAPI
