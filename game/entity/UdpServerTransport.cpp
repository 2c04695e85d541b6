/*
 * Receives datagrams on one port and hands them to the game thread as messages. One receive
 * operation is pending at a time; its completion, on the pump thread, checks and queues the
 * datagram, takes those already waiting and posts the next receive. Poll empties the queue into
 * the caller's inbox on the game thread. Closing first takes the completion away, so a hook still
 * running cannot post another receive.
 */
#include "game/entity/UdpServerTransport.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "game/entity/GameError.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/SharedUdpSocket.h"
#include "online/core/SendOps.h"

using Lock = std::lock_guard<plat::CriticalSection>;

bool IsUsableDatagram(const uint8_t* data, uint32_t size) {
    // The size test has to come first: it covers the header read and keeps the subtraction below
    // from wrapping around.
    if (!data || size < kFrameHeaderSize) return false;
    const FrameHeader header = ReadFrameHeader(data);
    if (header.type > kMaxMessageType) return false;
    // The claimed length may be smaller than what arrived, and surplus bytes are ignored. A claim
    // beyond the received bytes is refused, as Set would read past the block.
    return header.length <= size - kFrameHeaderSize;
}

// Returns null for a datagram that fails the check. The address is stored as given, which for
// TakeDatagram means network order.
std::unique_ptr<NetMessage> MessageFromDatagram(const uint8_t* data, uint32_t size, uint32_t address, uint16_t port) {
    if (!IsUsableDatagram(data, size)) return nullptr;
    const FrameHeader header = ReadFrameHeader(data);
    auto message = std::make_unique<NetMessage>();
    message->Set(header.sequence, header.target, header.sender, header.type, data + kFrameHeaderSize, header.length);
    message->originAddress = address;
    message->originPort = port;
    return message;
}

UdpServerTransport::~UdpServerTransport() {
    ReleaseSocket();
}

int UdpServerTransport::Open(uint16_t port) {
    // Must come before port_ changes, because a shared socket is handed back under port_.
    ReleaseSocket();
    port_ = port;
    if (TheNetSetup().IsLanGame()) {
        QenAPI::SmartPtr<QenAPI::AsyncSocket> socket(new QenAPI::AsyncSocket(QenAPI::AsyncSocket::Datagram));
        if (const QenAPI::WSStatus status = socket->Bind(port, false)) {
            // ReportSocketError is not passed the status, so it is left as the thread's last
            // socket error.
            plat::WSASetLastError(status);
            ReportSocketError("bind", GetName());
            return 0;
        }
        const uint32_t on = 1;
        // Broadcast needs this option; without it the system refuses sends to the broadcast
        // address.
        plat::setsockopt(socket->GetHandle(), plat::SOL_SOCKET, plat::SO_BROADCAST, reinterpret_cast<const char*>(&on),
                         sizeof on);
        socket_ = socket;
        sharedSocket_ = false;
    } else {
        socket_ = SharedUdpSocket::Acquire(port);
        if (!socket_) return 0;
        sharedSocket_ = true;
    }
    {
        Lock lock(opLock_);
        completion_ = new DatagramCompletion(this);
    }
    closeRequested_ = false;
    // Needs socket_ and completion_ in place, since PostReceive returns without doing anything
    // when either is missing.
    PostReceive();
    SetOpen(1);
    return 1;
}

void UdpServerTransport::PostReceive() {
    QenAPI::SmartPtr<QenAPI::RecvBytesFromOp> op;
    {
        Lock lock(opLock_);
        // This ends the chain after a release: a hook that was still running arrives here, finds
        // the completion gone and posts nothing.
        if (!completion_ || !socket_) return;
        op = new QenAPI::RecvBytesFromOp(static_cast<uint16_t>(kMaxDatagramFrame), socket_);
        op->SetCompletion(completion_);
        pending_ = op;
    }
    // Started after the lock is dropped, since the completion leads back here and takes opLock_
    // again.
    op->RunAsync(QenAPI::AsyncOp::NoTimeout);
}

void UdpServerTransport::ReleaseSocket() {
    QenAPI::SmartPtr<DatagramCompletion> completion;
    QenAPI::SmartPtr<QenAPI::RecvBytesFromOp> pending;
    {
        // The pointers are moved out under the lock and used after it. Detach waits for a running
        // hook, which may itself be waiting for opLock_ in PostReceive.
        Lock lock(opLock_);
        completion = std::move(completion_);
        pending = std::move(pending_);
    }
    // First the hook goes (waiting for one that runs), then the receive is killed.
    if (completion) completion->Detach();
    if (pending) pending->Kill(true);
    if (socket_) {
        if (sharedSocket_)
            SharedUdpSocket::Release(port_);
        else
            socket_->Close();
        socket_ = nullptr;
    }
}

void UdpServerTransport::Close() {
    ReleaseSocket();
    NetTransport::Close();
}

uint16_t UdpServerTransport::LocalPort() {
    return socket_ ? socket_->GetLocalPort() : 0;
}

