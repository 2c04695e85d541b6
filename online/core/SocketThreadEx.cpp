/*
 * Files socket operations by handle and readiness kind, waits on the sockets with select and steps
 * the operations that are ready. For each kind a map owns the operations, while two parallel
 * arrays list the handles and raw pointers; an operation remembers its array index as its
 * position. PollSockets copies the arrays into the select sets under lock_, waits without the
 * lock, then takes it again to run the steps. Adding or removing from another thread ends the wait
 * through WakeHook, so the next poll uses the new sets.
 */
#include "online/core/SocketThreadEx.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {

constexpr size_t kInitialEntries = 64;
// A select that keeps failing must not make the thread spin.
constexpr uint32_t kErrorPauseMs = 20;

} // namespace

SocketThreadEx::SocketThreadEx() {
    AsyncSocket::WinsockStartup();
    // A datagram socket connected to itself: what WakeHook sends makes it readable.
    wake_ = new AsyncSocket(AsyncSocket::Datagram);
    wake_->Bind(0, false);
    // Connect comes after Bind because it aims at the port Bind gave this socket.
    wake_->Connect(IPAddr(plat::INADDR_LOOPBACK, wake_->GetLocalPort()));
    for (Filed& f : filed_) {
        f.handles.reserve(kInitialEntries);
        f.ops.reserve(kInitialEntries);
    }
    filed_[SocketOp::KindRead].handles.push_back(wake_->GetHandle());
    // The null operation keeps ops as long as handles, so one index serves both.
    filed_[SocketOp::KindRead].ops.push_back(nullptr);
}

SocketThreadEx::~SocketThreadEx() {
    KillAllSocketOps();
    // The socket is let go before WinsockCleanup; as a member it would otherwise be released after
    // this body.
    wake_ = nullptr;
    AsyncSocket::WinsockCleanup();
}

void SocketThreadEx::WakeHook() {
    // The thread's own changes are picked up when its loop builds the next sets.
    if (IsOwnThread()) return;
    const uint8_t one = 1;
    uint32_t sent = 0;
    if (wake_) wake_->Send(&one, 1, &sent);
}

void SocketThreadEx::AddSocketOp(SmartPtr<SocketOp> op) {
    if (!op) return;
    std::vector<SmartPtr<SocketOp>> replaced; // released after the lock
    {
        // RemoveSocketOpKind takes this lock again below, so the lock must let its owner enter
        // twice.
        Lock lock(lock_);
        const plat::SOCKET handle = op->GetSocket() ? op->GetSocket()->GetHandle() : plat::INVALID_SOCKET;
        for (int k = 0; k < SocketOp::kKinds; ++k) {
            // A kind that already has a position is skipped, so adding an operation twice does not
            // file it twice.
            if (!op->WaitsFor(k) || op->GetPosition(k) >= 0) continue;
            Filed& f = filed_[k];
            auto found = f.byHandle.find(handle);
            if (found != f.byHandle.end()) {
                SmartPtr<SocketOp> old = found->second;
                old->Kill(true);
                // The map entry of the kind passed is left in place, so found can take the new
                // operation.
                RemoveSocketOpKind(old.get(), k);
                found->second = op;
                replaced.push_back(std::move(old));
            } else {
                f.byHandle.emplace(handle, op);
            }
            op->SetPosition(k, static_cast<int32_t>(f.handles.size()));
            f.handles.push_back(handle);
            f.ops.push_back(op.get());
        }
        op->SetRegistered(true);
    }
    // A running select is rebuilt with the new sets; woken once the lock is
    // free, so that the thread does not at once wait for it.
    WakeHook();
}

void SocketThreadEx::RemoveSocketOpKind(SocketOp* op, int kind) {
    if (!op) return;
    SmartPtr<SocketOp> keep(op); // a map entry may hold the last reference
    Lock lock(lock_);
    for (int k = 0; k < SocketOp::kKinds; ++k) {
        const int32_t p = op->GetPosition(k);
        Filed& f = filed_[k];
        if (!op->WaitsFor(k) || p < 0 || static_cast<size_t>(p) >= f.handles.size()) continue;
        if (k != kind) EraseEntry(k, f.handles[p], op);
        const size_t last = f.handles.size() - 1;
        // The last entry fills the gap, so removal moves one entry at most: taking A at 1 from
        // {wake, A, B, C} gives {wake, C, B}, and C's position becomes 1.
        if (static_cast<size_t>(p) != last) {
            std::swap(f.handles[p], f.handles[last]);
            std::swap(f.ops[p], f.ops[last]);
            f.ops[p]->SetPosition(k, p);
        }
        f.handles.pop_back();
        f.ops.pop_back();
        op->SetPosition(k, -1);
    }
    op->SetRegistered(false);
    WakeHook();
}

