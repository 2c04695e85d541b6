/*
 * Hands finished datagram operations to the attached hook, dropping killed ones and those without
 * a valid socket.
 */
#include "game/entity/DatagramCompletion.h"

#include "online/core/SocketOp.h"

void DatagramCompletion::Detach() {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    hook_ = nullptr;
}

void DatagramCompletion::Complete(QenAPI::SmartPtr<QenAPI::AsyncOp> op) {
    if (!op || op->IsKilled()) return;
    auto* socketOp = static_cast<QenAPI::SocketOp*>(op.get());
    const QenAPI::SmartPtr<QenAPI::AsyncSocket>& socket = socketOp->GetSocket();
    if (!socket || !socket->IsValid()) return;
    std::lock_guard<plat::CriticalSection> lock(lock_);
    // Tested under the lock, because Detach() may clear the hook on another thread.
    if (hook_) hook_->OnOperationDone(std::move(op));
}
