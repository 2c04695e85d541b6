/*
 * Keeps a parent's running children in two linked maps: byParam_ owns the references, byChild_
 * finds an entry by the child's address. Track gives a child a completion that leads back through
 * ChildCompleted, which removes the entry before it calls OnTrackedOpDone. KillTracked empties
 * both maps first, so a child that reports afterwards finds no entry and is ignored. Both maps
 * change together under trackerLock_.
 */
#include "online/core/AsyncOpWithTracker.h"

#include <mutex>
#include <vector>

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

void AsyncOpWithTracker::TrackerCompletion::Complete(SmartPtr<AsyncOp> child) {
    owner_->ChildCompleted(std::move(child), param_);
}

AsyncOpWithTracker::~AsyncOpWithTracker() {
    byChild_.clear();
    byParam_.clear();
}

void AsyncOpWithTracker::Track(SmartPtr<AsyncOp> child, uint32_t param) {
    if (!child) return;
    child->SetCompletion(new TrackerCompletion(this, param));
    AddTracked(std::move(child), param);
}

void AsyncOpWithTracker::AddTracked(SmartPtr<AsyncOp> child, uint32_t param) {
    if (!child) return;
    Lock lock(trackerLock_);
    // With childTwice_ false a second add of the same child is ignored and its first param stays.
    if (!childTwice_ && byChild_.count(child.get()) != 0) return;
    if (!paramShared_ && byParam_.count(param) != 0) return;
    AsyncOp* key = child.get();
    // Multimap iterators stay valid while other entries come and go, so byChild_ can store one and
    // removal needs no search among children that share a param.
    byChild_.emplace(key, byParam_.emplace(param, std::move(child)));
}

bool AsyncOpWithTracker::RemoveTracked(const SmartPtr<AsyncOp>& child) {
    SmartPtr<AsyncOp> dropped; // released after the lock
    Lock lock(trackerLock_);
    auto found = byChild_.find(child.get());
    if (found == byChild_.end()) return false;
    dropped = std::move(found->second->second);
    // Must precede the erase from byChild_, which destroys the iterator used here.
    byParam_.erase(found->second);
    byChild_.erase(found);
    return true;
}

void AsyncOpWithTracker::KillTracked() {
    // The last references to the children are dropped once the lock is free:
    // a child's destruction releases its completion and so this parent.
    std::vector<SmartPtr<AsyncOp>> killed;
    Lock lock(trackerLock_);
    killed.reserve(byParam_.size());
    for (auto& entry : byParam_)
        killed.push_back(std::move(entry.second));
    byParam_.clear();
    byChild_.clear();
    for (auto& child : killed)
        child->Kill(true);
}

void AsyncOpWithTracker::ChildCompleted(SmartPtr<AsyncOp> child, uint32_t param) {
    // A parent that has finished ignores late children.
    if (GetStatus() != WS_Pending) return;
    if (!RemoveTracked(child)) return;
    OnTrackedOpDone(std::move(child), param);
}

size_t AsyncOpWithTracker::TrackedCount() {
    Lock lock(trackerLock_);
    return byParam_.size();
}

bool AsyncOpWithTracker::OnTrackedOpDone(SmartPtr<AsyncOp>, uint32_t) {
    return false;
}

} // namespace QenAPI
