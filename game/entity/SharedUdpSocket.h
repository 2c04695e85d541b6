#pragma once
// The one datagram socket that every datagram transport of an online game
// uses, bound to the port of its first user, counted per user.
#include <cstdint>

#include "online/core/AsyncSocket.h"
#include "online/core/SmartPtr.h"

namespace SharedUdpSocket {

// The shared socket with a reference added; the first user creates and binds it.
QenAPI::SmartPtr<QenAPI::AsyncSocket> Acquire(uint16_t port);
// The last user closes it.
void Release(uint16_t port);
int32_t UserCount();

} // namespace SharedUdpSocket
