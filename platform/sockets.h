#pragma once
// Winsock-shaped sockets over BSD sockets, IPv4. Each call tries once and
// reports a failure through WSAGetLastError with the Winsock error number;
// sockets start blocking and ioctlsocket FIONBIO makes them non-blocking.
// SIGPIPE is never raised. Handles are numbers of our own, never given out
// twice in one process, so a stale handle fails with WSAENOTSOCK instead of
// reaching whatever socket the system handed out next.
//
// Under the headless backend only loopback is reachable: a bind to any address
// takes 127.0.0.1, a connect or sendto elsewhere fails with WSAENETUNREACH,
// and gethostbyname answers dotted addresses and "localhost" without asking
// any server.
//
// Include this before any system socket header: its names are Winsock's.
#include <cstdint>
#include <vector>

namespace plat {

// Opaque handle; INVALID_SOCKET is never a socket.
using SOCKET = uint64_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;

// Host byte order, as Winsock defines them.
constexpr uint32_t INADDR_ANY = 0x00000000;
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001;
constexpr uint32_t INADDR_BROADCAST = 0xFFFFFFFF;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFF;

constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_ERROR = 0x1007;
constexpr int SO_TYPE = 0x1008;
constexpr int TCP_NODELAY = 0x0001; // level IPPROTO_TCP
// Level IPPROTO_TCP, set only: the congestion control by name (optval, optlen
// without a terminator), e.g. "reno"; an unknown or disallowed name fails.
constexpr int TCP_CONGESTION = 0x000D;

constexpr int SOMAXCONN = 0x7FFFFFFF;
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;
constexpr long FIONBIO = 0x8004667EL;
constexpr long FIONREAD = 0x4004667FL;

// Winsock error numbers.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Plain records laid out as Winsock's; value-initialise them ({}).

// s_addr in network byte order.
struct in_addr {
    uint32_t s_addr;
};

struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

// 16 bytes, laid out as Winsock's.
struct sockaddr_in {
    uint16_t sin_family;
    uint16_t sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

struct linger {
    uint16_t l_onoff;
    uint16_t l_linger; // seconds
};

struct timeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

// One address family, IPv4; the list ends with null.
struct hostent {
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;
};

struct WSAData {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char* lpVendorInfo;
};

// The handles handed to select, any number of them (not limited to 64).
// select leaves in each set only the handles that are ready.
struct fd_set {
    std::vector<SOCKET> fd_array;

    void Clear() { fd_array.clear(); }
    void Add(SOCKET s);
    bool Contains(SOCKET s) const;
    uint32_t Count() const { return static_cast<uint32_t>(fd_array.size()); }
};

constexpr uint16_t htons(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
constexpr uint16_t ntohs(uint16_t v) {
    return htons(v);
}
constexpr uint32_t htonl(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
constexpr uint32_t ntohl(uint32_t v) {
    return htonl(v);
}

// Counted; nothing needs starting on this system. WSACleanup without a
// matching start fails with WSANOTINITIALISED.
int WSAStartup(uint16_t versionRequested, WSAData* data);
int WSACleanup();
// The calling thread's last error.
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
// The accepted socket has the listener's blocking mode, as under Winsock.
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
// A datagram longer than len is cut to len.
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long cmd, uint32_t* argp);
// SOL_SOCKET: SO_REUSEADDR, SO_KEEPALIVE, SO_BROADCAST, SO_LINGER, SO_SNDBUF,
// SO_RCVBUF, SO_ERROR and SO_TYPE (get only); IPPROTO_TCP: TCP_NODELAY and
// TCP_CONGESTION (set only).
// SO_ERROR gives a Winsock error number.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
// nfds is ignored. Readable: data, a pending connection, or the peer's close.
// Writable: room to send, or a connect that has ended. Except: a connect that
// failed, or urgent data. Null timeout: no limit. The count of handles ready
// over the three sets, 0 on timeout; an unknown handle fails with WSAENOTSOCK
// and all sets empty with WSAEINVAL.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);

// Blocks the calling thread while the name is looked up, so the game thread
// leaves look-ups to the library's threads. The result belongs to the calling
// thread and lasts until its next call; null on failure (WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, WSANO_RECOVERY).
hostent* gethostbyname(const char* name);
// Dotted text to a network-order address; INADDR_NONE when it is not one.
uint32_t inet_addr(const char* cp);
// Dotted text in a buffer of the calling thread, overwritten by its next call.
char* inet_ntoa(in_addr in);

} // namespace plat

namespace plat::headless {

// Caps the bytes one send (or recv) on the socket takes, as a busy network
// would; 0 lifts the cap. A datagram send is cut to the cap as well. These do
// nothing under the SDL backend.
void SetSocketSendLimit(SOCKET s, uint32_t maxBytes);
void SetSocketRecvLimit(SOCKET s, uint32_t maxBytes);

} // namespace plat::headless
