/*
 * Matches each incoming message to an operation and completes it. Ops wait in one queue, with
 * requests added at the back and a notification op made for the arriving message put at the front.
 * OnMsgReceived offers the message along the queue until an op claims it, and FinishMatched then
 * ends that op and runs its completion. The queue and the default completions are shared under one
 * lock, which must be re-entrant because locked methods call one another.
 */
#include "online/services/RoutingConnection.h"

#include <mutex>

#include "online/services/RoutingNotifications.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

RoutingConnection::RoutingConnection() {
    SetLengthFieldSize(2);
}

RoutingConnection::~RoutingConnection() = default;

void RoutingConnection::SetTypeCompletion(uint32_t opType, SmartPtr<AsyncOpCompletion> completion) {
    // Types above 60 are ignored, which keeps the index inside the table. A null completion clears
    // the entry, so that type falls back to the catch-all.
    if (opType >= kTypeCount) return;
    Lock lock(lock_);
    typeCompletions_[opType] = std::move(completion);
}

void RoutingConnection::SetCatchAllCompletion(SmartPtr<AsyncOpCompletion> completion) {
    Lock lock(lock_);
    catchAll_ = std::move(completion);
}

void RoutingConnection::SetDefaultCompletion(RoutingOp& op) {
    // An op's own completion wins over both defaults. If the catch-all is null too, the op stays
    // without one.
    if (op.GetCompletion()) return;
    Lock lock(lock_);
    const uint32_t type = op.GetType();
    if (type < kTypeCount && typeCompletions_[type])
        op.SetCompletion(typeCompletions_[type]);
    else
        op.SetCompletion(catchAll_);
}

void RoutingConnection::AddPendingOp(SmartPtr<RoutingOp> op) {
    if (!op) return;
    Lock lock(lock_);
    SetDefaultCompletion(*op);
    pending_.push_back(std::move(op));
}

size_t RoutingConnection::PendingCount() {
    Lock lock(lock_);
    return pending_.size();
}

void RoutingConnection::SetDerivedServerOpsEnabled(bool enabled) {
    Lock lock(lock_);
    derivedServerOpsEnabled_ = enabled;
}

bool RoutingConnection::GetDerivedServerOpsEnabled() {
    Lock lock(lock_);
    return derivedServerOpsEnabled_;
}

SmartPtr<RoutingOp> RoutingConnection::CreateNotificationOp(uint8_t messageType, bool derived) {
    SmartPtr<RoutingOp> op = derived ? NewDerivedServerOp(messageType) : MakeRoutingNotificationOp(messageType, this);
    if (op) SetDefaultCompletion(*op);
    return op;
}

SmartPtr<RoutingOp> RoutingConnection::NewDerivedServerOp(uint8_t) {
    // With no op made, a derived server's message can still reach a waiting op marked for one.
    if (!GetDerivedServerOpsEnabled()) return nullptr;
    return SmartPtr<RoutingOp>(new RoutingDerivedServerOp(this));
}

SmartPtr<RoutingClientInfo> RoutingConnection::NewClientInfo() {
    return SmartPtr<RoutingClientInfo>(new RoutingClientInfo);
}

SmartPtr<RoutingMemberInfo> RoutingConnection::NewMemberInfo() {
    return SmartPtr<RoutingMemberInfo>(new RoutingMemberInfo);
}

SmartPtr<RoutingGroupInfo> RoutingConnection::NewGroupInfo() {
    return SmartPtr<RoutingGroupInfo>(new RoutingGroupInfo);
}

void RoutingConnection::OnMsgReceived(const SmartPtr<ByteBuffer>& message) {
    // A message too short to hold the header is dropped, so the three reads below stay inside it.
    if (!message || message->GetLength() < RoutingOp::kHeaderSize) return;
    ReadBuffer reader(message->GetData(), message->GetLength());
    std::unique_lock<plat::CriticalSection> lock(lock_);
    reader.ReadByte(); // the header kind says nothing more here
    const bool derived = reader.ReadByte() != RoutingOp::kRoutingService;
    const uint8_t type = reader.ReadByte();
    if (SmartPtr<RoutingOp> notification = CreateNotificationOp(type, derived))
        pending_.push_front(std::move(notification));
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->IsDerivedServerOp() != derived) continue;
        WSStatus result;
        try {
            // The handler runs under the lock, so the queue cannot be changed by another thread
            // during the walk.
            result = (*it)->HandleReply(type, reader);
        } catch (const ReadBufferException&) {
            result = WS_RoutingOp_ReplyUnpackFailure;
        }
        // The op keeps its place in the queue, ready for its next message.
        if (result == WS_RoutingOp_NeedMoreReplies) return;
        if (result == WS_RoutingOp_DontWantReply) {
            // An op may have read part of the body before declining, as a join does to compare the
            // group id. The next op must start right after the header again.
            reader.Rewind();
            reader.ReadBytes(RoutingOp::kHeaderSize);
            continue;
        }
        // The op is taken out of the queue before the lock is released, so no other message can
        // match it, and its completion runs without the lock held.
        SmartPtr<RoutingOp> op = std::move(*it);
        pending_.erase(it);
        lock.unlock();
        FinishMatched(op, result);
        return;
    }
}

void RoutingConnection::FinishMatched(const SmartPtr<RoutingOp>& op, WSStatus status) {
    const WSStatus before = op->GetStatus();
    if (before == WS_Pending)
        op->Finish(status);
    else if (before == WS_None)
        op->ForceFinish(status); // a notification, never run
    else
        return; // ended earlier (timed out): the late reply is taken, nothing completes twice
    OnOpCompleted(op);
    op->RunCompletion();
}

void RoutingConnection::KillAllOps() {
    Lock lock(lock_);
    std::deque<SmartPtr<RoutingOp>> pending;
    // Swapping first leaves the queue empty and the loop on a private list, so a killed op that
    // touches the queue cannot upset the iteration.
    pending.swap(pending_);
    for (auto& op : pending)
        op->Kill(true);
    ServerConnection::KillAllOps();
}

void RoutingConnection::ReleaseHandlers() {
    {
        // The inner scope releases the lock before the base class is called.
        Lock lock(lock_);
        catchAll_ = nullptr;
        for (auto& completion : typeCompletions_)
            completion = nullptr;
    }
    ServerConnection::ReleaseHandlers();
}

void RoutingConnection::Start(const SmartPtr<RoutingOp>& op, SmartPtr<AsyncOpCompletion> completion) {
    op->SetCompletion(std::move(completion));
    op->RunAsync(AsyncOp::NoTimeout);
}

} // namespace QenAPI
