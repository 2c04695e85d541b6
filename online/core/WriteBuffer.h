#pragma once
// A growable writer of little-endian values. It reserves the message's length
// field at the front and fills it in when the message becomes a ByteBuffer.
#include <cstdint>
#include <string_view>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class WriteBuffer {
public:
    // lengthFieldSize 0 (none), 1, 2 or 4; countsItself: the length written
    // includes the field's own bytes.
    WriteBuffer(uint8_t lengthFieldSize, bool countsItself);
    virtual ~WriteBuffer();
    WriteBuffer(const WriteBuffer&) = delete;
    WriteBuffer& operator=(const WriteBuffer&) = delete;

    void Reset();
    // Forgets the block without freeing it: its new owner frees it.
    void Detach();
    void EnsureSpace(uint32_t extra);
    void Reserve(uint32_t capacity);
    void SetLength(uint32_t n);
    void Skip(uint32_t n);

    void AppendBytes(const void* data, uint32_t n);
    void AppendByte(uint8_t value);
    void AppendBool(bool value);
    void AppendShort(uint16_t value);
    void AppendLong(uint32_t value);
    // A value too large for its field keeps its low bytes, which the reader
    // cannot make sense of: debug builds assert.
    void AppendLength(uint32_t value, int fieldSize);
    void AppendString(std::string_view text, int fieldSize);
    void AppendWString(std::u16string_view text, int fieldSize);
    void AppendBuffer(const ByteBuffer* buffer, int fieldSize);

    // Overwrite bytes already written; a range past the length is refused.
    void SetBytesAt(uint32_t offset, const void* data, uint32_t n);
    void SetByteAt(uint32_t offset, uint8_t value);
    void SetShortAt(uint32_t offset, uint16_t value);

    // Fills in the length field. With take the buffer adopts the block and
    // this writer starts over; otherwise it gets a copy.
    SmartPtr<ByteBuffer> ToByteBuffer(bool take);

    uint8_t GetLengthFieldSize() const { return lengthFieldSize_; }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetLength() const { return length_; }
    uint8_t* GetData() { return data_; }
    const uint8_t* GetData() const { return data_; }

private:
    void PutLE(uint32_t offset, uint32_t value, int size);

    uint8_t lengthFieldSize_;
    bool countsItself_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    uint8_t* data_ = nullptr;
};

} // namespace QenAPI
