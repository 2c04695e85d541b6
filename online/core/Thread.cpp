#include "online/core/Thread.h"

namespace QenAPI {

void ThreadBase::Start() {
    if (started_) return;
    stop_ = false;
    started_ = true;
    StartHook();
}

void ThreadBase::Stop(bool wait) {
    if (stop_.exchange(true)) return;
    WakeHook();
    if (wait) Wait();
}

void ThreadBase::Wait() {
    // Joins even when the thread has already cleared its started flag, so
    // that every thread that ran is joined by its owner.
    if (!IsCurrentThread()) WaitForExitHook();
}

bool ThreadBase::IsOwnThread() {
    return started_ && IsCurrentThread();
}

void Thread::StartHook() {
    // A previous run has ended (its started flag is clear); join it before
    // the handle is reused.
    if (thread_.IsRunning()) thread_.Join();
    threadId_ = 0;
    if (!thread_.Start([this] { ThreadEntry(); })) started_ = false;
}

void Thread::ThreadEntry() {
    threadId_ = plat::GetCurrentThreadId();
    ThreadProc();
    started_ = false;
}

void Thread::WaitForExitHook() {
    if (thread_.IsRunning()) thread_.Join();
}

bool Thread::IsCurrentThread() {
    return threadId_ != 0 && threadId_ == plat::GetCurrentThreadId();
}

} // namespace QenAPI
