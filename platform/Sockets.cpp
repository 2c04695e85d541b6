// Winsock-shaped sockets over BSD sockets.
#include "platform/sockets.h"

#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace {

// The Winsock values of names that the system headers below turn into macros
// of their own; after those headers only these spellings reach them.
namespace ws {
constexpr int kAfInet = plat::AF_INET;
constexpr int kSolSocket = plat::SOL_SOCKET;
constexpr int kSoReuseAddr = plat::SO_REUSEADDR;
constexpr int kSoKeepAlive = plat::SO_KEEPALIVE;
constexpr int kSoBroadcast = plat::SO_BROADCAST;
constexpr int kSoLinger = plat::SO_LINGER;
constexpr int kSoSndBuf = plat::SO_SNDBUF;
constexpr int kSoRcvBuf = plat::SO_RCVBUF;
constexpr int kSoError = plat::SO_ERROR;
constexpr int kSoType = plat::SO_TYPE;
constexpr int kTcpNoDelay = plat::TCP_NODELAY;
constexpr int kTcpCongestion = plat::TCP_CONGESTION;
constexpr int kSoMaxConn = plat::SOMAXCONN;
constexpr long kFionbio = plat::FIONBIO;
constexpr long kFionread = plat::FIONREAD;
// These three are in host byte order, so the code below puts them through htonl before use.
constexpr uint32_t kInaddrAny = plat::INADDR_ANY;
constexpr uint32_t kInaddrLoopback = plat::INADDR_LOOPBACK;
constexpr uint32_t kInaddrNone = plat::INADDR_NONE;
} // namespace ws

} // namespace

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace plat {
namespace {

// One per thread, as with Winsock. A call that succeeds leaves the old value in place.
thread_local int lastError = 0;
// Counts WSAStartup calls not yet undone by WSACleanup.
std::atomic<int32_t> startCount{0};

// Returns SOCKET_ERROR so that callers can fail in one statement; those with another return type
// add their own value after a comma.
int Fail(int wsaError) {
    lastError = wsaError;
    return SOCKET_ERROR;
}

// Where Winsock has a number of its own; anything else is WSAEINVAL.
struct ErrorPair {
    int errnoValue;
    int wsa;
};
// Searched from the top by WsaFromErrno. Several errno values share a Winsock number, so the
// mapping cannot be turned round.
const ErrorPair kErrors[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EPERM, WSAEACCES},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK}, // EWOULDBLOCK is the same number here
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {EPIPE, WSAECONNRESET}, // refined by SendFailure
    {ECONNRESET, WSAECONNRESET},
    {ENOMEM, WSAENOBUFS},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

int WsaFromErrno(int e) {
    for (const ErrorPair& pair : kErrors)
        if (pair.errnoValue == e) return pair.wsa;
    return WSAEINVAL;
}

// Call right after the failed system call, before anything else can change errno.
int FailErrno() {
    return Fail(WsaFromErrno(errno));
}

// Asks the running service, and so starts the default backend if none runs yet.
bool Headless() {
    return CurrentBackend() == Backend::Headless;
}

bool IsLoopback(uint32_t networkOrder) {
    return (ntohl(networkOrder) >> 24) == 127;
}

// What is remembered about a socket besides its descriptor. Callers work on a copy, so a mark made
// through HandleTable does not show in an Entry fetched before.
struct Entry {
    int fd = -1;
    // The most bytes one call may move; 0 means no limit.
    uint32_t sendLimit = 0;
    uint32_t recvLimit = 0;
    bool connected = false; // connect was called, or accept made it
    bool sendShut = false;  // shutdown for sending
    bool bound = false;     // bind was called, or accept made it
};

// Our handles and the descriptors behind them.
class HandleTable {
public:
    // Handles count up and are not descriptor numbers: the system soon reuses a closed descriptor,
    // and an old handle must not then reach the new socket.
    SOCKET Add(int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        const SOCKET handle = next_++;
        entries_[handle].fd = fd;
        return handle;
    }
    // Copies the entry out, so that the lock is not held during a system call that may block.
    bool Find(SOCKET s, Entry* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found == entries_.end()) return false;
        *out = found->second;
        return true;
    }
    // Of two threads closing the same handle, one gets the descriptor and the other -1, so it is
    // closed once.
    int Remove(SOCKET s) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found == entries_.end()) return -1;
        const int fd = found->second.fd;
        entries_.erase(found);
        return fd;
    }
    // Does nothing when the handle is gone, as another thread may have closed it since the lookup.
    // The other setters do the same.
    void MarkConnected(SOCKET s) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found != entries_.end()) found->second.connected = true;
    }
    void MarkBound(SOCKET s) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found != entries_.end()) found->second.bound = true;
    }
    void MarkSendShut(SOCKET s) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found != entries_.end()) found->second.sendShut = true;
    }
    // A null pointer leaves that limit as it was.
    void SetLimits(SOCKET s, const uint32_t* send, const uint32_t* recv) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(s);
        if (found == entries_.end()) return;
        if (send) found->second.sendLimit = *send;
        if (recv) found->second.recvLimit = *recv;
    }

