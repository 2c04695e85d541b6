#pragma once
// The object that makes the library run: it owns the queue of operations, the
// timer thread, the socket thread and the pump thread, starts Winsock for the
// library, and offers the static entry points through which operations queue
// themselves, arm their timeouts and register with the socket thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "online/core/AsyncOp.h"
#include "online/core/AsyncOpContainer.h"
#include "online/core/SmartPtr.h"
#include "online/core/Thread.h"
#include "online/core/TimerThread.h"

namespace QenAPI {

class SocketOp;
class SocketThread;

class QenAPICore {
public:
    // Runs the core's Pump until asked to stop.
    class PumpThread : public Thread {
    public:
        explicit PumpThread(QenAPICore& core) : core_(core) {}

    protected:
        void ThreadProc() override;

    private:
        QenAPICore& core_;
    };

    static constexpr const char* kVersionTag = "qenapi052201";
    static constexpr const char* kVersionFileName = "_qenapiversion.txt";

    // Becomes the process-wide core and starts. The game uses (true, true, false).
    QenAPICore(bool usePumpThread, bool threaded, bool useSelectThread);
    virtual ~QenAPICore();
    QenAPICore(const QenAPICore&) = delete;
    QenAPICore& operator=(const QenAPICore&) = delete;

    virtual void Start();
    // Stops and joins the threads, then kills every operation that has a
    // timer, every one registered with the socket thread and every queued one;
    // their completions run on the calling thread. Never from a library thread.
    virtual void Stop();

    // Runs the library on the calling thread for ms milliseconds.
    void Pump(uint32_t ms, int maxCount);

    bool IsThreaded() const { return threaded_; }
    bool UsesSelectThread() const { return useSelectThread_; }
    AsyncOpContainer& Queue() { return queue_; }
    TimerThread& Timers() { return timerThread_; }
    SocketThread& Sockets() { return *socketThread_; }

    static bool IsRunning();
    static void QueueOp(SmartPtr<AsyncOp> op);
    static void AddTimer(SmartPtr<AsyncOp> op, uint32_t ms);
    static void CancelTimer(SmartPtr<AsyncOp> op);
    static void AddSocketOp(SmartPtr<SocketOp> op);
    static int RemoveSocketOp(SocketOp* op);
    // Put in front of the library's file names; empty, so that they are
    // relative to the current directory.
    static const std::string& GetFileDirectory();

    // The version file is handled once per process; this lets the next Start
    // handle it again (tests).
    static void ForgetVersionFileHandled();

private:
    void HandleVersionFile();

    AsyncOpContainer queue_;
    TimerThread timerThread_;
    std::unique_ptr<SocketThread> socketThread_;
    std::atomic<bool> started_{false};
    // Set while Stop kills what is left, so that those operations can still
    // reach the queue and have their completions run.
    std::atomic<bool> draining_{false};
    // Set while Stop runs: a pump under a clock that no longer moves (a frozen
    // test clock) must still return for its thread to be joined.
    std::atomic<bool> stopping_{false};
    bool threaded_;
    bool usePumpThread_;
    bool useSelectThread_;
    const std::string versionTag_ = kVersionTag;
    const std::string fileDirectory_;
    PumpThread pumpThread_{*this};

    static std::atomic<QenAPICore*> core_;
    static std::atomic<bool> versionFileHandled_;
};

} // namespace QenAPI
