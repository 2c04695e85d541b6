#pragma once
// The in-process link between a client game and a server game of the same
// program: a send puts a copy of the message straight into the target's
// incoming list. No size limits, nothing to poll.
#include "game/entity/NetTransport.h"

class LoopbackTransport : public NetTransport {
public:
    // The target must outlive the open link; its owner closes the link first.
    int Open(NetInbox* target);
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox&) override { return IsOpen() ? 1 : 0; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 0; }
    uint32_t MaxMessageSize() const override { return kUnlimitedSize; }
    uint32_t MaxDatagramSize() const override { return kUnlimitedSize; }
    bool IsReliable() const override { return true; }
    uint32_t GetUpdateInterval() const override { return 0; }
    bool IsInProcess() const override { return true; }

    NetInbox* Target() const { return target_; }

private:
    NetInbox* target_ = nullptr;
};
