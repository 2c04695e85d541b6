/*
 * Passes ownership of messages between threads under one lock, oldest first. Push trims the front
 * once the limit is passed, Pop takes one message, and DrainTo moves them all into an inbox.
 */
#include "game/entity/NetMessageQueue.h"

#include <mutex>
#include <vector>

#include "game/entity/NetInbox.h"

using Lock = std::lock_guard<plat::CriticalSection>;

void NetMessageQueue::Push(std::unique_ptr<NetMessage> message, bool* wasEmpty) {
    std::vector<std::unique_ptr<NetMessage>> dropped;
    {
        Lock lock(lock_);
        if (wasEmpty) *wasEmpty = messages_.empty();
        // A null message would be stored too, and would later look to the caller of Pop like an
        // empty queue.
        messages_.push_back(std::move(message));
        while (messages_.size() > static_cast<size_t>(kMaxQueued)) {
            dropped.push_back(std::move(messages_.front()));
            messages_.pop_front();
        }
    }
    // dropped messages are freed here, outside the lock
}

std::unique_ptr<NetMessage> NetMessageQueue::Pop() {
    Lock lock(lock_);
    if (messages_.empty()) return nullptr;
    std::unique_ptr<NetMessage> message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

void NetMessageQueue::DrainTo(NetInbox& target) {
    Lock lock(lock_);
    while (!messages_.empty()) {
        target.Add(std::move(messages_.front()));
        messages_.pop_front();
    }
}

// The count can be out of date as soon as the lock is released.
int32_t NetMessageQueue::Count() {
    Lock lock(lock_);
    return static_cast<int32_t>(messages_.size());
}
