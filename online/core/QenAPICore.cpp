#include "online/core/QenAPICore.h"

#include <algorithm>

#include "platform/clock.h"

namespace QenAPI {

std::atomic<QenAPICore*> QenAPICore::core_{nullptr};

void QenAPICore::PumpThread::ThreadProc() {
    do {
        core_.Pump(20, 0);
    } while (!stop_);
}

QenAPICore::QenAPICore(bool usePumpThread, bool threaded, bool useSelectThread)
    : threaded_(threaded), usePumpThread_(usePumpThread), useSelectThread_(useSelectThread) {
    core_ = this;
    Start();
}

QenAPICore::~QenAPICore() {
    Stop();
    QenAPICore* self = this;
    core_.compare_exchange_strong(self, nullptr);
}

void QenAPICore::Start() {
    if (started_.exchange(true)) return;
    if (threaded_) timerThread_.Start();
    if (usePumpThread_) pumpThread_.Start();
}

void QenAPICore::Stop() {
    if (!started_.exchange(false)) return;
    pumpThread_.Stop(false);
    timerThread_.Stop(false);
    pumpThread_.Wait();
    timerThread_.Wait();
    draining_ = true;
    timerThread_.ClearAll();
    queue_.KillAll();
    draining_ = false;
}

void QenAPICore::Pump(uint32_t ms, int maxCount) {
    const uint32_t start = plat::GetTickCount();
    uint32_t elapsed = 0;
    do {
        uint32_t wait = ms - elapsed;
        if (!threaded_) {
            // Nothing else waits on this thread, so the queue waits until the
            // next timer falls due.
            wait = std::min(wait, timerThread_.GetWaitTime());
            timerThread_.RunDueTimers();
        }
        queue_.Pump(wait, maxCount);
        elapsed = plat::GetTickCount() - start;
    } while (elapsed < ms);
}

bool QenAPICore::IsRunning() {
    QenAPICore* core = core_;
    return core && core->started_;
}

void QenAPICore::QueueOp(SmartPtr<AsyncOp> op) {
    QenAPICore* core = core_;
    if (core && (core->started_ || core->draining_)) core->queue_.Add(std::move(op));
}

void QenAPICore::AddTimer(SmartPtr<AsyncOp> op, uint32_t ms) {
    if (!op) return;
    if (IsRunning())
        core_.load()->timerThread_.AddTimer(std::move(op), ms);
    else
        op->Kill(true);
}

void QenAPICore::CancelTimer(SmartPtr<AsyncOp> op) {
    if (IsRunning()) core_.load()->timerThread_.CancelTimer(std::move(op));
}

} // namespace QenAPI