bool UdpServerTransport::IsReliable() const {
    return TheNetSetup().UdpReliable();
}

// This transport sends only through Broadcast, so a call here is reported as an error.
int UdpServerTransport::Send(const NetMessage&, int) {
    GameError("Cannot send from socket %s (port %d)", GetName(), port_);
    return 0;
}

void UdpServerTransport::OnOperationDone(QenAPI::SmartPtr<QenAPI::AsyncOp> op) {
    OnReceive(static_cast<QenAPI::RecvBytesFromOp&>(*op));
}

void UdpServerTransport::OnReceive(QenAPI::RecvBytesFromOp& op) {
    const QenAPI::WSStatus status = op.GetStatus();
    // Any failure other than the two named below posts no new receive, and the chain stays stopped
    // until Open starts it again.
    if (status != QenAPI::WS_Success) {
        std::printf("%s\n", QenAPI::WSStatusToString(status));
        // A reset or an oversized datagram is the sender's doing: keep listening to the others.
        if (status == plat::WSAECONNRESET || status == plat::WSAEMSGSIZE) PostReceive();
        return;
    }
    const QenAPI::SmartPtr<QenAPI::ByteBuffer> bytes = op.GetBytes();
    // A missing buffer is passed on as null with size 0, which IsUsableDatagram refuses.
    TakeDatagram(bytes ? bytes->GetData() : nullptr, bytes ? bytes->GetLength() : 0, op.GetSender());
    // Datagrams that are already waiting are taken here rather than one receive operation each;
    // no more than the queue holds, so the loop ends.
    if (QenAPI::AsyncSocket* socket = op.GetSocket().get()) {
        uint8_t block[kMaxDatagramFrame];
        for (int32_t i = 0; i < NetMessageQueue::kMaxQueued; ++i) {
            QenAPI::IPAddr from;
            uint32_t received = 0;
            if (socket->RecvFrom(block, sizeof block, &from, &received) != QenAPI::WS_Success) break;
            TakeDatagram(block, received, from);
        }
    }
    // Posted only after the waiting datagrams are taken, so there is a single reader and messages
    // enter the queue in the order they were read.
    PostReceive();
    // Set after the pushes, so a thread woken by the event finds the messages queued. The event is
    // optional.
    if (plat::Event* event = receiveEvent_.load()) event->Set();
}

void UdpServerTransport::TakeDatagram(const uint8_t* data, uint32_t size, const QenAPI::IPAddr& from) {
    // Recorded before the check, so even a malformed datagram updates the port. Only usable ones
    // are counted and queued.
    lastSenderPort_ = from.GetPort();
    if (auto message = MessageFromDatagram(data, size, from.GetSockAddr().sin_addr.s_addr, from.GetPort())) {
        CountBytes(size);
        queue_.Push(std::move(message));
    }
}

int UdpServerTransport::Poll(NetInbox& target) {
    // A requested close runs here on the polling thread. It waits for a running hook, so the hook
    // itself must not do it.
    if (closeRequested_.exchange(false)) Close();
    if (!IsOpen()) return 0;
    // The inbox may already hold messages from elsewhere. With 3 there and 2 drained, only entries
    // 3 and 4 are examined below.
    const int32_t before = target.Count();
    queue_.DrainTo(target);
    // The server learns a client's datagram port here on the game thread, not on the pump thread.
    if (sharedSocket_) {
        if (NetServerHooks* hooks = TheNetServerHooks())
            for (int32_t i = before; i < target.Count(); ++i) {
                const NetMessage* message = target.At(i);
                hooks->SetClientPort(message->sender, message->originAddress, message->originPort);
            }
    }
    // Means the transport is open, not that messages arrived.
    return 1;
}

int UdpServerTransport::Broadcast(const NetMessage& message) {
    if (!IsOpen() || !socket_) return 0;
    const uint32_t size = message.FrameSize();
    if (size > kMaxDatagramFrame) {
        GameError("Packet too large for %s (len=%d, max=%d)", GetName(), static_cast<int>(size),
                  static_cast<int>(kMaxDatagramFrame));
        return 0;
    }
    uint8_t frame[kMaxDatagramFrame];
    message.WriteFrame(frame);
    CountBytes(size);
    // Goes two ports above the server's own, so a server on 5000 broadcasts to 5002. The send
    // result is not examined: 1 means the datagram was handed to the socket.
    socket_->SendTo(frame, size, QenAPI::IPAddr(plat::INADDR_BROADCAST, static_cast<uint16_t>(port_ + 2)));
    return 1;
}

// Only secondPort matters here. An open transport already on that port keeps its socket and its
// pending receive.
void UdpServerTransport::SetSocket(plat::SOCKET, uint32_t, uint16_t, uint16_t secondPort) {
    if (!IsOpen()) {
        Open(secondPort);
    } else if (port_ != secondPort) {
        Close();
        Open(secondPort);
    }
}
