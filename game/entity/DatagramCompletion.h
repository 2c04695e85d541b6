#pragma once
// The completion that the datagram transports give their library operations.
// It runs on the online library's pump thread and reaches its transport only
// while the transport is attached: a transport detaches before it closes or
// goes away, and a detach waits for a hook that is running.
#include <mutex>

#include "online/core/AsyncOp.h"
#include "online/core/Completion.h"
#include "online/core/SmartPtr.h"
#include "platform/threads.h"

class DatagramHook {
public:
    virtual ~DatagramHook() = default;
    // On the pump thread, for an operation that was not killed while its socket is open.
    virtual void OnOperationDone(QenAPI::SmartPtr<QenAPI::AsyncOp> op) = 0;
};

class DatagramCompletion : public QenAPI::AsyncOpCompletion {
public:
    explicit DatagramCompletion(DatagramHook* hook) : hook_(hook) {}

    void Detach();
    void Complete(QenAPI::SmartPtr<QenAPI::AsyncOp> op) override;

private:
    plat::CriticalSection lock_;
    DatagramHook* hook_;
};
