/*
 * Hands clones of messages to a borrowed inbox between Open and Close.
 */
#include "game/entity/LoopbackTransport.h"

#include <memory>

#include "game/entity/NetInbox.h"

int LoopbackTransport::Open(NetInbox* target) {
    target_ = target;
    SetOpen(1);
    return 1;
}

void LoopbackTransport::Close() {
    target_ = nullptr;
    NetTransport::Close();
}

int LoopbackTransport::Send(const NetMessage& message, int) {
    if (!IsOpen() || !target_) return 0;
    // The inbox is handed the clone; the caller keeps its own message.
    target_->Add(std::unique_ptr<NetMessage>(message.Clone()));
    return 1;
}
