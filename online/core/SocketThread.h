#pragma once
// The thread that repeats the steps of socket operations that could not finish
// at once, until a step finishes them. Two kinds behind one interface: the
// simple one steps every operation every 20 ms, the select one sleeps until a
// socket is ready.
#include <cstdint>

#include "online/core/SmartPtr.h"
#include "online/core/SocketOp.h"
#include "online/core/Thread.h"
#include "platform/threads.h"

namespace QenAPI {

class SocketThread : public Thread {
public:
    ~SocketThread() override = default;

    virtual void AddSocketOp(SmartPtr<SocketOp> op) { (void)op; }
    // How many registrations were removed.
    virtual int RemoveSocketOp(SocketOp* op) {
        (void)op;
        return 0;
    }
    // Steps what is ready, waiting up to waitMs when that is not 0.
    virtual void PollSockets(uint32_t waitMs) { (void)waitMs; }
    // Kills every registered operation with WS_Killed. After the thread has stopped.
    virtual void KillAllSocketOps() {}
    virtual bool NeedsOwnThread() { return true; }

    // One step of a registered operation; true when it is done with the
    // socket thread (finished, by this step or by someone else).
    static bool RunOpStep(SocketOp& op);

protected:
    void ThreadProc() override;

    // Held while steps run: socket thread, then socket, then operation, then queue.
    plat::CriticalSection lock_;
};

} // namespace QenAPI
