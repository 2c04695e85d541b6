/*
 * Keeps the registered operations in a multiset ordered by address and steps them on each pass
 * without asking whether their sockets are ready. ThreadProc repeats PollSockets until a stop is
 * requested; lock_ guards the set and is held while steps run, but not during the pause.
 */
#include "online/core/SocketThreadSimple.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

SocketThreadSimple::~SocketThreadSimple() {
    KillAllSocketOps();
}

void SocketThreadSimple::AddSocketOp(SmartPtr<SocketOp> op) {
    if (!op) return;
    Lock lock(lock_);
    op->SetRegistered(true);
    // The set allows duplicates: an operation added twice makes RemoveSocketOp return 2.
    ops_.insert(std::move(op));
}

int SocketThreadSimple::RemoveSocketOp(SocketOp* op) {
    std::vector<SmartPtr<SocketOp>> removed; // released after the lock
    Lock lock(lock_);
    auto range = ops_.equal_range(op);
    // The iterator moves on before extract takes its node out of the set.
    for (auto it = range.first; it != range.second;)
        removed.push_back(std::move(ops_.extract(it++).value()));
    if (op) op->SetRegistered(false);
    return static_cast<int>(removed.size());
}

void SocketThreadSimple::PollSockets(uint32_t waitMs) {
    // Steps run on a copy: a step may register or remove operations.
    std::vector<SmartPtr<SocketOp>> stepped;
    {
        Lock lock(lock_);
        stepped.assign(ops_.begin(), ops_.end());
        for (auto& op : stepped) {
            if (!RunOpStep(*op)) continue;
            auto range = ops_.equal_range(op.get());
            ops_.erase(range.first, range.second);
        }
    }
    // References are dropped before the pause, so finished operations are not kept alive through
    // it.
    stepped.clear();
    if (waitMs == 0) return;
    stopEvent_.Wait(std::min(waitMs, kStepMs));
}

void SocketThreadSimple::ThreadProc() {
    while (!StopRequested())
        PollSockets(kStepMs);
}

void SocketThreadSimple::KillAllSocketOps() {
    std::multiset<SmartPtr<SocketOp>, ByAddress> killed;
    {
        Lock lock(lock_);
        killed.swap(ops_);
    }
    for (const auto& op : killed) {
        op->SetRegistered(false);
        op->Kill(true);
    }
}

size_t SocketThreadSimple::RegisteredCount() {
    Lock lock(lock_);
    return ops_.size();
}

} // namespace QenAPI
