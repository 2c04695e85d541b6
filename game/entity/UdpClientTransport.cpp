/*
 * Sends datagrams to one destination, from a connected socket of its own in a LAN game and from a
 * shared socket otherwise. The flag sending_ marks who owns the send chain: a send that finds it
 * idle tries the socket directly, and otherwise the message is queued and each completion sends
 * the next. The lock guards what the game thread and the pump thread both touch: destination,
 * completion and the operation in flight. Closing detaches the completion before it kills that
 * operation and empties the queue.
 */
#include "game/entity/UdpClientTransport.h"

#include <cstdio>
#include <mutex>

#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/SharedUdpSocket.h"
#include "platform/clock.h"

using Lock = std::lock_guard<plat::CriticalSection>;

UdpClientTransport::~UdpClientTransport() {
    ReleaseSocket();
}

int UdpClientTransport::Open(uint32_t address, uint16_t port) {
    // Must come before port_ changes, because ReleaseSocket hands a shared socket back under
    // port_.
    ReleaseSocket();
    FormatAddressName(name_, sizeof name_, address, port);
    port_ = port;
    address_ = address;
    // The address arrives in network order and IPAddr is built from host order.
    const QenAPI::IPAddr destination(plat::ntohl(address), port);
    if (TheNetSetup().IsLanGame()) {
        QenAPI::SmartPtr<QenAPI::AsyncSocket> socket(new QenAPI::AsyncSocket(QenAPI::AsyncSocket::Datagram));
        int tries = 0;
        while (socket->Connect(destination) != 0) {
            // The tenth failure returns without sleeping, so a dead address blocks the caller for
            // nine waits of 500 ms, 4.5 seconds, plus the time spent in Connect.
            if (++tries == kConnectTries) {
                // The address may come from another machine: a console line, not the end of the game.
                char text[64];
                std::snprintf(text, sizeof text, "Timeout connecting to %s", name_);
                TheEntityApp().ConsoleText(text);
                socket->Close();
                return 0;
            }
            plat::Sleep(kConnectRetryMs);
        }
        socket_ = socket;
        sharedSocket_ = false;
    } else {
        socket_ = SharedUdpSocket::Acquire(port);
        if (!socket_) return 0;
        sharedSocket_ = true;
    }
    {
        Lock lock(lock_);
        destination_ = destination;
        // Each opening gets a new completion, since ReleaseSocket detached the previous one.
        completion_ = new DatagramCompletion(this);
    }
    sending_ = false;
    closeRequested_ = false;
    SetOpen(1);
    return 1;
}

void UdpClientTransport::ReleaseSocket() {
    QenAPI::SmartPtr<DatagramCompletion> completion;
    QenAPI::SmartPtr<QenAPI::SendBytesToOp> inFlight;
    {
        // Both pointers are only moved out under the lock. Detach waits for a running hook, and
        // that hook may need lock_ in SendNext, so waiting with the lock held could deadlock. A
        // hook that comes later finds completion_ empty and stops.
        Lock lock(lock_);
        completion = std::move(completion_);
        inFlight = std::move(inFlight_);
    }
    if (completion) completion->Detach();
    if (inFlight) inFlight->Kill(true);
    while (outgoing_.Pop()) {
    }
    if (socket_) {
        // The shared socket is only given back, as closing it here would cut off its other users.
        if (sharedSocket_)
            SharedUdpSocket::Release(port_);
        else
            socket_->Close();
        socket_ = nullptr;
    }
}

void UdpClientTransport::Close() {
    ReleaseSocket();
    NetTransport::Close();
}

bool UdpClientTransport::IsReliable() const {
    return TheNetSetup().UdpReliable();
}

bool UdpClientTransport::CheckFrameSize(const NetMessage& message) const {
    if (message.FrameSize() <= kMaxDatagramFrame) return true;
    GameError("Packet too large for %s (len=%d, max=%d)", name_, static_cast<int>(message.FrameSize()),
              static_cast<int>(kMaxDatagramFrame));
    return false;
}

QenAPI::IPAddr UdpClientTransport::Destination() {
    Lock lock(lock_);
    return destination_;
}

