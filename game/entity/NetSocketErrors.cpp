/*
 * Turns socket failures into readable reports and supplies host name and address helpers. Both
 * report functions consult a per-thread count kept by QuietSocketOpen: above zero the text goes to
 * the debug output, otherwise to GameError. GetLocalHostName reports its own failure through the
 * same route, while ResolveHostName only returns 0.
 */
#include "game/entity/NetSocketErrors.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "game/entity/GameError.h"
#include "platform/machine.h"
#include "platform/sockets.h"

namespace {

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
    {10014, "The fromlen argument was invalid: the from buffer was too small to accommodate the peer address."},
    {10022, "The socket has not been bound with bind."},
    {10035, "The socket is marked as nonblocking and the recvfrom operation would block."},
    {10036, "A blocking Windows Sockets operation is in progress."},
    {10038, "The descriptor is not a socket."},
    {10040, "The datagram was too large to fit into the specified buffer and was truncated."},
    {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
    {10048, "Attempt to bind to an IP address that is already in use."},
    {10050, "The Windows Sockets implementation has detected that the network subsystem has failed."},
    {10053, "The virtual circuit was aborted due to timeout or other failure."},
    {10054, "The virtual circuit was reset by the remote side."},
    {10057, "The socket is not connected (SOCK_STREAM only)."},
    {10058, "The socket has been shut down; it is not possible to recvfrom on a socket after shutdown has been "
            "invoked with how set to 0 or 2."},
    {10093, "A successful WSAStartup must occur before using this function."},
};

} // namespace

// Searches the table from the start, so the order of entries does not matter. A code without an
// entry is printed in hex: 10060 gives "Unknown WSA error 274cH".
const char* SocketErrorText(int code, char* buffer, size_t size) {
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code) return entry.text;
    std::snprintf(buffer, size, "Unknown WSA error %xH", static_cast<unsigned>(code));
    return buffer;
}

namespace {
// A count instead of a flag, so that nested QuietSocketOpen objects work: the inner one's end
// leaves the outer one in force. Being per thread, it does not silence errors on other threads.
thread_local int quietOpens = 0;
} // namespace

QuietSocketOpen::QuietSocketOpen() {
    ++quietOpens;
}

QuietSocketOpen::~QuietSocketOpen() {
    --quietOpens;
}

void ReportSocketError(const char* callName, const char* socketName) {
    // The longest unknown text is 18 characters, 8 hex digits and the H, 27 in all, so it fits
    // with its terminator.
    char unknown[32];
    const char* text = SocketErrorText(plat::WSAGetLastError(), unknown, sizeof unknown);
    if (quietOpens > 0)
        EntityDebugPrint("Error %s on socket %s: '%s'", callName, socketName, text);
    else
        GameError("Error %s on socket %s: '%s'", callName, socketName, text);
}

void ReportNoSockets() {
    if (quietOpens > 0)
        EntityDebugPrint("Cannot open sockets");
    else
        GameError("Cannot open sockets");
}

// Has to be called before bind to have an effect on that bind.
void SetAddressReuse(plat::SOCKET socket) {
    const uint32_t on = 1;
    plat::setsockopt(socket, plat::SOL_SOCKET, plat::SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
}

int ResolveHostName(const char* name, uint32_t* first, uint32_t* second) {
    const plat::hostent* host = name ? plat::gethostbyname(name) : nullptr;
    // Only 4-byte addresses are accepted, since addressAt reads exactly four bytes. On failure
    // first becomes 0, but second is left untouched.
    if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_length != 4) {
        if (first) *first = 0;
        return 0;
    }
    auto addressAt = [&](int i) {
        plat::in_addr address{};
        const auto* bytes = reinterpret_cast<const uint8_t*>(host->h_addr_list[i]);
        address.s_addr =
            uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
        return address.s_addr;
    };
    if (first) *first = addressAt(0);
    // The list ends with a null entry, so entry 1 may be tested once entry 0 is known to exist.
    if (second) *second = host->h_addr_list[1] ? addressAt(1) : 0xFFFFFFFFu;
    return 1;
}

int GetLocalHostName(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const std::string name = plat::ComputerName();
    // The buffer is terminated before the report, so it holds an empty string on this failure too.
    if (name.empty()) {
        buffer[0] = '\0';
        ReportSocketError("gethostname", "");
        return 0;
    }
    size_t i = 0;
    // Stopping at i + 1 < size keeps a byte for the terminator: "GAMER" in a buffer of 4 becomes
    // "gam". The cast to unsigned char is needed because tolower is undefined for negative values
    // other than EOF.
    for (; i + 1 < size && i < name.size(); ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    buffer[i] = '\0';
    return 1;
}

void FormatAddressName(char* out, size_t size, uint32_t address, uint16_t port) {
    plat::in_addr in{};
    in.s_addr = address;
    // The text lies in storage owned by the library, so it is copied into out at once.
    const char* dotted = plat::inet_ntoa(in);
    if (port != 0)
        std::snprintf(out, size, "%s:%d", dotted, port);
    else
        std::snprintf(out, size, "%s", dotted);
}