int SocketThreadEx::RemoveSocketOp(SocketOp* op) {
    if (!op) return 0;
    Lock lock(lock_);
    // Positions must be looked at before the removal, which sets them to -1.
    bool filed = false;
    for (int k = 0; k < SocketOp::kKinds; ++k)
        filed = filed || op->GetPosition(k) >= 0;
    RemoveSocketOpKind(op, -1);
    return filed ? 1 : 0;
}

void SocketThreadEx::EraseEntry(int kind, plat::SOCKET handle, SocketOp* op) {
    auto& byHandle = filed_[kind].byHandle;
    auto found = byHandle.find(handle);
    // The pointer is compared as well, so a newer operation filed under the same handle stays.
    if (found != byHandle.end() && found->second.get() == op) byHandle.erase(found);
}

void SocketThreadEx::StepReady(int kind, const std::vector<plat::SOCKET>& handles) {
    for (plat::SOCKET handle : handles) {
        auto found = filed_[kind].byHandle.find(handle);
        if (found == filed_[kind].byHandle.end()) continue;
        SmartPtr<SocketOp> op = found->second;
        if (!RunOpStep(*op)) continue;
        RemoveSocketOpKind(op.get(), kind);
        EraseEntry(kind, handle, op.get());
    }
}

void SocketThreadEx::PollSockets(uint32_t waitMs) {
    {
        Lock lock(lock_);
        for (Filed& f : filed_)
            f.selectSet.fd_array.assign(f.handles.begin(), f.handles.end());
    }
    plat::timeval tv{};
    // A wait of 1500 ms becomes 1 s and 500000 microseconds.
    tv.tv_sec = static_cast<int32_t>(waitMs / 1000);
    tv.tv_usec = static_cast<int32_t>((waitMs % 1000) * 1000);
    const int ready = plat::select(0, &filed_[0].selectSet, &filed_[1].selectSet, &filed_[2].selectSet, &tv);
    if (ready < 0) {
        // Each step then meets its socket's own error and ends its operation.
        {
            Lock lock(lock_);
            for (int k = 0; k < SocketOp::kKinds; ++k) {
                // The handles are copied first because StepReady erases from the map they come
                // from.
                std::vector<plat::SOCKET> all;
                for (const auto& entry : filed_[k].byHandle)
                    all.push_back(entry.first);
                StepReady(k, all);
            }
        }
        // A waitMs of 1000 pauses for at most 20 ms here, one of 5 for at most 5 ms.
        if (waitMs != 0) stopEvent_.Wait(std::min(waitMs, kErrorPauseMs));
        return;
    }
    if (ready == 0) return;
    {
        Lock lock(lock_);
        for (int k = 0; k < SocketOp::kKinds; ++k)
            StepReady(k, filed_[k].selectSet.fd_array);
    }
    // Only a wake-up leaves bytes to take; a socket that became ready does not.
    if (!filed_[SocketOp::KindRead].selectSet.Contains(wake_->GetHandle())) return;
    uint8_t byte = 0;
    uint32_t received = 0;
    // Bytes left unread would keep the socket readable and make the next select return at once.
    while (wake_->Recv(&byte, 1, &received) == WS_Success) {
    }
}

void SocketThreadEx::KillAllSocketOps() {
    std::vector<SmartPtr<SocketOp>> killed;
    {
        Lock lock(lock_);
        for (int k = 0; k < SocketOp::kKinds; ++k) {
            Filed& f = filed_[k];
            for (auto& entry : f.byHandle) {
                entry.second->SetPosition(k, -1);
                // An operation filed under two kinds is met twice; the cleared flag keeps it from
                // being listed again.
                if (!entry.second->IsRegistered()) continue;
                entry.second->SetRegistered(false);
                killed.push_back(entry.second);
            }
            f.byHandle.clear();
            // The read arrays keep entry 0, the wake-up socket, so a later poll can still be
            // woken.
            f.handles.resize(k == SocketOp::KindRead ? 1 : 0);
            f.ops.resize(f.handles.size());
        }
    }
    for (auto& op : killed)
        op->Kill(true);
}

std::vector<SocketOp*> SocketThreadEx::FiledOps(int kind) {
    Lock lock(lock_);
    return filed_[kind].ops;
}

} // namespace QenAPI