private:
    std::mutex mutex_;
    std::unordered_map<SOCKET, Entry> entries_;
    SOCKET next_ = 0x100;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // used by threads until the very end
    return *table;
}

// The entry of a handle, or WSAENOTSOCK.
bool Lookup(SOCKET s, Entry* entry) {
    if (Table().Find(s, entry)) return true;
    lastError = WSAENOTSOCK;
    return false;
}

// The headless instance's address and broadcast list (network order).
struct InstanceSettings {
    std::mutex mutex;
    uint32_t address = 0;
    std::vector<uint32_t> broadcast;
    // Set while a value given by code replaces the environment's.
    bool overridden = false, listOverridden = false;
};
InstanceSettings& Instance() {
    static InstanceSettings* settings = new InstanceSettings; // read by threads until the very end
    return *settings;
}

// A loopback address of the environment's text, or 0.
uint32_t LoopbackFromText(const std::string& text) {
    ::in_addr address{};
    // inet_aton reads numeric IPv4 only, so no name lookup happens; a valid address outside the
    // 127 block also gives 0.
    if (text.empty() || !::inet_aton(text.c_str(), &address) || !IsLoopback(address.s_addr)) return 0;
    return address.s_addr;
}

// Reads the variable anew at each call; missing or unusable text gives 127.0.0.1.
uint32_t EnvironmentAddress() {
    const char* text = std::getenv("VESK_HEADLESS_ADDRESS");
    const uint32_t address = text ? LoopbackFromText(text) : 0;
    return address ? address : htonl(ws::kInaddrLoopback);
}

std::vector<uint32_t> EnvironmentBroadcast() {
    std::vector<uint32_t> list;
    const char* text = std::getenv("VESK_HEADLESS_BROADCAST");
    const std::string all = text ? text : "";
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find(',', start);
        if (end == std::string::npos) end = all.size();
        if (const uint32_t address = LoopbackFromText(all.substr(start, end - start))) list.push_back(address);
        start = end + 1;
    }
    return list;
}

// Binds an unbound socket to the instance address (any port), as the system would bind it to the
// machine's one address; the far end then sees which instance spoke.
bool BindToInstance(SOCKET s, const Entry& entry) {
    // Outside headless runs the system picks the address; a socket already bound keeps its own.
    if (!Headless() || entry.bound) return true;
    ::sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = headless::InstanceAddress();
    if (::bind(entry.fd, reinterpret_cast<const ::sockaddr*>(&local), sizeof local) < 0) return FailErrno(), false;
    Table().MarkBound(s);
    return true;
}

// Turns the caller's Winsock-shaped address into the system's. Port and address are in network
// order on both sides and are copied as they stand.
bool ToSystem(const sockaddr* name, int namelen, ::sockaddr_in* out) {
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT), false;
    sockaddr_in in;
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != ws::kAfInet) return Fail(WSAEAFNOSUPPORT), false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = in.sin_port;
    out->sin_addr.s_addr = in.sin_addr.s_addr;
    return true;
}