int UdpClientTransport::Send(const NetMessage& message, int) {
    // RequestClose only sets a flag. The close itself happens here, on the sending thread, and the
    // exchange makes one request close once.
    if (closeRequested_.exchange(false)) Close();
    if (!IsOpen()) return 0;
    // Checked here on the game thread: the queued send runs on the pump thread.
    if (!CheckFrameSize(message)) return 0;
    // Only this thread queues, so an idle chain has an empty queue and nothing can overtake this datagram.
    if (!sending_.exchange(true)) {
        if (directSends_ && TrySendNow(message)) {
            sending_ = false;
            return 1;
        }
        // The direct send was off or did not succeed. The chain is still claimed, so the message
        // is queued and started from here rather than lost.
        outgoing_.Push(std::unique_ptr<NetMessage>(message.Clone()));
        SendNext();
        return 1;
    }
    // A send is under way, and its completion takes this message when its turn comes.
    outgoing_.Push(std::unique_ptr<NetMessage>(message.Clone()));
    return 1;
}

bool UdpClientTransport::TrySendNow(const NetMessage& message) {
    if (!socket_) return false;
    uint8_t frame[kMaxDatagramFrame];
    const uint32_t size = message.FrameSize();
    message.WriteFrame(frame);
    QenAPI::WSStatus status;
    // The shared socket is not connected to this peer, so each datagram names its destination. The
    // LAN socket was connected in Open.
    if (sharedSocket_) {
        status = socket_->SendTo(frame, size, Destination());
    } else {
        uint32_t sent = 0;
        status = socket_->Send(frame, size, &sent);
    }
    if (status != QenAPI::WS_Success) return false;
    // Counted only on success, because after a failure SendNext counts the same message.
    CountBytes(size);
    return true;
}

void UdpClientTransport::SendNext() {
    for (;;) {
        std::unique_ptr<NetMessage> message = outgoing_.Pop();
        if (message) {
            const uint32_t size = message->FrameSize();
            auto* block = static_cast<uint8_t*>(TrackedNew(size));
            message->WriteFrame(block);
            CountBytes(size);
            QenAPI::SmartPtr<QenAPI::ByteBuffer> bytes(new QenAPI::ByteBuffer(block, size, true));
            QenAPI::SmartPtr<QenAPI::SendBytesToOp> op;
            {
                Lock lock(lock_);
                // The transport was released in the meantime: the popped message is dropped and
                // the chain becomes idle.
                if (!completion_ || !socket_) {
                    sending_ = false;
                    return;
                }
                op = new QenAPI::SendBytesToOp(socket_, bytes, destination_);
                op->SetCompletion(completion_);
                // Recorded before the operation runs, so that ReleaseSocket can find and kill it.
                inFlight_ = op;
            }
            // Started outside the lock, since its completion leads back into SendNext, which takes
            // lock_.
            op->RunAsync(QenAPI::AsyncOp::NoTimeout);
            return;
        }
        sending_ = false;
        // A push between the empty pop and the flag's release must not be stranded.
        if (outgoing_.Count() == 0 || sending_.exchange(true)) return;
    }
}

// The result of the finished operation is not looked at, so a failed datagram is not sent again
// and the chain moves on.
void UdpClientTransport::OnOperationDone(QenAPI::SmartPtr<QenAPI::AsyncOp>) {
    SendNext();
}

// Bypasses queue and chain, so it can overtake messages queued by Send.
int UdpClientTransport::SendDatagram(const NetMessage& message) {
    if (!socket_ || !CheckFrameSize(message)) return 0;
    uint8_t frame[kMaxDatagramFrame];
    const uint32_t size = message.FrameSize();
    message.WriteFrame(frame);
    CountBytes(size);
    if (!sharedSocket_) {
        uint32_t sent = 0;
        return socket_->Send(frame, size, &sent) == 0 && sent == size ? 1 : 0;
    }
    return socket_->SendTo(frame, size, Destination()) == 0 ? 1 : 0;
}

void UdpClientTransport::SetRemotePort(uint16_t port) {
    port_ = port;
    Lock lock(lock_);
    destination_ = QenAPI::IPAddr(plat::ntohl(address_), port);
}

void UdpClientTransport::SetSocket(plat::SOCKET, uint32_t address, uint16_t, uint16_t secondPort) {
    if (!IsOpen()) {
        Open(address, secondPort);
    } else if (port_ != secondPort) {
        Close();
        Open(address, secondPort);
    }
}

void SendDatagramToHost(uint32_t address, const NetMessage& message, bool reportFailure) {
    auto* transport = new UdpClientTransport;
    if (transport->Open(address, TheNetSetup().GamePort())) {
        // SendDatagram rather than Send, because Close discards whatever is still queued.
        transport->SendDatagram(message);
        transport->Close();
    } else if (reportFailure) {
        TheNetSetup().ShowCouldntConnect();
    }
    transport->Release();
}
