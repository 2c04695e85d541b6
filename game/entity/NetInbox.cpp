/*
 * Collects messages it owns and replays them to the owner, with dispatching_ keeping a nested
 * Dispatch or MoveTo away from the list while a pass runs.
 */
#include "game/entity/NetInbox.h"

NetInbox::NetInbox(MessageTarget& owner) : owner_(owner) {
    messages_.SetOwnsElements(true);
}

NetInbox::~NetInbox() = default;

void NetInbox::Add(std::unique_ptr<NetMessage> message) {
    if (message) messages_.Add(message.release());
}

void NetInbox::Dispatch() {
    // A handler that dispatches again would clear the list under the outer pass.
    if (dispatching_) return;
    dispatching_ = true;
    // Count is read anew each turn, since a handler may add messages.
    for (int32_t i = 0; i < messages_.Count(); ++i) {
        const NetMessage* m = messages_.At(i);
        owner_.OnNetMessage(m->sequence, static_cast<uint32_t>(m->target), static_cast<uint32_t>(m->sender),
                            static_cast<uint32_t>(m->type), m->payload.Data(), m->payload.Size(), m->originAddress,
                            m->originPort);
    }
    messages_.Clear(false);
    dispatching_ = false;
}

void NetInbox::MoveTo(NetInbox& other) {
    // Moving to itself would append as fast as the loop advances and never end.
    if (&other == this || dispatching_) return;
    for (int32_t i = 0; i < messages_.Count(); ++i)
        other.messages_.Add(messages_.At(i));
    // Both lists hold the same pointers until this line.
    messages_.Reset(false);
}
