/*
 * Keeps the open mode and copies between streams through a fixed buffer.
 */
#include "engine/GStream.h"

#include <algorithm>

bool GStream::SetMode(uint32_t mode) {
    mode_ = mode;
    return true;
}

bool GStream::Close() {
    mode_ = kClosed;
    return true;
}

uint32_t GStream::CopyTo(GStream& destination, uint32_t n) {
    constexpr uint32_t kBlock = 4096;
    uint8_t buffer[kBlock];
    uint32_t copied = 0;
    while (copied < n) {
        uint32_t got = Read(buffer, std::min(n - copied, kBlock));
        if (destination.Write(buffer, got) < got) break;
        // Counted only after a full write: 5000 bytes go as 4096 and then 904.
        copied += got;
        if (got < kBlock) break;
    }
    return copied;
}