// The reverse of ToSystem. namelen gives the room on entry and is set to the size written.
int FromSystem(const ::sockaddr_in& in, sockaddr* name, int* namelen) {
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    sockaddr_in out{};
    out.sin_family = static_cast<uint16_t>(ws::kAfInet);
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    std::memcpy(name, &out, sizeof out);
    *namelen = sizeof out;
    return 0;
}

// Headless runs reach nothing but loopback.
bool Reachable(const ::sockaddr_in& to) {
    if (!Headless() || IsLoopback(to.sin_addr.s_addr)) return true;
    return Fail(WSAENETUNREACH), false;
}

// MSG_NOSIGNAL makes a send on a broken connection return EPIPE instead of raising SIGPIPE, which
// would by default end the process. Flags other than the two below are dropped.
int SystemFlags(int flags) {
    int out = MSG_NOSIGNAL;
    if (flags & plat::MSG_OOB) out |= ::MSG_OOB;
    if (flags & plat::MSG_PEEK) out |= ::MSG_PEEK;
    return out;
}

// With a limit of 100, 1500 becomes 100 and 60 stays 60; limit 0 leaves len alone.
int Capped(int len, uint32_t limit) {
    return limit != 0 && len > 0 && static_cast<uint32_t>(len) > limit ? static_cast<int>(limit) : len;
}

// Linux reports a broken pipe where Winsock tells three cases apart.
int SendFailure(const Entry& entry) {
    if (errno != EPIPE) return FailErrno();
    // Tested before connected, since a socket shut for sending can be marked connected too.
    if (entry.sendShut) return Fail(WSAESHUTDOWN);
    return Fail(entry.connected ? WSAECONNRESET : WSAENOTCONN);
}

int SendResult(ssize_t n, const Entry& entry) {
    return n < 0 ? SendFailure(entry) : static_cast<int>(n);
}

int ResultOf(ssize_t n) {
    return n < 0 ? FailErrno() : static_cast<int>(n);
}

} // namespace

// A handle already present is not added again, so select does not count it twice.
void fd_set::Add(SOCKET s) {
    if (!Contains(s)) fd_array.push_back(s);
}

bool fd_set::Contains(SOCKET s) const {
    for (SOCKET handle : fd_array)
        if (handle == s) return true;
    return false;
}

