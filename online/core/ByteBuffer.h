#pragma once
// An immutable, reference-counted block of bytes: a received message or one
// to send.
#include <cstdint>

#include "online/core/RefCount.h"

namespace QenAPI {

class ByteBuffer : public RefCount {
public:
    // The text with its terminating NUL; null gives an empty buffer.
    explicit ByteBuffer(const char* text);
    // With takeOwnership the buffer adopts a block from TrackedNew; otherwise
    // it copies len bytes.
    ByteBuffer(const void* data, uint32_t len, bool takeOwnership);
    ~ByteBuffer() override;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const uint8_t* GetData() const { return data_; }
    uint32_t GetLength() const { return length_; }

private:
    uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
};

} // namespace QenAPI
