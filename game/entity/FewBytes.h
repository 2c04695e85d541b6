#pragma once
// Copies of the few bytes of a packed variable or an entry head, done
// without a library call.
#include <cstdint>
#include <cstring>

inline void CopyFewBytes(uint8_t* to, const uint8_t* from, uint32_t length) {
    if (length >= 8 && length <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + length - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4 && length < 8) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else if (length > 0) {
        std::memcpy(to, from, length);
    }
}
