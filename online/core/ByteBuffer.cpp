/*
 * Fills a buffer either by copying or by adopting a block, and frees it on destruction.
 */
#include "online/core/ByteBuffer.h"

#include <cstring>

#include "engine/Memory.h"

namespace QenAPI {

namespace {

uint8_t* CopyOf(const void* data, uint32_t len) {
    if (len == 0 || !data) return nullptr;
    auto* copy = static_cast<uint8_t*>(TrackedNew(len));
    std::memcpy(copy, data, len);
    return copy;
}

} // namespace

ByteBuffer::ByteBuffer(const char* text) {
    if (!text) return;
    // The NUL counts: "abc" gives length 4 and "" gives 1.
    length_ = static_cast<uint32_t>(std::strlen(text) + 1);
    data_ = CopyOf(text, length_);
}

ByteBuffer::ByteBuffer(const void* data, uint32_t len, bool takeOwnership) {
    if (takeOwnership) {
        data_ = static_cast<uint8_t*>(const_cast<void*>(data));
        // Length is 0 whenever there is no data, so the two fields agree.
        length_ = data_ ? len : 0;
    } else {
        data_ = CopyOf(data, len);
        length_ = data_ ? len : 0;
    }
}

ByteBuffer::~ByteBuffer() {
    TrackedDelete(data_);
}

} // namespace QenAPI
