/*
 * Grows one byte vector at its end, with wider values broken down by shifts into single U8 calls,
 * so the output does not depend on the host's byte order; PatchU32 instead rewrites bytes already
 * there.
 */
#pragma once
// Little-endian fields appended to a byte buffer, as the scene loader reads them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scenec {

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float f) {
        // The bit pattern is copied, not converted: 1.0f goes out as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    // A fixed text field: the text (cut to size - 1) and zeros.
    void Name(const std::string& text, size_t size) {
        // size must be at least 1. A zero always follows the text: with size 32, 40 characters
        // become 31 and one zero.
        const size_t n = text.size() < size ? text.size() : size - 1;
        Bytes(text.data(), n);
        Zeros(size - n);
    }
    void Append(const ByteWriter& other) { Bytes(other.bytes_.data(), other.bytes_.size()); }

    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Data() { return bytes_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    // at + 4 must not exceed Size(), since nothing grows here.
    void PatchU32(size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes_[at + b] = static_cast<uint8_t>(v >> (8 * b));
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace scenec
