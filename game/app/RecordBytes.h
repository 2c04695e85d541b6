#pragma once
// Little-endian fields of the pre-game records; callers check the record's size first.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace recordbytes {

inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(Get32(p));
}
// At most size - 1 characters, the rest of the field zero.
inline void PutText(uint8_t* p, uint32_t size, const char* text) {
    std::memset(p, 0, size);
    if (!text) return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(p, text, n);
}
// The field up to its first zero byte, or all of it.
inline std::string_view GetText(const uint8_t* p, uint32_t size) {
    return std::string_view(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// Offsets of the full game-info record.
inline constexpr uint32_t kRecordPlayersAt = 134;
inline constexpr uint32_t kRecordRosterAt = 804;

// The record's version word is the expected one; otherwise the debug text says what came.
bool VersionIs(const uint8_t* record, uint16_t expected);

} // namespace recordbytes
