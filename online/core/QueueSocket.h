#pragma once
// A socket that runs the operations given to it strictly one after another, in
// the order queued, beside one receive that is renewed after every result. It
// delivers each result to the completion its caller gave; when a stream
// operation fails it closes itself, ends what is left with WS_Killed and sends
// a close notice (a CloseOp carrying the status that broke the connection).
//
// Operations, completions and this socket hold one another: Close (or
// CloseAndRelease, which also drops the completions) breaks those cycles.
#include <cstddef>
#include <deque>

#include "online/core/AsyncSocket.h"
#include "online/core/Completion.h"
#include "online/core/SocketOp.h"

namespace QenAPI {

class QueueSocket : public AsyncSocket {
public:
    explicit QueueSocket(uint32_t type);
    // Releases what it holds without killing or completing it.
    ~QueueSocket() override;

    SmartPtr<AsyncSocket> Clone() override;

    // The operation keeps the completion its caller gave it (none is allowed).
    void QueueOp(SmartPtr<SocketOp> op, uint32_t timeoutMs);
    void SetRepeatRecvOp(SmartPtr<SocketOp> op);
    void SetRepeatRecvCompletion(SmartPtr<AsyncOpCompletion> completion);
    void SetCloseCompletion(SmartPtr<AsyncOpCompletion> completion);

    SmartPtr<SocketOp> GetCurrentOp();
    SmartPtr<SocketOp> GetRepeatRecvOp();
    size_t QueuedCount();

    // The callback of the completion this socket gives the operations it runs.
    static void OpDoneCallback(SmartPtr<AsyncOp> op, SmartPtr<RefCount> param);

protected:
    void KillAllOps() override;
    void ReleaseHandlers() override;

private:
    void RunNextOp();
    void StartRepeatRecv();
    void OnOpDone(const SmartPtr<AsyncOp>& op);
    SmartPtr<AsyncOpCompletion> OwnCompletion();

    SmartPtr<AsyncOpCompletion> currentCompletion_;
    SmartPtr<AsyncOpCompletion> repeatCompletion_;
    SmartPtr<AsyncOpCompletion> closeCompletion_;
    SmartPtr<SocketOp> repeatOp_;
    SmartPtr<SocketOp> currentOp_;
    std::deque<SmartPtr<SocketOp>> queue_;
};

// A queued socket under its own name: the online-service protocols' server
// connections derive from it.
class BlockingSocket : public QueueSocket {
public:
    explicit BlockingSocket(uint32_t type) : QueueSocket(type) {}
    SmartPtr<AsyncSocket> Clone() override;
};

} // namespace QenAPI
