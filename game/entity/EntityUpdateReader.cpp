/*
 * Steps through a received update payload by position: the constructor reads the header, then the
 * caller repeats NextEntry, reads the variables and reports their size through Consume, which puts
 * the cursor on the next entry head.
 */
#include "game/entity/EntityUpdateReader.h"

#include "game/entity/NetVarList.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"

EntityUpdateReader::EntityUpdateReader(const uint8_t* data, uint32_t length, bool clientForm)
    : data_(data), length_(data ? length : 0) {
    const uint32_t headerSize =
        clientForm ? EntityUpdateBuffer::kClientHeaderSize : EntityUpdateBuffer::kServerHeaderSize;
    if (length_ < headerSize) {
        stopped_ = true;
        position_ = length_;
        return;
    }
    hasHeader_ = true;
    header_.sequence = GetU24(data_);
    header_.lastReceived = GetU24(data_ + 3);
    if (clientForm) header_.receivedBefore = GetU24(data_ + 6);
    position_ = headerSize;
}

bool EntityUpdateReader::NextEntry(EntityEntryHead& head) {
    // The position never exceeds the length, so this unsigned subtraction cannot wrap.
    if (stopped_ || length_ - position_ < kEntryHeadSize) return false;
    const uint8_t* p = data_ + position_;
    head.listIndex = GetU16(p);
    head.serial = GetU16(p + 2);
    head.classId = GetU16(p + 4);
    position_ += kEntryHeadSize;
    return true;
}

bool EntityUpdateReader::IsDeletionEntry() const {
    // Only looks at the marker; the cursor stays until the receiver calls Consume.
    return Remaining() >= 2 && GetU16(data_ + position_) == kBlockEnd;
}

void EntityUpdateReader::Consume(uint32_t bytes) {
    position_ += bytes < Remaining() ? bytes : Remaining();
}
