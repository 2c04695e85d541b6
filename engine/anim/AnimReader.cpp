/*
 * Assembles multi-byte values from single bytes fetched through Bytes, so the result does not
 * depend on the host's byte order; a failed read at any step returns false straight up to the
 * caller.
 */
#include "engine/anim/AnimReader.h"

#include <cstring>

bool AnimReader::U16(uint16_t& out) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool AnimReader::U32(uint32_t& out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool AnimReader::F32(float& out) {
    uint32_t bits;
    if (!U32(bits)) return false;
    // Copying the bits avoids reading an integer through a float pointer, which C++ does not
    // allow.
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

bool AnimReader::F32s(float* out, int count) {
    for (int i = 0; i < count; ++i)
        if (!F32(out[i])) return false;
    return true;
}

uint32_t AnimReader::Remaining() {
    const uint32_t size = stream_.Size();
    const uint32_t at = stream_.Tell();
    // A position at or past the end gives 0 instead of wrapping the unsigned subtraction.
    return at < size ? size - at : 0;
}

bool AnimReader::Skip(uint32_t n) {
    if (Remaining() < n) return false;
    return stream_.Seek(stream_.Tell() + n);
}

bool AnimReader::Name(char* out, uint32_t size) {
    uint16_t length;
    if (!U16(length) || length > kMaxNameLength || Remaining() < length) return false;
    char text[kMaxNameLength + 1];
    if (!Bytes(text, length)) return false;
    text[length] = '\0';
    // With a size of 20, a 25-character name keeps 19 characters, and a 5-character one is
    // followed by 15 zero bytes.
    const size_t kept = std::strlen(text) < size - 1 ? std::strlen(text) : size - 1;
    std::memcpy(out, text, kept);
    std::memset(out + kept, 0, size - kept);
    return true;
}
