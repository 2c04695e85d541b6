#pragma once
// The incoming network messages of one message target: the transports append
// received messages, and the dispatch hands each to the target's OnNetMessage
// in arrival order, then deletes them. The inbox owns its messages.
#include <cstdint>
#include <memory>

#include "engine/PtrArray.h"
#include "game/data/UIElement.h"
#include "game/entity/NetMessage.h"

class NetInbox {
public:
    static constexpr int32_t kGrowStep = 20;

    explicit NetInbox(MessageTarget& owner);
    ~NetInbox();
    NetInbox(const NetInbox&) = delete;
    NetInbox& operator=(const NetInbox&) = delete;

    void Add(std::unique_ptr<NetMessage> message);
    // Every message to the owner's OnNetMessage (its peer ids as 32-bit words of
    // the signed values, the origin address as the connection), then the inbox is
    // emptied with its storage kept. A message a handler adds during the pass is
    // dispatched in the same pass.
    void Dispatch();
    // Hands the messages over to the end of other's inbox.
    void MoveTo(NetInbox& other);
    void Clear() { messages_.Clear(false); }

    MessageTarget& Owner() const { return owner_; }
    int32_t Count() const { return messages_.Count(); }
    const NetMessage* At(int32_t i) const { return messages_.At(i); }

private:
    MessageTarget& owner_;
    ObjectPtrArray<NetMessage> messages_{kGrowStep};
    bool dispatching_ = false;
};

// What a receiver's OnNetMessage does with its words: the peer ids and types as sent.
inline int32_t PeerIdOf(uint32_t word) {
    return static_cast<int32_t>(word);
}