// Errors come back as the return value; lastError is not touched.
int WSAStartup(uint16_t versionRequested, WSAData* data) {
    if (!data) return WSAEFAULT;
    // The low byte is the major version; 0 is refused.
    if ((versionRequested & 0xFF) == 0) return WSAVERNOTSUPPORTED;
    *data = WSAData{};
    // 0x0202 is version 2.2, the highest offered: a request for 0x0101 gets 0x0101, one for 0x0302
    // gets 0x0202.
    data->wVersion = versionRequested > 0x0202 ? 0x0202 : versionRequested;
    data->wHighVersion = 0x0202;
    std::snprintf(data->szDescription, sizeof data->szDescription, "BSD sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 0xFFFF;
    // 65535 less 20 bytes of IPv4 header and 8 of UDP header.
    data->iMaxUdpDg = 65507;
    ++startCount;
    return 0;
}

// The exchange retries when another thread changed the count, so the count never drops below zero.
// Open sockets stay open.
int WSACleanup() {
    int32_t count = startCount.load();
    while (count > 0)
        if (startCount.compare_exchange_weak(count, count - 1)) return 0;
    return Fail(WSANOTINITIALISED);
}

int WSAGetLastError() {
    return lastError;
}

void WSASetLastError(int error) {
    lastError = error;
}

// IPv4 streams and datagrams only. protocol may be 0 or the one that fits the type; the system is
// given 0 and picks that same one.
SOCKET socket(int af, int type, int protocol) {
    if (af != ws::kAfInet) return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_STREAM && type != SOCK_DGRAM) return Fail(WSAESOCKTNOSUPPORT), INVALID_SOCKET;
    const int expected = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    if (protocol != 0 && protocol != expected) return Fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
    // SOCK_CLOEXEC keeps sockets out of programs started with exec, such as those of
    // SpawnDetached.
    const int fd = ::socket(AF_INET, (type == SOCK_STREAM ? ::SOCK_STREAM : ::SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) return FailErrno(), INVALID_SOCKET;
    return Table().Add(fd);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
    Entry entry;
    ::sockaddr_in to;
    if (!Lookup(s, &entry) || !ToSystem(name, namelen, &to)) return SOCKET_ERROR;
    if (Headless()) {
        // A headless bind to any address takes the instance's own, so two instances with different
        // loopback addresses can use the same port on one machine.
        if (to.sin_addr.s_addr == htonl(ws::kInaddrAny)) to.sin_addr.s_addr = headless::InstanceAddress();
        if (!IsLoopback(to.sin_addr.s_addr)) return Fail(WSAEADDRNOTAVAIL);
    }
    if (::bind(entry.fd, reinterpret_cast<const ::sockaddr*>(&to), sizeof to) < 0) return FailErrno();
    Table().MarkBound(s);
    return 0;
}

int listen(SOCKET s, int backlog) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    // Winsock's SOMAXCONN is a number of its own; it and larger requests become the system's.
    if (backlog == ws::kSoMaxConn || backlog > SOMAXCONN) backlog = SOMAXCONN;
    return ::listen(entry.fd, backlog) < 0 ? FailErrno() : 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
    Entry entry;
    if (!Lookup(s, &entry)) return INVALID_SOCKET;
    // Checked before a connection is taken, which would otherwise be lost to the caller.
    if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr_in)))) return Fail(WSAEFAULT), INVALID_SOCKET;
    // Linux does not pass O_NONBLOCK on to accepted sockets, Winsock does, so the listener's mode
    // is copied.
    const int listenerFlags = ::fcntl(entry.fd, F_GETFL);
    const int flags = SOCK_CLOEXEC | (listenerFlags >= 0 && (listenerFlags & O_NONBLOCK) ? SOCK_NONBLOCK : 0);
    ::sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const int fd = ::accept4(entry.fd, reinterpret_cast<::sockaddr*>(&from), &fromLength, flags);
    if (fd < 0) return FailErrno(), INVALID_SOCKET;
    if (addr) FromSystem(from, addr, addrlen);
    const SOCKET accepted = Table().Add(fd);
    // An accepted socket already has both its ends; the two marks let SendFailure and
    // BindToInstance treat it so.
    Table().MarkConnected(accepted);
    Table().MarkBound(accepted);
    return accepted;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    Entry entry;
    ::sockaddr_in to;
    // The checks run from left to right, and binding comes last because it changes the socket: a
    // refused address leaves it unbound.
    if (!Lookup(s, &entry) || !ToSystem(name, namelen, &to) || !Reachable(to) || !BindToInstance(s, entry))
        return SOCKET_ERROR;
    // Marked before the call, because a non-blocking connect returns an error while it is still
    // under way. A failed connect keeps the mark.
    Table().MarkConnected(s);
    return ::connect(entry.fd, reinterpret_cast<const ::sockaddr*>(&to), sizeof to) < 0 ? FailErrno() : 0;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // Under a limit this sends less than asked and returns the smaller count, as a nearly full
    // buffer would; callers must send the rest themselves.
    return SendResult(::send(entry.fd, buf, Capped(len, entry.sendLimit), SystemFlags(flags)), entry);
}

