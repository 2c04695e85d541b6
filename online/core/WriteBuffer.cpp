/*
 * Builds a message in one growing block: the append methods write at length_, and the length field
 * at the front stays reserved until ToByteBuffer fills it. Appending grows the block through
 * EnsureSpace, which picks the size by doubling, and Reserve, which moves the written bytes to a
 * new block. Multi-byte values are stored lowest byte first. Once ToByteBuffer has handed the
 * block over, the writer is reset for the next message.
 */
#include "online/core/WriteBuffer.h"

#include <cassert>
#include <cstring>
#include <stdexcept>

#include "engine/Memory.h"

namespace QenAPI {

namespace {

[[maybe_unused]] bool FitsField(uint32_t value, int size) {
    return size == 4 || (size == 2 && value <= 0xFFFFu) || (size == 1 && value <= 0xFFu);
}

bool IsFieldSize(int size) {
    return size == 1 || size == 2 || size == 4;
}

} // namespace

WriteBuffer::WriteBuffer(uint8_t lengthFieldSize, bool countsItself)
    : lengthFieldSize_(lengthFieldSize), countsItself_(countsItself) {
    Reset();
}

WriteBuffer::~WriteBuffer() {
    TrackedDelete(data_);
}

void WriteBuffer::Reset() {
    TrackedDelete(data_);
    data_ = nullptr;
    capacity_ = 0;
    length_ = 0;
    if (lengthFieldSize_ != 0) Skip(lengthFieldSize_);
}

void WriteBuffer::Detach() {
    // With data_ cleared first, Reset does not free the block given away.
    data_ = nullptr;
    Reset();
}

void WriteBuffer::EnsureSpace(uint32_t extra) {
    // The sum is taken in 64 bits, since length_ + extra could wrap in 32.
    const uint64_t need = uint64_t(length_) + extra;
    if (need <= capacity_) return;
    if (need > 0xFFFFFFFFu) throw std::length_error("WriteBuffer larger than 4 GiB");
    // With 30 bytes written in a block of 32, 10 more need 40 and give a block of 64.
    uint64_t capacity = capacity_ < 32 ? 32 : capacity_;
    while (capacity < need)
        capacity *= 2;
    // When doubling passes the 32-bit range, the exact need is reserved instead.
    Reserve(static_cast<uint32_t>(capacity > 0xFFFFFFFFu ? need : capacity));
}

void WriteBuffer::Reserve(uint32_t capacity) {
    if (capacity <= capacity_) return;
    auto* block = static_cast<uint8_t*>(TrackedNew(capacity));
    if (length_ != 0) std::memcpy(block, data_, length_);
    TrackedDelete(data_);
    data_ = block;
    capacity_ = capacity;
}

// Grows to exactly n when needed; a smaller n keeps the block and its capacity.
void WriteBuffer::SetLength(uint32_t n) {
    Reserve(n);
    length_ = n;
}

void WriteBuffer::Skip(uint32_t n) {
    EnsureSpace(n);
    length_ += n;
}

void WriteBuffer::AppendBytes(const void* data, uint32_t n) {
    if (n == 0) return;
    // data must not point into this buffer, as growing frees the old block before the copy.
    EnsureSpace(n);
    std::memcpy(data_ + length_, data, n);
    length_ += n;
}

void WriteBuffer::AppendByte(uint8_t value) {
    AppendBytes(&value, 1);
}

void WriteBuffer::AppendBool(bool value) {
    AppendByte(value ? 1 : 0);
}

void WriteBuffer::AppendShort(uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    AppendBytes(bytes, 2);
}

void WriteBuffer::AppendLong(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    AppendBytes(bytes, 4);
}

void WriteBuffer::AppendLength(uint32_t value, int fieldSize) {
    // A size such as 0 writes no field, so AppendString then adds the bare text.
    if (!IsFieldSize(fieldSize)) return;
    assert(FitsField(value, fieldSize) && "length too large for its field");
    EnsureSpace(static_cast<uint32_t>(fieldSize));
    PutLE(length_, value, fieldSize);
    length_ += static_cast<uint32_t>(fieldSize);
}

void WriteBuffer::AppendString(std::string_view text, int fieldSize) {
    const auto n = static_cast<uint32_t>(text.size());
    AppendLength(n, fieldSize);
    AppendBytes(text.data(), n);
}

void WriteBuffer::AppendWString(std::u16string_view text, int fieldSize) {
    // The field counts UTF-16 units, not bytes: "abc" with a field of 2 gives 03 00 and then 6
    // bytes.
    const auto n = static_cast<uint32_t>(text.size());
    AppendLength(n, fieldSize);
    // Checked before n * 2 is computed in 32 bits, where it would wrap.
    if (uint64_t(n) * 2 > 0xFFFFFFFFu) throw std::length_error("WriteBuffer larger than 4 GiB");
    EnsureSpace(n * 2);
    for (char16_t c : text)
        AppendShort(static_cast<uint16_t>(c));
}

void WriteBuffer::AppendBuffer(const ByteBuffer* buffer, int fieldSize) {
    const uint32_t n = buffer ? buffer->GetLength() : 0;
    AppendLength(n, fieldSize);
    if (n != 0) AppendBytes(buffer->GetData(), n);
}

void WriteBuffer::SetBytesAt(uint32_t offset, const void* data, uint32_t n) {
    const bool inside = uint64_t(offset) + n <= length_;
    assert(inside && "SetBytesAt past the written length");
    if (!inside || n == 0) return;
    std::memcpy(data_ + offset, data, n);
}

void WriteBuffer::SetByteAt(uint32_t offset, uint8_t value) {
    SetBytesAt(offset, &value, 1);
}

void WriteBuffer::SetShortAt(uint32_t offset, uint16_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    SetBytesAt(offset, bytes, 2);
}

SmartPtr<ByteBuffer> WriteBuffer::ToByteBuffer(bool take) {
    // A field cut off by SetLength is not written.
    if (IsFieldSize(lengthFieldSize_) && length_ >= lengthFieldSize_) {
        // Five bytes after a 2-byte field make length_ 7, written as 7 when the field counts
        // itself and as 5 otherwise.
        const uint32_t value = countsItself_ ? length_ : length_ - lengthFieldSize_;
        assert(FitsField(value, lengthFieldSize_) && "message too long for its length field");
        PutLE(0, value, lengthFieldSize_);
    }
    if (!take) return SmartPtr<ByteBuffer>(new ByteBuffer(data_, length_, false));
    SmartPtr<ByteBuffer> buffer(new ByteBuffer(data_, length_, true));
    // buffer owns the block now; Detach keeps the writer from freeing it too.
    Detach();
    return buffer;
}

void WriteBuffer::PutLE(uint32_t offset, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace QenAPI
