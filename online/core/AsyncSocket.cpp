/*
 * Wraps one non-blocking Winsock handle whose calls try once and turn the outcome into a status.
 * WS_TimedOut stands for "not yet": the caller waits through WaitForConnect, WaitForRead or
 * WaitForWrite and tries again. Methods nest under lock_ (Bind calls Open, Open calls Close), so
 * the lock has to be recursive. The waits copy the handle and let go of the lock before select. A
 * separate mutex guards the process-wide count of Winsock starts.
 */
#include "online/core/AsyncSocket.h"

#include <mutex>

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {

// Held across WSAStartup and WSACleanup as well as the count, so no thread sees a count above 0
// before the startup has succeeded.
std::mutex winsockMutex;
int32_t winsockStarts = 0;

// Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. 0 makes select
// poll, and 0xFFFFFFFF is a finite wait of about 49 days, not an endless one.
plat::timeval ToTimeval(uint32_t ms) {
    plat::timeval tv{};
    tv.tv_sec = static_cast<int32_t>(ms / 1000);
    tv.tv_usec = static_cast<int32_t>((ms % 1000) * 1000);
    return tv;
}

int SetOption(plat::SOCKET s, int level, int name, const void* value, int size) {
    return plat::setsockopt(s, level, name, static_cast<const char*>(value), size);
}

} // namespace

AsyncSocket::AsyncSocket(uint32_t type) : type_(type) {}

// Uses CloseHandle rather than Close, since Close calls a virtual method and the derived part is
// already gone here.
AsyncSocket::~AsyncSocket() {
    CloseHandle();
}

// Only the type carries over; length field size, transforms and destination start afresh.
SmartPtr<AsyncSocket> AsyncSocket::Clone() {
    return SmartPtr<AsyncSocket>(new AsyncSocket(type_));
}

// Winsock keeps one error per thread and later calls can replace it, so call this straight after
// the failure. Other codes pass through unchanged as the status.
WSStatus AsyncSocket::GetLastError() {
    const int error = plat::WSAGetLastError();
    if (error == plat::WSAEWOULDBLOCK || error == plat::WSAEINPROGRESS) return WS_TimedOut;
    return error;
}

WSStatus AsyncSocket::Open() {
    Lock lock(lock_);
    // Close, unlike CloseHandle, also kills the operations of the old handle.
    if (handle_ != plat::INVALID_SOCKET) Close();
    const bool stream = type_ == Stream;
    handle_ = plat::socket(plat::AF_INET, stream ? plat::SOCK_STREAM : plat::SOCK_DGRAM,
                           stream ? plat::IPPROTO_TCP : plat::IPPROTO_UDP);
    if (handle_ == plat::INVALID_SOCKET) return GetLastError();
    int result;
    if (stream) {
        // Linger off lets closesocket return at once while the system still sends what is queued.
        const plat::linger off{};
        result = SetOption(handle_, plat::SOL_SOCKET, plat::SO_LINGER, &off, sizeof off);
    } else {
        const int on = 1;
        result = SetOption(handle_, plat::SOL_SOCKET, plat::SO_BROADCAST, &on, sizeof on);
    }
    uint32_t nonBlocking = 1;
    // Skipped when the option failed, so that GetLastError below still reports the option's error.
    if (result == 0) result = plat::ioctlsocket(handle_, plat::FIONBIO, &nonBlocking);
    if (result != 0) {
        // Read before CloseHandle, whose own socket calls could overwrite it.
        const WSStatus error = GetLastError();
        CloseHandle();
        return error;
    }
    OnOpened();
    return WS_Success;
}

WSStatus AsyncSocket::Bind(uint16_t port, bool reuseAddress) {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET)
        if (const WSStatus status = Open()) return status;
    // The option has an effect only when it is set before bind.
    if (reuseAddress) {
        const int on = 1;
        if (SetOption(handle_, plat::SOL_SOCKET, plat::SO_REUSEADDR, &on, sizeof on) != 0) return GetLastError();
    }
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_port = plat::htons(port);
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_ANY);
    if (plat::bind(handle_, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0) return GetLastError();
    return WS_Success;
}