int recv(SOCKET s, char* buf, int len, int flags) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    return ResultOf(::recv(entry.fd, buf, Capped(len, entry.recvLimit), SystemFlags(flags) & ~MSG_NOSIGNAL));
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    if (!to) return send(s, buf, len, flags);
    Entry entry;
    ::sockaddr_in dest;
    if (!Lookup(s, &entry) || !ToSystem(to, tolen, &dest)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (Headless() && dest.sin_addr.s_addr == htonl(0xFFFFFFFFu)) {
        // Loopback carries no broadcast: one datagram to each listed instance instead.
        if (!BindToInstance(s, entry)) return SOCKET_ERROR;
        for (const uint32_t address : headless::BroadcastList()) {
            ::sockaddr_in one = dest;
            // The port stays the caller's, so the instances must listen on the same port to hear
            // it.
            one.sin_addr.s_addr = address;
            ::sendto(entry.fd, buf, Capped(len, entry.sendLimit), SystemFlags(flags),
                     reinterpret_cast<const ::sockaddr*>(&one), sizeof one);
        }
        // Single failures are ignored and an empty list counts as sent, like a broadcast that
        // nobody hears.
        return Capped(len, entry.sendLimit);
    }
    if (!Reachable(dest) || !BindToInstance(s, entry)) return SOCKET_ERROR;
    return SendResult(::sendto(entry.fd, buf, Capped(len, entry.sendLimit), SystemFlags(flags),
                               reinterpret_cast<const ::sockaddr*>(&dest), sizeof dest),
                      entry);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // Checked before receiving, since a datagram once taken cannot be read again.
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr_in)))) return Fail(WSAEFAULT);
    ::sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t n = ::recvfrom(entry.fd, buf, Capped(len, entry.recvLimit), SystemFlags(flags) & ~MSG_NOSIGNAL,
                                 reinterpret_cast<::sockaddr*>(&source), &sourceLength);
    if (n < 0) return FailErrno();
    if (from) FromSystem(source, from, fromlen);
    return static_cast<int>(n);
}

int shutdown(SOCKET s, int how) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    const int systemHow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : how == SD_BOTH ? SHUT_RDWR : -1;
    if (systemHow < 0) return Fail(WSAEINVAL);
    if (::shutdown(entry.fd, systemHow) < 0) return FailErrno();
    // Lets SendFailure answer WSAESHUTDOWN for later sends; marked only once the system has
    // agreed.
    if (how != SD_RECEIVE) Table().MarkSendShut(s);
    return 0;
}

// The handle leaves the table first, so new calls with it fail with WSAENOTSOCK before the
// descriptor is closed.
int closesocket(SOCKET s) {
    const int fd = Table().Remove(s);
    if (fd < 0) return Fail(WSAENOTSOCK);
    ::close(fd); // the descriptor is released whatever close reports
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, uint32_t* argp) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    if (!argp) return Fail(WSAEFAULT);
    if (cmd == ws::kFionbio) {
        const int flags = ::fcntl(entry.fd, F_GETFL);
        if (flags < 0) return FailErrno();
        // Changes this one bit and keeps the other status flags.
        const int wanted = *argp ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
        return ::fcntl(entry.fd, F_SETFL, wanted) < 0 ? FailErrno() : 0;
    }
    if (cmd == ws::kFionread) {
        // The system writes an int, so the count goes through one before the caller's uint32_t.
        int available = 0;
        if (::ioctl(entry.fd, FIONREAD, &available) < 0) return FailErrno();
        *argp = static_cast<uint32_t>(available);
        return 0;
    }
    return Fail(WSAEINVAL);
}

