/*
 * Runs the client end of a TCP connection: it connects without blocking, sends whole frames and
 * closes when a send fails. BeginOpen starts the connection and FinishOpen, called until it stops
 * answering 0, settles it; Open does both with a single wait. A valid socket_ is therefore not yet
 * an open transport, and Send relies on IsOpen instead. Receiving is not offered here, and Poll
 * only reports an error.
 */
#include "game/entity/TcpClientTransport.h"

#include "game/entity/GameError.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/NetWinsock.h"

// The caller's variable is reset to INVALID_SOCKET, so a second call, such as the destructor's
// after Close, does nothing.
void CloseStreamSocket(plat::SOCKET& socket) {
    if (socket == plat::INVALID_SOCKET) return;
    plat::shutdown(socket, plat::SD_BOTH);
    plat::closesocket(socket);
    socket = plat::INVALID_SOCKET;
}

bool SetStreamBlocking(plat::SOCKET socket, bool blocking) {
    uint32_t nonBlocking = blocking ? 0 : 1;
    return plat::ioctlsocket(socket, plat::FIONBIO, &nonBlocking) == 0;
}

bool WaitStreamWritable(plat::SOCKET socket, uint32_t ms) {
    plat::fd_set writable;
    writable.Add(socket);
    // The wait is split into seconds and microseconds: 2500 ms becomes 2 and 500000.
    const plat::timeval timeout{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000 * 1000)};
    const int ready = plat::select(0, nullptr, &writable, nullptr, &timeout);
    if (ready < 0) EntityDebugPrint("select failure %d", plat::WSAGetLastError());
    return ready > 0 && writable.Contains(socket);
}

TcpClientTransport::TcpClientTransport() {
    WinsockAcquire();
}

TcpClientTransport::~TcpClientTransport() {
    // The socket has to be closed while Winsock is still held.
    CloseStreamSocket(socket_);
    WinsockRelease();
}

int TcpClientTransport::Open(uint32_t address, uint16_t port, uint32_t timeoutSeconds) {
    if (!BeginOpen(address, port)) return 0;
    // Until the next Close the socket stays, connected or not.
    return FinishOpen(timeoutSeconds * 1000) == 1 ? 1 : 0;
}

int TcpClientTransport::BeginOpen(uint32_t address, uint16_t port) {
    Close();
    FormatAddressName(name_, sizeof name_, address, port);
    address_ = address;
    // The connection goes to the port one above the given one, 7001 for 7000, while name_ is
    // formatted with the given port.
    port_ = static_cast<uint16_t>(port + 1);
    socket_ = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
    if (socket_ == plat::INVALID_SOCKET) {
        ReportNoSockets();
        return 0;
    }
    SetAddressReuse(socket_);
    // Must come before connect, which then returns at once and leaves the waiting to FinishOpen.
    SetStreamBlocking(socket_, false);
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(port_);
    // Only the port is converted; the address is expected in network byte order already.
    to.sin_addr.s_addr = address;
    // A connect that fails at once leaves a socket that select calls writable with no error pending, which
    // would read as open: it is refused here, and the next look finds no socket.
    if (plat::connect(socket_, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) != 0) {
        const int error = plat::WSAGetLastError();
        if (error != plat::WSAEWOULDBLOCK && error != plat::WSAEINPROGRESS) CloseStreamSocket(socket_);
    }
    return 1;
}

// Answers 1 when open, 0 while the connection is still pending and -1 when it failed or there is
// no socket. A wait of 0 merely looks, so it can be called once per tick.
int TcpClientTransport::FinishOpen(uint32_t waitMs) {
    if (IsOpen()) return 1;
    if (socket_ == plat::INVALID_SOCKET) return -1;
    if (!WaitStreamWritable(socket_, waitMs)) return 0;
    // Writable also means a connect that ended in failure.
    int error = 0;
    int size = sizeof error;
    if (plat::getsockopt(socket_, plat::SOL_SOCKET, plat::SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0)
        return -1;
    SetOpen(1);
    return 1;
}

// Takes over an existing socket, storing the port plus one as BeginOpen does. It does not mark the
// transport open.
void TcpClientTransport::SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t) {
    socket_ = socket;
    address_ = address;
    port_ = static_cast<uint16_t>(port + 1);
}

void TcpClientTransport::Close() {
    CloseStreamSocket(socket_);
    NetTransport::Close();
}

int TcpClientTransport::Poll(NetInbox&) {
    GameError("Cannot read from socket %s", name_);
    return 0;
}

bool TcpClientTransport::SendAll(const uint8_t* data, uint32_t length) {
    // Non-blocking throughout, so a far end that stops reading costs a bounded wait, not the game thread.
    SetStreamBlocking(socket_, false);
    uint32_t sent = 0;
    while (sent < length) {
        const int n =
            plat::send(socket_, reinterpret_cast<const char*>(data + sent), static_cast<int>(length - sent), 0);
        if (n > 0) {
            // send may take only part: if 600 of 1000 bytes go, the next pass offers the remaining
            // 400. Each full buffer starts a new wait of up to kSendWaitMs, so the limit applies
            // to a stall and not to the whole frame.
            sent += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && plat::WSAGetLastError() == plat::WSAEWOULDBLOCK && WaitStreamWritable(socket_, kSendWaitMs)) continue;
        return false;
    }
    return true;
}

int TcpClientTransport::Send(const NetMessage& message, int) {
    if (!IsOpen()) return 0;
    const uint32_t size = message.FrameSize();
    if (size > kMaxStreamFrame) {
        GameError("Packet too large for %s (len=%d, max=%d)", name_, static_cast<int>(size),
                  static_cast<int>(kMaxStreamFrame));
        return 0;
    }
    frame_.resize(size);
    message.WriteFrame(frame_.data());
    CountBytes(size);
    if (!SendAll(frame_.data(), size)) {
        // Part of the frame may already be out, and the receiver would take the next frame's
        // header for the rest of this one, so the connection cannot be used further.
        Close();
        return 0;
    }
    return 1;
}