// A stream starts over on a new handle, while a datagram socket keeps its handle and only changes
// its default peer. With the handle already closed here, Open finds nothing to close and so kills
// no operations.
WSStatus AsyncSocket::Connect(const IPAddr& address) {
    Lock lock(lock_);
    // Only the old connection goes: the operations of a queued socket include
    // the connect running now and those queued to follow it.
    if (connected_ && type_ == Stream) CloseHandle();
    if (handle_ == plat::INVALID_SOCKET)
        if (const WSStatus status = Open()) return status;
    destination_ = address;
    // Set before the outcome is known: it marks that a connect was begun, so IsConnected is true
    // while one is still pending, and the next stream Connect replaces the handle.
    connected_ = true;
    const plat::sockaddr_in& to = address.GetSockAddr();
    if (plat::connect(handle_, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) != 0) return GetLastError();
    return WS_Success;
}

// Does not open the socket; Bind has to come first.
WSStatus AsyncSocket::Listen(int backlog) {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
    if (type_ == Datagram) return WS_AsyncSocket_DatagramNotAllowed;
    return plat::listen(handle_, backlog) == 0 ? WS_Success : GetLastError();
}

WSStatus AsyncSocket::Accept(AsyncSocket& connection) {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
    if (type_ == Datagram || connection.type_ != Stream) return WS_AsyncSocket_DatagramNotAllowed;
    plat::sockaddr_in peer{};
    int peerLength = sizeof peer;
    const plat::SOCKET accepted = plat::accept(handle_, reinterpret_cast<plat::sockaddr*>(&peer), &peerLength);
    if (accepted == plat::INVALID_SOCKET) return GetLastError();
    // Taken second, after this socket's own lock, and only once a connection has really arrived.
    Lock other(connection.lock_);
    if (connection.handle_ != plat::INVALID_SOCKET) connection.Close();
    // From here the connection object owns the accepted handle, so the failure path below closes
    // it through CloseHandle.
    connection.handle_ = accepted;
    const plat::linger off{};
    uint32_t nonBlocking = 1;
    if (SetOption(accepted, plat::SOL_SOCKET, plat::SO_LINGER, &off, sizeof off) != 0 ||
        plat::ioctlsocket(accepted, plat::FIONBIO, &nonBlocking) != 0) {
        const WSStatus error = GetLastError();
        connection.CloseHandle();
        return error;
    }
    connection.destination_ = IPAddr(peer);
    connection.connected_ = true;
    connection.OnOpened();
    return WS_Success;
}

