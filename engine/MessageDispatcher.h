#pragma once
// The registry of message receivers and the queue of posted messages.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/PtrArray.h"
#include "engine/RegisteredObject.h"

class GameMessage;

class MessageDispatcher : public TrackedObject {
public:
    static constexpr int32_t kQueueSize = 500;
    static constexpr int32_t kMaxPasses = 100;

    MessageDispatcher();
    // Does not delete registered objects; queued messages are freed undelivered.
    ~MessageDispatcher();
    MessageDispatcher(const MessageDispatcher&) = delete;
    MessageDispatcher& operator=(const MessageDispatcher&) = delete;

    // Takes the lowest free slot (or appends) and hands out the next serial,
    // which is never reused. Returns the slot index.
    uint32_t RegisterObject(RegisteredObject* object, uint32_t* serial);
    // Frees the object's slot for reuse.
    int UnregisterObject(RegisteredObject* object);
    // Takes ownership. A full queue deletes the message at once.
    void PostObjectMessage(GameMessage* message);
    // Delivers the queue in up to 100 passes; messages posted during a pass
    // come in the next pass, and whatever is left after the last waits for the next call.
    void DispatchObjectMessages();

    // The registered object of that handle, or null when it has gone.
    RegisteredObject* FindObject(uint32_t index, uint32_t serial) const;
    int32_t QueuedCount() const { return queuedCount_; }
    int32_t RegistrySize() const { return registry_.Count(); }

private:
    void DropFront(int32_t n);

    ObjectPtrArray<RegisteredObject> registry_{20};
    GameMessage* queue_[kQueueSize] = {};
    int32_t queuedCount_ = 0;
    bool dispatching_ = false;
};
