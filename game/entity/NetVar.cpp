/*
 * Registers replicated variables with the entity record under construction and queues their
 * changes for sending. Register gives a variable its index, owner and mode; later notices reach
 * QueueChange, which puts it on the owner's queue at most once until the queued bit is cleared.
 */
#include "game/entity/NetVar.h"

#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/WireBytes.h"

namespace {

EntityRecord* gCurrentRecord = nullptr;

} // namespace

EntityRecord* CurrentRecord() {
    return gCurrentRecord;
}

void SetCurrentRecord(EntityRecord* record) {
    gCurrentRecord = record;
}

NetVar::NetVar() = default;

NetVar::NetVar(uint8_t mode, uint8_t flag) : flags_(kAllDestinations) {
    Register(mode, flag);
    clientMask_ = kAllDestinations;
}

bool NetVar::Load(GStream&) {
    return true;
}

bool NetVar::Save(GStream&) {
    return true;
}

uint32_t NetVar::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackIndex(buffer, capacity);
}

uint32_t NetVar::Unpack(const uint8_t*, uint32_t) {
    return 0;
}

void NetVar::Update(float, bool) {}

int NetVar::FromText(const char*) {
    return 0;
}

int NetVar::ToText(char* buffer, size_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

// Only the two sending modes set an owner, and without one change notices do nothing. Mode 2 with
// a non-zero flag turns flags 0x0FFF into 0x6FFF.
void NetVar::Register(uint8_t mode, uint8_t flag) {
    EntityRecord* record = gCurrentRecord;
    if (record && mode != kModeLocal) {
        // A subclass registering an inherited field again changes its mode, not its place.
        const bool listed = index_ != kNoVarIndex && index_ < record->variables.Count() &&
                            record->variables.At(index_) == this;
        if (!listed) index_ = static_cast<uint16_t>(record->variables.Add(this));
        owner_ = mode == kModeServerToClient || mode == kModeClientToServer ? record : nullptr;
    }
    flags_ = static_cast<uint16_t>((flags_ & ~kModeBits) | (uint16_t{mode} & 3u) << kModeShift);
    if (flag)
        flags_ |= kReliableBit;
    else
        flags_ &= static_cast<uint16_t>(~kReliableBit);
}

// Callers have checked that owner_ is set.
void NetVar::QueueChange() {
    if (!TheEntityApp().IsChangeTrackingOn()) {
        Commit();
        return;
    }
    // Most notices come again for a variable already queued this frame.
    if (IsQueued()) return;
    const uint16_t sends = owner_->IsServerSide() ? kModeServerToClient : kModeClientToServer;
    // Only the side that sends this mode queues the variable; on the receiving side the notice
    // ends here.
    if ((flags_ & kModeBits) != sends << kModeShift) return;
    flags_ |= kQueuedBit;
    owner_->QueueChanged(*this);
}

void NetVar::SetClientMask(uint16_t mask) {
    clientMask_ = mask;
    flags_ = static_cast<uint16_t>((flags_ & ~kAllDestinations) | (mask & kAllDestinations));
    NoticeChange();
    // Set again because the notice may run an overridden Commit; the masked destinations end up
    // dirty whatever it did to the flags.
    flags_ |= mask & kAllDestinations;
}

void NetVar::ForceResend() {
    NoticeChange();
    flags_ |= clientMask_ & kAllDestinations;
}