// Select reports a finished connect as writable and a failed one in the exception set. Hence one
// ready handle that is not in the failed set means success, and none ready means still connecting.
WSStatus AsyncSocket::WaitForConnect(uint32_t ms) {
    plat::SOCKET handle;
    {
        // The lock covers only the copy; held through select, it would block every other call on
        // this socket for up to ms.
        Lock lock(lock_);
        if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
        handle = handle_;
    }
    plat::fd_set writable;
    plat::fd_set failed;
    writable.Add(handle);
    failed.Add(handle);
    const plat::timeval tv = ToTimeval(ms);
    const int ready = plat::select(0, nullptr, &writable, &failed, &tv);
    if (ready < 0 || !failed.Contains(handle)) return ready == 1 ? WS_Success : WS_TimedOut;
    // SO_ERROR holds the reason for the failed connect; the general status below serves when it
    // yields none.
    int error = 0;
    int size = sizeof error;
    if (plat::getsockopt(handle, plat::SOL_SOCKET, plat::SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 &&
        error != 0)
        return error;
    return WS_AsyncSocket_ConnectFailed;
}

// Kind 0 waits for reading, 1 for writing. The result of select is dropped, because the caller's
// next try shows whether the socket was ready.
void AsyncSocket::WaitFor(int kind, uint32_t ms) {
    if (ms == 0) return;
    plat::SOCKET handle;
    {
        Lock lock(lock_);
        if (handle_ == plat::INVALID_SOCKET) return;
        handle = handle_;
    }
    plat::fd_set set;
    set.Add(handle);
    const plat::timeval tv = ToTimeval(ms);
    plat::select(0, kind == 0 ? &set : nullptr, kind == 1 ? &set : nullptr, nullptr, &tv);
}

void AsyncSocket::WaitForWrite(uint32_t ms) {
    WaitFor(1, ms);
}

void AsyncSocket::WaitForRead(uint32_t ms) {
    WaitFor(0, ms);
}

// A stream may take only part: with 600 of 1000 bytes accepted, sent is 600 and the status
// WS_TimedOut, and the caller goes on from byte 600. On an error sent is left as it was.
WSStatus AsyncSocket::Send(const void* data, uint32_t length, uint32_t* sent) {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
    const int n = plat::send(handle_, static_cast<const char*>(data), static_cast<int>(length), 0);
    if (n < 0) return GetLastError();
    if (sent) *sent = static_cast<uint32_t>(n);
    if (static_cast<uint32_t>(n) == length) return WS_Success;
    return type_ == Stream ? WS_TimedOut : WS_AsyncSocket_PartialSendTo;
}

// A short stream read also gives WS_TimedOut although bytes were stored: asking for 4 and getting
// 2 sets received to 2. Callers must count those bytes before they try again.
WSStatus AsyncSocket::Recv(void* buffer, uint32_t length, uint32_t* received) {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
    const int n = plat::recv(handle_, static_cast<char*>(buffer), static_cast<int>(length), 0);
    if (n < 0) return GetLastError();
    // An empty datagram is a datagram; only a stream ends with 0 bytes.
    if (n == 0 && type_ == Stream && length != 0) return WS_AsyncSocket_Shutdown;
    if (received) *received = static_cast<uint32_t>(n);
    return type_ == Stream && static_cast<uint32_t>(n) < length ? WS_TimedOut : WS_Success;
}

WSStatus AsyncSocket::SendTo(const void* data, uint32_t length, const IPAddr& to) {
    Lock lock(lock_);
    if (type_ == Stream) return WS_AsyncSocket_StreamNotAllowed;
    // A closed socket is opened on demand; the system picks a local port at the first send.
    if (handle_ == plat::INVALID_SOCKET)
        if (const WSStatus status = Open()) return status;
    const plat::sockaddr_in& address = to.GetSockAddr();
    const int n = plat::sendto(handle_, static_cast<const char*>(data), static_cast<int>(length), 0,
                               reinterpret_cast<const plat::sockaddr*>(&address), sizeof address);
    if (n < 0) return GetLastError();
    return static_cast<uint32_t>(n) < length ? WS_AsyncSocket_PartialSendTo : WS_Success;
}

// Never opens the socket, as nothing could arrive without a local port. A datagram longer than the
// buffer ends as a Winsock error, with sender and received untouched.
WSStatus AsyncSocket::RecvFrom(void* buffer, uint32_t length, IPAddr* sender, uint32_t* received) {
    Lock lock(lock_);
    if (type_ == Stream) return WS_AsyncSocket_StreamNotAllowed;
    if (handle_ == plat::INVALID_SOCKET) return WS_AsyncSocket_InvalidSocket;
    plat::sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = plat::recvfrom(handle_, static_cast<char*>(buffer), static_cast<int>(length), 0,
                                 reinterpret_cast<plat::sockaddr*>(&from), &fromLength);
    if (n < 0) return GetLastError();
    if (sender) sender->SetSockAddr(from);
    if (received) *received = static_cast<uint32_t>(n);
    return WS_Success;
}

// Takes no lock: callers hold it, except the destructor. Calling it on a closed socket only resets
// the fields.
void AsyncSocket::CloseHandle() {
    if (handle_ != plat::INVALID_SOCKET) {
        // Tells a stream peer that no more data follows.
        plat::shutdown(handle_, plat::SD_SEND);
        if (plat::closesocket(handle_) != 0 && plat::WSAGetLastError() == plat::WSAEWOULDBLOCK) {
            // Linger on with a time of 0 makes the second close drop unsent data instead of
            // waiting for it.
            const plat::linger abortive{1, 0};
            SetOption(handle_, plat::SOL_SOCKET, plat::SO_LINGER, &abortive, sizeof abortive);
            plat::closesocket(handle_);
        }
    }
    handle_ = plat::INVALID_SOCKET;
    connected_ = false;
}

// Operations are killed while the handle is still open; only then does it go.
void AsyncSocket::Close() {
    Lock lock(lock_);
    KillAllOps();
    CloseHandle();
}

void AsyncSocket::CloseAndRelease() {
    Lock lock(lock_);
    KillAllOps();
    ReleaseHandlers();
    CloseHandle();
}

bool AsyncSocket::IsValid() {
    Lock lock(lock_);
    return handle_ != plat::INVALID_SOCKET;
}

bool AsyncSocket::IsConnected() {
    Lock lock(lock_);
    return connected_;
}

// Still gives the last peer after a close, since CloseHandle leaves destination_ alone.
IPAddr AsyncSocket::GetDestAddr() {
    Lock lock(lock_);
    return destination_;
}

// Tells which port the system chose after Bind with port 0; 0 means closed or no name available.
uint16_t AsyncSocket::GetLocalPort() {
    Lock lock(lock_);
    if (handle_ == plat::INVALID_SOCKET) return 0;
    plat::sockaddr_in local{};
    int size = sizeof local;
    if (plat::getsockname(handle_, reinterpret_cast<plat::sockaddr*>(&local), &size) != 0) return 0;
    return plat::ntohs(local.sin_port);
}

plat::SOCKET AsyncSocket::GetHandle() {
    Lock lock(lock_);
    return handle_;
}

void AsyncSocket::SetLengthFieldSize(uint8_t size) {
    Lock lock(lock_);
    lengthFieldSize_ = size;
}

uint8_t AsyncSocket::GetLengthFieldSize() {
    Lock lock(lock_);
    return lengthFieldSize_;
}

// Takes ownership; a null transform is ignored.
void AsyncSocket::AddTransform(std::unique_ptr<MsgTransform> transform) {
    if (!transform) return;
    Lock lock(lock_);
    transforms_.push_back(std::move(transform));
}

WSStatus AsyncSocket::TransformOutgoing(SmartPtr<ByteBuffer>* message) {
    Lock lock(lock_);
    for (auto& transform : transforms_)
        if (const WSStatus status = transform->TransformOutgoing(message)) return status;
    return WS_Success;
}

// Runs in the order of adding, the same as for outgoing messages, not in reverse.
WSStatus AsyncSocket::TransformIncoming(SmartPtr<ByteBuffer>* message) {
    Lock lock(lock_);
    for (auto& transform : transforms_)
        if (const WSStatus status = transform->TransformIncoming(message)) return status;
    return WS_Success;
}

WSStatus AsyncSocket::WinsockStartup() {
    std::lock_guard<std::mutex> lock(winsockMutex);
    if (winsockStarts == 0) {
        plat::WSAData data{};
        // WSAStartup returns its error directly. The count stays at 0 then, so a failed start
        // needs no cleanup. 0x0101 asks for Winsock 1.1.
        if (const int error = plat::WSAStartup(0x0101, &data)) return error;
    }
    ++winsockStarts;
    return WS_Success;
}

void AsyncSocket::WinsockCleanup() {
    std::lock_guard<std::mutex> lock(winsockMutex);
    // A surplus cleanup is ignored. After two starts only the second cleanup reaches WSACleanup.
    if (winsockStarts < 1) return;
    if (--winsockStarts == 0) plat::WSACleanup();
}

int32_t AsyncSocket::WinsockStartCount() {
    std::lock_guard<std::mutex> lock(winsockMutex);
    return winsockStarts;
}

} // namespace QenAPI
