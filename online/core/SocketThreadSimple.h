/*
 * Declares a socket thread that keeps its operations in one set and steps them at a fixed pace
 * instead of waiting for readiness.
 */
#pragma once
// Steps every registered operation about every 20 ms; never blocks on the
// network.
#include <set>

#include "online/core/SocketThread.h"

namespace QenAPI {

class SocketThreadSimple : public SocketThread {
public:
    // Both the wait ThreadProc asks for and the longest pause of one PollSockets call: a waitMs of
    // 500 is cut to 20.
    static constexpr uint32_t kStepMs = 20;

    SocketThreadSimple() = default;
    ~SocketThreadSimple() override;

    void AddSocketOp(SmartPtr<SocketOp> op) override;
    int RemoveSocketOp(SocketOp* op) override;
    void PollSockets(uint32_t waitMs) override;
    void KillAllSocketOps() override;

    size_t RegisteredCount();

protected:
    void ThreadProc() override;

private:
    // Comparing with raw pointers lets equal_range look up a SocketOp* without making a SmartPtr.
    struct ByAddress {
        using is_transparent = void;
        bool operator()(const SmartPtr<SocketOp>& a, const SmartPtr<SocketOp>& b) const { return a.get() < b.get(); }
        bool operator()(const SmartPtr<SocketOp>& a, const SocketOp* b) const { return a.get() < b; }
        bool operator()(const SocketOp* a, const SmartPtr<SocketOp>& b) const { return a < b.get(); }
    };

    std::multiset<SmartPtr<SocketOp>, ByAddress> ops_;
};

} // namespace QenAPI
