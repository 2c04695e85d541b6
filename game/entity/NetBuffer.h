#pragma once
// The growable byte buffer of messages, reassembly and update streams: when
// an append does not fit, the storage grows to size + bytes added + the
// buffer's grow step, and at least to twice what it was, so a run of small
// appends reallocates rarely.
#include <cstdint>

#include "engine/Memory.h"

class NetBuffer {
public:
    explicit NetBuffer(uint32_t growStep) : growStep_(growStep) {}
    ~NetBuffer();
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    NetBuffer(NetBuffer&& other) noexcept;
    NetBuffer& operator=(NetBuffer&& other) noexcept;

    // Null data appends nothing.
    void Append(const void* data, uint32_t length);
    // Room for length more bytes; returns where they go (size grows by length).
    uint8_t* Extend(uint32_t length) {
        if (size_ + length > capacity_) Reserve(size_ + length);
        uint8_t* at = data_ + size_;
        size_ += length;
        return at;
    }
    // Size and capacity 0, storage freed.
    void Free();
    // Capacity for at least needed bytes in all.
    void Reserve(uint32_t needed);

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint32_t Size() const { return size_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t GrowStep() const { return growStep_; }

private:

    uint8_t* data_ = nullptr; // from TrackedNew
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t growStep_;
};
