#include "engine/MessageDispatcher.h"

#include <algorithm>
#include <memory>

#include "engine/GameMessage.h"

namespace {
// Process-wide, so a handle never names a later object, even across dispatchers.
uint32_t sNextSerial = 1;
} // namespace

MessageDispatcher::MessageDispatcher() = default;

MessageDispatcher::~MessageDispatcher() {
    for (int32_t i = 0; i < queuedCount_; ++i)
        delete queue_[i];
    queuedCount_ = 0;
}

uint32_t MessageDispatcher::RegisterObject(RegisteredObject* object, uint32_t* serial) {
    int32_t index = registry_.IndexOf(nullptr);
    if (index >= 0) {
        registry_.SetAt(index, object);
    } else {
        index = registry_.Add(object);
    }
    *serial = sNextSerial++;
    if (sNextSerial == 0) sNextSerial = 1; // 0 means "not registered"
    return static_cast<uint32_t>(index);
}

int MessageDispatcher::UnregisterObject(RegisteredObject* object) {
    int32_t index = static_cast<int32_t>(object->RegistryIndex());
    // Another dispatcher's slot, or one already reused, is not ours to clear.
    if (index < registry_.Count() && registry_.At(index) == object) registry_.SetAt(index, nullptr);
    return 0;
}

void MessageDispatcher::PostObjectMessage(GameMessage* message) {
    if (!message) return;
    if (queuedCount_ >= kQueueSize) {
        delete message;
        return;
    }
    queue_[queuedCount_++] = message;
}

RegisteredObject* MessageDispatcher::FindObject(uint32_t index, uint32_t serial) const {
    if (index >= static_cast<uint32_t>(registry_.Count())) return nullptr;
    RegisteredObject* object = registry_.At(static_cast<int32_t>(index));
    if (!object || object->RegistryIndex() != index || object->Serial() != serial) return nullptr;
    return object;
}

void MessageDispatcher::DropFront(int32_t n) {
    std::copy(queue_ + n, queue_ + queuedCount_, queue_);
    queuedCount_ -= n;
}

void MessageDispatcher::DispatchObjectMessages() {
    // A handler that somehow reaches here again must not deliver the queue twice.
    if (dispatching_) return;
    dispatching_ = true;
    int32_t taken = 0; // entries at the front of the queue already taken in this pass
    try {
        for (int32_t pass = 0; pass < kMaxPasses && queuedCount_ > 0; ++pass) {
            int32_t n = queuedCount_;
            for (taken = 0; taken < n;) {
                std::unique_ptr<GameMessage> message(queue_[taken]);
                queue_[taken++] = nullptr;
                if (RegisteredObject* target = FindObject(message->targetIndex, message->targetSerial))
                    target->HandleMessage(message->code, message->argument1, message->argument2);
            }
            // Messages posted during the pass sit behind the first n.
            DropFront(n);
            taken = 0;
        }
    } catch (...) {
        DropFront(taken);
        dispatching_ = false;
        throw;
    }
    dispatching_ = false;
}
