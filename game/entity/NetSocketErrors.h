#pragma once
// Socket error texts and the name helpers of the transports.
#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"

// The text of a Winsock error number; "Unknown WSA error %xH" for those without one.
// The buffer holds at least 32 bytes; the text may be a constant instead of the buffer.
const char* SocketErrorText(int code, char* buffer, size_t size);
// The fatal "Error %s on socket %s: '%s'" with the text of the thread's last socket error; while a
// QuietSocketOpen stands on this thread the text is a debug line instead.
void ReportSocketError(const char* callName, const char* socketName);
// "Cannot open sockets": fatal, or a debug line while a QuietSocketOpen stands.
void ReportNoSockets();

// While one stands, transports opened on this thread that fail return 0 without ending the game: the
// LAN lobby's sockets are optional, its screen then simply receives nothing.
class QuietSocketOpen {
public:
    QuietSocketOpen();
    ~QuietSocketOpen();
    QuietSocketOpen(const QuietSocketOpen&) = delete;
    QuietSocketOpen& operator=(const QuietSocketOpen&) = delete;
};

// Lets a new listener bind its port while connections of an ended session still wait out their close on it.
// Linux refuses the bind unless both the new socket and those old ones carry it, so every stream socket of
// the game's ports sets it.
void SetAddressReuse(plat::SOCKET socket);
// First address (network order, 0 on failure) and, when asked for, the second
// one or all ones when the host has only one. 1 when the name resolved.
int ResolveHostName(const char* name, uint32_t* first, uint32_t* second);
// The local host name in lower case; a failure is the fatal socket error of "gethostname" (0).
int GetLocalHostName(char* buffer, size_t size);
// The dotted address (network order), then ":%d" with the port unless it is 0.
void FormatAddressName(char* out, size_t size, uint32_t address, uint16_t port);
