#include "online/core/QenAPICore.h"

#include <algorithm>

#include "online/core/AsyncSocket.h"
#include "online/core/SocketOp.h"
#include "online/core/SocketThreadEx.h"
#include "online/core/SocketThreadSimple.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace QenAPI {

std::atomic<QenAPICore*> QenAPICore::core_{nullptr};
std::atomic<bool> QenAPICore::versionFileHandled_{false};

void QenAPICore::PumpThread::ThreadProc() {
    do {
        core_.Pump(20, 0);
    } while (!stop_);
}

QenAPICore::QenAPICore(bool usePumpThread, bool threaded, bool useSelectThread)
    : threaded_(threaded), usePumpThread_(usePumpThread), useSelectThread_(useSelectThread) {
    core_ = this;
    AsyncSocket::WinsockStartup();
    if (useSelectThread)
        socketThread_ = std::make_unique<SocketThreadEx>();
    else
        socketThread_ = std::make_unique<SocketThreadSimple>();
    Start();
}

QenAPICore::~QenAPICore() {
    Stop();
    socketThread_.reset();
    AsyncSocket::WinsockCleanup();
    QenAPICore* self = this;
    core_.compare_exchange_strong(self, nullptr);
}

void QenAPICore::Start() {
    if (started_.exchange(true)) return;
    if (!versionFileHandled_.exchange(true)) HandleVersionFile();
    if (!socketThread_) socketThread_ = std::make_unique<SocketThreadSimple>();
    if (threaded_) {
        if (socketThread_->NeedsOwnThread()) socketThread_->Start();
        timerThread_.Start();
    }
    if (usePumpThread_) pumpThread_.Start();
}

void QenAPICore::HandleVersionFile() {
    // Only refreshed where it already exists; nothing reads it. Errors are ignored.
    const std::string name = fileDirectory_ + kVersionFileName;
    FILE* existing = plat::OpenFile(name, "rb");
    if (!existing) return;
    std::fclose(existing);
    const std::string text = versionTag_ + "\n";
    plat::WriteFileAtomic(name, text.data(), text.size());
}

void QenAPICore::ForgetVersionFileHandled() {
    versionFileHandled_ = false;
}

void QenAPICore::Stop() {
    if (!started_.exchange(false)) return;
    // What the threads queue while they wind down is killed with the rest
    // below; dropped, it would never let go of what it holds.
    draining_ = true;
    stopping_ = true;
    pumpThread_.Stop(false);
    timerThread_.Stop(false);
    socketThread_->Stop(false);
    pumpThread_.Wait();
    timerThread_.Wait();
    socketThread_->Wait();
    timerThread_.ClearAll();
    socketThread_->KillAllSocketOps();
    queue_.KillAll();
    draining_ = false;
    stopping_ = false;
}

void QenAPICore::Pump(uint32_t ms, int maxCount) {
    const uint32_t start = plat::GetTickCount();
    uint32_t elapsed = 0;
    do {
        uint32_t wait = ms - elapsed;
        if (!threaded_) {
            // Nothing else runs the library: this thread waits on the sockets
            // until the next timer falls due, then runs what is queued.
            wait = std::min(wait, timerThread_.GetWaitTime());
            socketThread_->PollSockets(wait);
            timerThread_.RunDueTimers();
            wait = 0;
        }
        queue_.Pump(wait, maxCount);
        elapsed = plat::GetTickCount() - start;
    } while (elapsed < ms && !stopping_);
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

void QenAPICore::AddSocketOp(SmartPtr<SocketOp> op) {
    if (!op) return;
    if (IsRunning())
        core_.load()->socketThread_->AddSocketOp(std::move(op));
    else
        op->Kill(true);
}

int QenAPICore::RemoveSocketOp(SocketOp* op) {
    if (!op || !IsRunning()) return 0;
    return core_.load()->socketThread_->RemoveSocketOp(op);
}

const std::string& QenAPICore::GetFileDirectory() {
    static const std::string empty;
    QenAPICore* core = core_;
    return core ? core->fileDirectory_ : empty;
}

} // namespace QenAPI
