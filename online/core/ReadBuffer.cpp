#include "online/core/ReadBuffer.h"

namespace QenAPI {

void ReadBuffer::SetData(const void* data, uint32_t length) {
    data_ = static_cast<const uint8_t*>(data);
    length_ = data_ ? length : 0;
    offset_ = 0;
}

const uint8_t* ReadBuffer::ReadBytes(uint32_t n) {
    if (n > length_ - offset_) throw ReadBufferException();
    const uint8_t* p = data_ + offset_;
    offset_ += n;
    return p;
}

bool ReadBuffer::ReadBool() {
    return ReadByte() != 0;
}

uint8_t ReadBuffer::ReadByte() {
    return *ReadBytes(1);
}

uint16_t ReadBuffer::ReadShort() {
    const uint8_t* p = ReadBytes(2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadBuffer::ReadLong() {
    const uint8_t* p = ReadBytes(4);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t ReadBuffer::ReadLength(int fieldSize) {
    switch (fieldSize) {
    case 1:
        return static_cast<int8_t>(ReadByte());
    case 2:
        return static_cast<int16_t>(ReadShort());
    case 4:
        return static_cast<int32_t>(ReadLong());
    default:
        return 0;
    }
}

void ReadBuffer::ReadString(std::string& out, int fieldSize) {
    // A negative length is a huge count, and the read throws.
    const auto n = static_cast<uint32_t>(ReadLength(fieldSize));
    const uint8_t* p = ReadBytes(n);
    out.assign(reinterpret_cast<const char*>(p), n);
}

void ReadBuffer::ReadWString(std::u16string& out, int fieldSize) {
    const auto count = static_cast<uint32_t>(ReadLength(fieldSize));
    // Counted in 64 bits: twice a huge count must not wrap to a small one.
    if (uint64_t(count) * 2 > Remaining()) throw ReadBufferException();
    const uint8_t* p = ReadBytes(count * 2);
    std::u16string text(count, u'\0');
    for (uint32_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    out = std::move(text);
}

SmartPtr<ByteBuffer> ReadBuffer::ReadByteBuffer(int fieldSize) {
    const auto n = static_cast<uint32_t>(ReadLength(fieldSize));
    const uint8_t* p = ReadBytes(n);
    return SmartPtr<ByteBuffer>(new ByteBuffer(p, n, false));
}

} // namespace QenAPI
