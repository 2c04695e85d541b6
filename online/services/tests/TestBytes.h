/*
 * Converts between hex text, plain text, buffers and byte strings, so that tests can compare
 * results with ==.
 */
#pragma once
// Hex text and byte strings for the crypto tests.
#include <string>

#include "online/core/ByteBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/services/ByteString.h"

namespace QenAPI::testing {

inline ByteString FromHexText(const std::string& hex) {
    ByteString out;
    // Two digits make a byte. An odd last digit is dropped, so "abc" gives only 0xab, and
    // std::stoi throws on a pair that does not start as a number.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string HexText(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}
inline std::string HexText(const ByteString& bytes) {
    return HexText(bytes.data(), bytes.size());
}

inline ByteString BytesOf(const SmartPtr<ByteBuffer>& buffer) {
    // A null buffer gives an empty string, so the result alone does not tell it from an empty
    // buffer.
    if (!buffer) return {};
    return ByteString(buffer->GetData(), buffer->GetData() + buffer->GetLength());
}

inline ByteString TextBytes(const std::string& text) {
    return ByteString(text.begin(), text.end());
}

} // namespace QenAPI::testing
