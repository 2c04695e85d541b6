#pragma once
// A parent operation that owns child operations: each child's completion
// reports back to the parent, and whatever children still run when the parent
// finishes are killed before the parent's own completion.
#include <cstdint>
#include <map>

#include "online/core/AsyncOp.h"
#include "online/core/Completion.h"
#include "online/core/SmartPtr.h"
#include "platform/threads.h"

namespace QenAPI {

class AsyncOpWithTracker : public AsyncOp {
public:
    class TrackerCompletion : public AsyncOpCompletion {
    public:
        TrackerCompletion(SmartPtr<AsyncOpWithTracker> owner, uint32_t param)
            : owner_(std::move(owner)), param_(param) {}
        void Complete(SmartPtr<AsyncOp> child) override;

    private:
        SmartPtr<AsyncOpWithTracker> owner_;
        uint32_t param_;
    };

    AsyncOpWithTracker() = default;
    // Drops the tracked children without killing them.
    ~AsyncOpWithTracker() override;

    // Makes the child report to this parent; the caller then runs it.
    void Track(SmartPtr<AsyncOp> child, uint32_t param);
    void AddTracked(SmartPtr<AsyncOp> child, uint32_t param);
    bool RemoveTracked(const SmartPtr<AsyncOp>& child);
    void KillTracked();
    void ChildCompleted(SmartPtr<AsyncOp> child, uint32_t param);
    size_t TrackedCount();

    // A tracked child ended while this parent runs.
    virtual bool OnTrackedOpDone(SmartPtr<AsyncOp> child, uint32_t param);

protected:
    void CleanupHook() override { KillTracked(); }

private:
    using ByParam = std::multimap<uint32_t, SmartPtr<AsyncOp>>;

    plat::CriticalSection trackerLock_;
    ByParam byParam_;
    std::multimap<AsyncOp*, ByParam::iterator> byChild_;
    const bool paramShared_ = true;
    const bool childTwice_ = false;
};

} // namespace QenAPI
