/*
 * Builds little-endian byte strings and reads them back with bounds checks. The writer appends to
 * one growing buffer and returns itself, so calls chain. Every read goes through Take, which alone
 * moves the position and sets the failed state. Counted fields carry their length in front, and
 * the writer cuts longer data so that the count and what follows agree. The free functions at the
 * end convert text and print bytes.
 */
#include "online/testservice/Bytes.h"

#include <algorithm>
#include <cstdio>

namespace testservice {

ByteWriter& ByteWriter::U8(uint8_t v) {
    data_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(uint16_t v) {
    data_.push_back(static_cast<uint8_t>(v));
    data_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::U32(uint32_t v) {
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
    return *this;
}

ByteWriter& ByteWriter::Wide16(std::u16string_view text) {
    // The count is in units, not bytes: 70000 units are cut to 65535, which take 131070 bytes.
    const size_t n = std::min<size_t>(text.size(), 0xFFFF);
    U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i)
        U16(text[i]);
    return *this;
}

ByteWriter& ByteWriter::Narrow(std::string_view text, int countWidth) {
    // Any width other than 1 is handled as 2, here and in the reader.
    const size_t cap = countWidth == 1 ? 0xFF : 0xFFFF;
    const size_t n = std::min(text.size(), cap);
    if (countWidth == 1)
        U8(static_cast<uint8_t>(n));
    else
        U16(static_cast<uint16_t>(n));
    return Raw(text.data(), n);
}

ByteWriter& ByteWriter::Blob16(const Bytes& data) {
    const size_t n = std::min<size_t>(data.size(), 0xFFFF);
    U16(static_cast<uint16_t>(n));
    return Raw(data.data(), n);
}

bool ByteReader::Take(size_t n, const uint8_t*& at) {
    // Comparing with what is left, rather than adding n to pos_, cannot wrap around for a huge n.
    // The assignment makes the failure last, so later reads fail even if they would fit.
    if (!ok_ || n > size_ - pos_) return ok_ = false;
    at = data_ + pos_;
    pos_ += n;
    return true;
}

bool ByteReader::U8(uint8_t& v) {
    const uint8_t* p;
    if (!Take(1, p)) return false;
    v = p[0];
    return true;
}

bool ByteReader::U16(uint16_t& v) {
    const uint8_t* p;
    if (!Take(2, p)) return false;
    v = static_cast<uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool ByteReader::U32(uint32_t& v) {
    const uint8_t* p;
    if (!Take(4, p)) return false;
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
    return true;
}

bool ByteReader::Raw(size_t n, Bytes& out) {
    const uint8_t* p;
    if (!Take(n, p)) return false;
    out.assign(p, p + n);
    return true;
}

bool ByteReader::Skip(size_t n) {
    const uint8_t* p;
    return Take(n, p);
}

bool ByteReader::Wide16(std::u16string& out) {
    uint16_t n;
    const uint8_t* p;
    // If the units are missing, the count has still been consumed, but out is unchanged.
    if (!U16(n) || !Take(size_t(n) * 2, p)) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    return true;
}

bool ByteReader::Narrow(std::string& out, int countWidth) {
    size_t n = 0;
    if (countWidth == 1) {
        uint8_t c;
        if (!U8(c)) return false;
        n = c;
    } else {
        uint16_t c;
        if (!U16(c)) return false;
        n = c;
    }
    const uint8_t* p;
    if (!Take(n, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

bool ByteReader::Blob16(Bytes& out) {
    uint16_t n;
    return U16(n) && Raw(n, out);
}

std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Unsigned, so that 0xE9 becomes U+00E9 and is not sign-extended to U+FFE9.
    for (unsigned char c : text)
        out.push_back(c);
    return out;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // A character outside the first 256 becomes a question mark; a surrogate pair becomes two.
    for (char16_t c : text)
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

std::string Hex(const Bytes& data) {
    std::string out;
    char two[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(two, sizeof two, "%02X", data[i]);
        if (i) out += ' ';
        out += two;
    }
    return out;
}

} // namespace testservice
