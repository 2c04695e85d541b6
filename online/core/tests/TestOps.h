#pragma once
// Operations and completions that record what happens to them.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "online/core/AsyncOp.h"
#include "online/core/Completion.h"
#include "online/core/Event.h"
#include "platform/threads.h"

namespace QenAPI::test {

// Counts its hooks; onRun, when set, acts inside RunHook.
class TestOp : public AsyncOp {
public:
    std::atomic<int> runHooks{0};
    std::atomic<int> cleanupHooks{0};
    std::function<void(TestOp&)> onRun;

protected:
    void RunHook() override {
        ++runHooks;
        if (onRun) onRun(*this);
    }
    void CleanupHook() override { ++cleanupHooks; }
};

struct CompletionCall {
    AsyncOp* op;
    WSStatus status;
    int cleanupsBefore; // cleanup hooks the op had run when its completion came
    uint32_t threadId;
};

// Records every call; signals `called` after each.
class RecordingCompletion : public AsyncOpCompletion {
public:
    Event called;
    std::function<void(SmartPtr<AsyncOp>)> then;

    void Complete(SmartPtr<AsyncOp> op) override {
        auto* testOp = dynamic_cast<TestOp*>(op.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(
                {op.get(), op->GetStatus(), testOp ? testOp->cleanupHooks.load() : -1, plat::GetCurrentThreadId()});
        }
        if (then) then(op);
        called.Set();
    }

    std::vector<CompletionCall> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    size_t Count() { return Calls().size(); }

private:
    std::mutex mutex_;
    std::vector<CompletionCall> calls_;
};

// A generous limit for waits on other threads; never reached when all is well.
constexpr uint32_t kLongWaitMs = 20000;

} // namespace QenAPI::test