namespace {

// level and name are what the caller passes; the sys fields are what the system is given.
struct OptionPair {
    int level;
    int name;
    int sysLevel;
    int sysName;
};
const OptionPair kOptions[] = {
    {ws::kSolSocket, ws::kSoReuseAddr, SOL_SOCKET, SO_REUSEADDR},
    {ws::kSolSocket, ws::kSoKeepAlive, SOL_SOCKET, SO_KEEPALIVE},
    {ws::kSolSocket, ws::kSoBroadcast, SOL_SOCKET, SO_BROADCAST},
    {ws::kSolSocket, ws::kSoLinger, SOL_SOCKET, SO_LINGER},
    {ws::kSolSocket, ws::kSoSndBuf, SOL_SOCKET, SO_SNDBUF},
    {ws::kSolSocket, ws::kSoRcvBuf, SOL_SOCKET, SO_RCVBUF},
    {ws::kSolSocket, ws::kSoError, SOL_SOCKET, SO_ERROR},
    {ws::kSolSocket, ws::kSoType, SOL_SOCKET, SO_TYPE},
    {IPPROTO_TCP, ws::kTcpNoDelay, ::IPPROTO_TCP, TCP_NODELAY},
    {IPPROTO_TCP, ws::kTcpCongestion, ::IPPROTO_TCP, TCP_CONGESTION},
};

// The system's level and name of an option; false when it has none.
bool SystemOption(int level, int optname, int* sysLevel, int* sysName) {
    // Both level and name must match, as the same option number can mean something else at another
    // level.
    for (const OptionPair& option : kOptions) {
        if (option.level != level || option.name != optname) continue;
        *sysLevel = option.sysLevel;
        *sysName = option.sysName;
        return true;
    }
    return false;
}

} // namespace

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    int sysLevel = 0;
    int sysName = 0;
    if (!SystemOption(level, optname, &sysLevel, &sysName) || sysName == SO_ERROR || sysName == SO_TYPE)
        return Fail(WSAENOPROTOOPT);
    if (!optval) return Fail(WSAEFAULT);
    if (sysLevel == ::IPPROTO_TCP && sysName == TCP_CONGESTION) {
        // A name, not an int; the system reads at most optlen bytes of it.
        if (optlen <= 0) return Fail(WSAEFAULT);
        return ::setsockopt(entry.fd, sysLevel, sysName, optval, static_cast<socklen_t>(optlen)) < 0 ? FailErrno() : 0;
    }
    if (sysName == SO_LINGER) {
        if (optlen < static_cast<int>(sizeof(linger))) return Fail(WSAEFAULT);
        linger value;
        std::memcpy(&value, optval, sizeof value);
        // The two linger structs differ in field width, so the fields are copied one by one; a
        // non-zero l_onoff becomes 1.
        const ::linger sysValue{value.l_onoff ? 1 : 0, value.l_linger};
        return ::setsockopt(entry.fd, sysLevel, sysName, &sysValue, sizeof sysValue) < 0 ? FailErrno() : 0;
    }
    // Longer buffers are accepted, and only their first int is used.
    if (optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    int value = 0;
    std::memcpy(&value, optval, sizeof value);
    return ::setsockopt(entry.fd, sysLevel, sysName, &value, sizeof value) < 0 ? FailErrno() : 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    int sysLevel = 0;
    int sysName = 0;
    // The congestion name can be set but not read back here.
    if (!SystemOption(level, optname, &sysLevel, &sysName) || (sysLevel == ::IPPROTO_TCP && sysName == TCP_CONGESTION))
        return Fail(WSAENOPROTOOPT);
    if (!optval || !optlen) return Fail(WSAEFAULT);
    if (sysName == SO_LINGER) {
        if (*optlen < static_cast<int>(sizeof(linger))) return Fail(WSAEFAULT);
        ::linger sysValue{};
        socklen_t length = sizeof sysValue;
        if (::getsockopt(entry.fd, sysLevel, sysName, &sysValue, &length) < 0) return FailErrno();
        const linger value{static_cast<uint16_t>(sysValue.l_onoff ? 1 : 0), static_cast<uint16_t>(sysValue.l_linger)};
        std::memcpy(optval, &value, sizeof value);
        *optlen = sizeof value;
        return 0;
    }
    if (*optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(entry.fd, sysLevel, sysName, &value, &length) < 0) return FailErrno();
    // The pending error is an errno value and is translated, so a refused connect reads as
    // WSAECONNREFUSED. 0, no error, must stay 0; WsaFromErrno would make it WSAEINVAL.
    if (sysName == SO_ERROR && value != 0) value = WsaFromErrno(value);
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* namelen) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    ::sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(entry.fd, reinterpret_cast<::sockaddr*>(&local), &length) < 0) return FailErrno();
    return FromSystem(local, name, namelen);
}

