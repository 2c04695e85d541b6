#pragma once
// The locked first-in first-out queue that carries messages between the
// online library's threads and the game thread. It holds at most 50: a push
// beyond that drops the oldest.
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/Memory.h"
#include "game/entity/NetMessage.h"
#include "platform/threads.h"

class NetInbox;

class NetMessageQueue : public TrackedObject {
public:
    static constexpr int32_t kMaxQueued = 50;

    NetMessageQueue() = default;
    NetMessageQueue(const NetMessageQueue&) = delete;
    NetMessageQueue& operator=(const NetMessageQueue&) = delete;

    // wasEmpty (when given) tells whether the queue held nothing before.
    void Push(std::unique_ptr<NetMessage> message, bool* wasEmpty = nullptr);
    // The oldest message; null when empty.
    std::unique_ptr<NetMessage> Pop();
    // Every queued message, oldest first, to the end of the target's incoming list, under one hold of the lock.
    void DrainTo(NetInbox& target);
    int32_t Count();

private:
    plat::CriticalSection lock_;
    std::deque<std::unique_ptr<NetMessage>> messages_;
};
