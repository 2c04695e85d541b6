#pragma once
// Base of every operation over a socket. Run asynchronously, the first step
// runs on the pump thread and, when the socket is not ready, the operation is
// registered with the socket thread, which repeats the step until it ends.
// Run blocking, it loops on the caller's thread for the time left.
#include <atomic>
#include <cstdint>

#include "online/core/AsyncOp.h"
#include "online/core/AsyncSocket.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class SocketOp : public AsyncOp {
public:
    // Readiness kinds, in the order the socket threads keep them.
    enum Kind : int { KindRead = 0, KindWrite = 1, KindExcept = 2 };
    static constexpr int kKinds = 3;

    ~SocketOp() override = default;

    // Set before the operation runs.
    void SetSocket(SmartPtr<AsyncSocket> socket) { socket_ = std::move(socket); }
    const SmartPtr<AsyncSocket>& GetSocket() const { return socket_; }

    // One further step: WS_TimedOut while not done.
    virtual WSStatus Continue() = 0;
    // A fresh operation of the same kind and parameters on the same socket;
    // null when the kind has none.
    virtual SmartPtr<SocketOp> Clone() { return nullptr; }

    // For the socket threads, under their lock.
    bool WaitsFor(int kind) const { return waitsFor_[kind]; }
    bool IsRegistered() const { return registered_.load(); }
    void SetRegistered(bool registered) { registered_ = registered; }
    int32_t GetPosition(int kind) const { return positions_[kind]; }
    void SetPosition(int kind, int32_t position) { positions_[kind] = position; }

protected:
    SocketOp(SmartPtr<AsyncSocket> socket, bool read, bool write, bool except);

    void RunHook() override;
    void CleanupHook() override;
    // The first step.
    virtual WSStatus Start() { return Continue(); }

private:
    // Read by CleanupHook on the pump thread while the socket thread writes it.
    std::atomic<bool> registered_{false};
    int32_t positions_[kKinds] = {-1, -1, -1};
    SmartPtr<AsyncSocket> socket_;
    const bool waitsFor_[kKinds];
};

} // namespace QenAPI
