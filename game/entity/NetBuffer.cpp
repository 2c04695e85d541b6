/*
 * Manages one tracked allocation that has a single owner at a time. Append copies through Extend,
 * which calls Reserve when the bytes do not fit, so a pointer from Data or Extend is stale after a
 * call that grows the buffer. A move or Free leaves null storage with size and capacity 0, which
 * can be filled again.
 */
#include "game/entity/NetBuffer.h"

#include <cstring>
#include <utility>

#include "game/entity/FewBytes.h"

NetBuffer::~NetBuffer() {
    TrackedDelete(data_);
}

NetBuffer::NetBuffer(NetBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), growStep_(other.growStep_) {}

NetBuffer& NetBuffer::operator=(NetBuffer&& other) noexcept {
    if (this != &other) {
        TrackedDelete(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        growStep_ = other.growStep_;
    }
    return *this;
}

void NetBuffer::Reserve(uint32_t needed) {
    if (needed <= capacity_) return;
    // At least doubling, so that a buffer filled by many small appends (an
    // entity update of a whole level) is copied a bounded number of times.
    uint32_t capacity = needed + growStep_;
    // With a step of 128, capacity 128 and needed 130 give 258, above the doubled 256; capacity
    // 1000 and needed 1001 give 1129, so 2000 is taken.
    if (capacity < 2 * capacity_) capacity = 2 * capacity_;
    auto* fresh = static_cast<uint8_t*>(TrackedNew(capacity));
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    TrackedDelete(data_);
    data_ = fresh;
    capacity_ = capacity;
}

void NetBuffer::Append(const void* data, uint32_t length) {
    if (!data || length == 0) return;
    // The source must not lie in this buffer: Extend may free the old storage before the copy
    // reads it.
    CopyFewBytes(Extend(length), static_cast<const uint8_t*>(data), length);
}

void NetBuffer::Free() {
    TrackedDelete(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}