int getpeername(SOCKET s, sockaddr* name, int* namelen) {
    Entry entry;
    if (!Lookup(s, &entry)) return SOCKET_ERROR;
    ::sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(entry.fd, reinterpret_cast<::sockaddr*>(&peer), &length) < 0) return FailErrno();
    return FromSystem(peer, name, namelen);
}

// Built on poll: the sets are laid end to end in one array, read, write, except, and walked in the
// same order again to read the answers. The first parameter is not used, and the sets are
// rewritten only when poll succeeded.
int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    fd_set* sets[3] = {readfds, writefds, exceptfds};
    const short wanted[3] = {POLLIN, POLLOUT, POLLPRI};
    // A descriptor with an error or a hang-up is readable and writable, so
    // that the next call meets what happened; a failed connect is exceptional.
    // One that another thread has closed meanwhile is ready in every set, so
    // that its caller meets the error instead of waiting.
    const short ready[3] = {POLLIN | POLLERR | POLLHUP | POLLNVAL, POLLOUT | POLLERR | POLLHUP | POLLNVAL,
                            POLLPRI | POLLERR | POLLNVAL};
    std::vector<pollfd> polled;
    for (fd_set* set : sets) {
        if (!set) continue;
        for (SOCKET handle : set->fd_array) {
            Entry entry;
            // One unknown handle fails the whole call, before any waiting.
            if (!Lookup(handle, &entry)) return SOCKET_ERROR;
            // A handle in two sets gets two elements, so that each has its own events.
            polled.push_back({entry.fd, 0, 0});
        }
    }
    // As in Winsock, a call without handles is an error and cannot serve as a sleep.
    if (polled.empty()) return Fail(WSAEINVAL);
    size_t next = 0;
    // Skipping null sets just as above keeps next in step with polled.
    for (int k = 0; k < 3; ++k)
        if (sets[k])
            for (size_t i = 0; i < sets[k]->fd_array.size(); ++i)
                polled[next++].events = wanted[k];

    using Clock = std::chrono::steady_clock;
    // -1 waits without end, which is also how poll takes it.
    int64_t waitMs = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
        // Rounds up, so that a short wait does not become none: 1 µs gives 1 ms, 1500 µs give 2
        // ms. 0 stays 0 and only looks.
        waitMs = int64_t(timeout->tv_sec) * 1000 + (int64_t(timeout->tv_usec) + 999) / 1000;
    }
    // Fixed once, so that a wait broken by signals resumes with the time left and does not start
    // over.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    int result;
    for (;;) {
        int pollMs = -1;
        if (waitMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollMs = left <= 0 ? 0 : static_cast<int>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
        }
        result = ::poll(polled.data(), polled.size(), pollMs);
        if (result >= 0 || errno != EINTR) break; // a signal is no reason to give up the wait
    }
    if (result < 0) return FailErrno();

    // Counts per set: a handle ready in two sets counts twice. After a timeout the given sets come
    // back empty.
    int count = 0;
    next = 0;
    for (int k = 0; k < 3; ++k) {
        if (!sets[k]) continue;
        std::vector<SOCKET> kept;
        for (SOCKET handle : sets[k]->fd_array)
            if (polled[next++].revents & ready[k]) kept.push_back(handle);
        count += static_cast<int>(kept.size());
        sets[k]->fd_array.swap(kept);
    }
    return count;
}

namespace {

// What gethostbyname hands out, one per thread.
struct HostResult {
    // host points into the other members, so they must stay unchanged while the caller uses it.
    hostent host{};
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> addressList;
    char* noAliases[1] = {nullptr};
};

hostent* Publish(HostResult& result, const char* name) {
    result.name = name;
    result.addressList.clear();
    // The addresses must be complete by now; adding one later could move the vector and leave
    // these pointers dangling.
    for (in_addr& address : result.addresses)
        result.addressList.push_back(reinterpret_cast<char*>(&address));
    result.addressList.push_back(nullptr);
    result.host.h_name = result.name.data();
    result.host.h_aliases = result.noAliases;
    result.host.h_addrtype = static_cast<int16_t>(ws::kAfInet);
    result.host.h_length = 4;
    result.host.h_addr_list = result.addressList.data();
    return &result.host;
}

int WsaFromLookup(int error) {
    switch (error) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    default:
        return WSANO_RECOVERY;
    }
}

} // namespace

