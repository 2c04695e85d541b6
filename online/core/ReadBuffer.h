#pragma once
// A cursor that reads little-endian values from a block it does not own.
// Every read checks what remains and throws ReadBufferException past the end.
#include <cstdint>
#include <exception>
#include <string>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class ReadBufferException : public std::exception {
public:
    ReadBufferException() : message_("Attempt to read past end of buffer.") {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(const void* data, uint32_t length) { SetData(data, length); }

    void SetData(const void* data, uint32_t length);
    void Rewind() { offset_ = 0; }
    uint32_t GetOffset() const { return offset_; }
    uint32_t GetLength() const { return length_; }
    uint32_t Remaining() const { return length_ - offset_; }

    // The next n bytes; the offset is left alone when fewer remain.
    const uint8_t* ReadBytes(uint32_t n);
    bool ReadBool();
    uint8_t ReadByte();
    uint16_t ReadShort();
    uint32_t ReadLong();
    // Sizes 1 and 2 are signed; any size but 1, 2 or 4 reads nothing and gives 0.
    int32_t ReadLength(int fieldSize);
    void ReadString(std::string& out, int fieldSize);
    void ReadWString(std::u16string& out, int fieldSize);
    SmartPtr<ByteBuffer> ReadByteBuffer(int fieldSize);

private:
    uint32_t offset_ = 0;
    const uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
};

} // namespace QenAPI
