/*
 * Changes the count and calls Winsock under the same lock, so a second user cannot return from
 * WinsockAcquire while the first is still inside WSAStartup.
 */
#include "game/entity/NetWinsock.h"

#include <mutex>

#include "platform/sockets.h"

namespace {

std::mutex gLock;
int32_t gUsers = 0;

} // namespace

void WinsockAcquire() {
    std::lock_guard<std::mutex> lock(gLock);
    if (++gUsers == 1) {
        plat::WSAData data{};
        plat::WSAStartup(0x0002, &data);
    }
}

void WinsockRelease() {
    std::lock_guard<std::mutex> lock(gLock);
    if (gUsers == 0) return;
    if (--gUsers == 0) plat::WSACleanup();
}

int32_t WinsockUserCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gUsers;
}
