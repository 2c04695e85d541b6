#pragma once
// Waits in select over the sockets of the registered operations and a
// loop-back wake-up socket, and steps an operation when its socket is ready.
// One operation per socket and readiness kind; the descriptor sets are built
// from arrays kept in step with the maps, so a poll is linear in the number of
// waiting operations, with no limit of 64.
#include <map>
#include <vector>

#include "online/core/AsyncSocket.h"
#include "online/core/SocketThread.h"
#include "platform/sockets.h"

namespace QenAPI {

class SocketThreadEx : public SocketThread {
public:
    SocketThreadEx();
    ~SocketThreadEx() override;

    // A second operation waiting for the same kind on the same socket ends
    // the first with WS_Killed.
    void AddSocketOp(SmartPtr<SocketOp> op) override;
    int RemoveSocketOp(SocketOp* op) override;
    // kind -1: every kind.
    void RemoveSocketOpKind(SocketOp* op, int kind);
    void PollSockets(uint32_t waitMs) override;
    void KillAllSocketOps() override;

    // What is filed for a kind, in array order (entry 0 of kind read is the
    // wake-up socket, with a null operation).
    std::vector<SocketOp*> FiledOps(int kind);

protected:
    void WakeHook() override;

private:
    struct Filed {
        std::map<plat::SOCKET, SmartPtr<SocketOp>> byHandle;
        std::vector<plat::SOCKET> handles;
        std::vector<SocketOp*> ops;
        plat::fd_set selectSet;
    };

    void StepReady(int kind, const std::vector<plat::SOCKET>& handles);
    void EraseEntry(int kind, plat::SOCKET handle, SocketOp* op);

    Filed filed_[SocketOp::kKinds];
    SmartPtr<AsyncSocket> wake_;
};

} // namespace QenAPI