hostent* gethostbyname(const char* name) {
    if (!name) return Fail(WSAEFAULT), nullptr;
    // The next call on the same thread overwrites the result, so callers must copy what they want
    // to keep.
    thread_local HostResult result;
    result.addresses.clear();
    ::in_addr numeric{};
    // Numeric text needs no lookup and is answered alike on both backends.
    if (*name && ::inet_aton(name, &numeric)) {
        result.addresses.push_back(in_addr{numeric.s_addr});
        return Publish(result, name);
    }
    if (Headless()) {
        // No resolver is asked: tests must not send traffic anywhere. The machine's own name is the instance's.
        if (::strcasecmp(name, "localhost") == 0) {
            result.addresses.push_back(in_addr{htonl(ws::kInaddrLoopback)});
            return Publish(result, name);
        }
        const std::string own = ComputerName();
        if (own.empty() || ::strcasecmp(name, own.c_str()) != 0) return Fail(WSAHOST_NOT_FOUND), nullptr;
        result.addresses.push_back(in_addr{headless::InstanceAddress()});
        return Publish(result, name);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, or getaddrinfo could list an address once for each type.
    hints.ai_socktype = ::SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(name, nullptr, &hints, &found);
    if (error != 0) return Fail(WsaFromLookup(error)), nullptr;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const uint32_t address = reinterpret_cast<const ::sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // Keeps the resolver's order and drops repeats.
        for (const in_addr& known : result.addresses)
            seen = seen || known.s_addr == address;
        if (!seen) result.addresses.push_back(in_addr{address});
    }
    ::freeaddrinfo(found);
    // The lookup succeeded but gave no IPv4 address.
    if (result.addresses.empty()) return Fail(WSANO_DATA), nullptr;
    return Publish(result, name);
}

uint32_t inet_addr(const char* cp) {
    ::in_addr address{};
    // inet_aton also takes short forms: "127.1" is 127.0.0.1.
    if (!cp || !*cp || !::inet_aton(cp, &address)) return htonl(ws::kInaddrNone);
    return address.s_addr;
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    const uint32_t a = ntohl(in.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

} // namespace plat

namespace plat::headless {

// Makes send and sendto move at most maxBytes per call, which yields partial sends; 0 lifts the
// limit. No effect outside headless runs.
void SetSocketSendLimit(SOCKET s, uint32_t maxBytes) {
    if (Headless()) Table().SetLimits(s, &maxBytes, nullptr);
}

// The same for recv and recvfrom; the send limit stays as it is.
void SetSocketRecvLimit(SOCKET s, uint32_t maxBytes) {
    if (Headless()) Table().SetLimits(s, nullptr, &maxBytes);
}

// address is in network order; 0 goes back to the environment's.
void SetInstanceAddress(uint32_t address) {
    InstanceSettings& settings = Instance();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.address = address;
    settings.overridden = address != 0;
}

// bind and BindToInstance ask at the time of binding, so a change reaches sockets bound
// afterwards, not those bound before.
uint32_t InstanceAddress() {
    InstanceSettings& settings = Instance();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.overridden ? settings.address : EnvironmentAddress();
}

// An empty list goes back to the environment's instead of silencing broadcasts.
void SetBroadcastList(const std::vector<uint32_t>& addresses) {
    InstanceSettings& settings = Instance();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.broadcast = addresses;
    settings.listOverridden = !addresses.empty();
}

// Returns a copy, so that sendto walks it without the lock.
std::vector<uint32_t> BroadcastList() {
    InstanceSettings& settings = Instance();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.listOverridden ? settings.broadcast : EnvironmentBroadcast();
}

} // namespace plat::headless
