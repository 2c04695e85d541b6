/*
 * Implements the transport's reference release and its traffic count over windows of about a
 * second.
 */
#include "game/entity/NetTransport.h"

#include <mutex>

#include "platform/clock.h"

using Lock = std::lock_guard<plat::CriticalSection>;

int32_t NetTransport::Release() {
    // Kept in a local because the member is gone after the delete.
    const int32_t count = --refCount_;
    if (count == 0) delete this;
    return count;
}

uint32_t NetTransport::GetBytesPerSecond() const {
    Lock lock(countLock_);
    return bytesLastSecond_;
}

void NetTransport::CountBytes(uint32_t bytes) {
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 5 is 21 ms.
    const uint32_t now = plat::timeGetTime();
    Lock lock(countLock_);
    if (!windowStarted_) {
        windowStarted_ = true;
        windowStart_ = now;
        bytesThisSecond_ = bytes;
    } else if (now - windowStart_ < 1000) {
        bytesThisSecond_ += bytes;
    } else {
        bytesLastSecond_ = bytesThisSecond_;
        windowStart_ = now;
        bytesThisSecond_ = bytes;
    }
}
