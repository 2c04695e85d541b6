/*
 * Steps one registered operation and tells whether the socket thread is done with it. The thread
 * itself polls, with waits of up to 1000 ms, until a stop is requested.
 */
#include "online/core/SocketThread.h"

namespace QenAPI {

bool SocketThread::RunOpStep(SocketOp& op) {
    if (op.GetStatus() != WS_Pending) {
        op.SetRegistered(false);
        return true;
    }
    const WSStatus status = op.Continue();
    if (status != WS_TimedOut) {
        op.SetRegistered(false);
        op.Finish(status);
    }
    if (op.GetStatus() == WS_Pending) return false;
    op.SetRegistered(false);
    return true;
}

void SocketThread::ThreadProc() {
    while (!StopRequested())
        PollSockets(1000);
}

} // namespace QenAPI
