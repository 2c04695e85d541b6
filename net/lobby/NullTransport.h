#pragma once
// The placeholder link of single-player mission set-up: every send succeeds
// and goes nowhere, nothing arrives.
#include "game/entity/NetTransport.h"

class NullTransport : public NetTransport {
public:
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetBytesPerSecond() const override { return 2000; }
    uint32_t GetStreamThreshold() const override { return 1000; }
    uint32_t MaxMessageSize() const override { return 2000; }
    uint32_t MaxDatagramSize() const override { return 2000; }
    uint32_t GetUpdateInterval() const override { return 100; }
};
