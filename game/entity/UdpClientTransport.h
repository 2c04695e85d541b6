#pragma once
// Sends datagrams to one address through the online library: messages queue
// (at most 50, the oldest dropped) and go out one after the other, each send's
// completion starting the next on the library's pump thread.
#include <atomic>
#include <cstdint>

#include "game/entity/DatagramCompletion.h"
#include "game/entity/NetMessageQueue.h"
#include "game/entity/NetTransport.h"
#include "online/core/AsyncSocket.h"
#include "online/core/IPAddr.h"
#include "online/core/SendOps.h"

class UdpClientTransport : public NetTransport, private DatagramHook {
public:
    static constexpr int kConnectTries = 10;
    static constexpr uint32_t kConnectRetryMs = 500;

    UdpClientTransport() = default;
    ~UdpClientTransport() override;

    // address in network order. A LAN game connects a socket of its own (up
    // to 10 tries); an online game sends from the shared socket.
    int Open(uint32_t address, uint16_t port);
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    // At once, on the calling thread; 1 when the datagram went out.
    int SendDatagram(const NetMessage& message);
    int Poll(NetInbox&) override { return 0; }
    int Broadcast(const NetMessage&) override { return 0; }
    const char* GetName() const override { return name_; }
    void SetRemotePort(uint16_t port) override;
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    bool IsReliable() const override;
    uint32_t GetUpdateInterval() const override { return kDatagramUpdateInterval; }

    void RequestClose() { closeRequested_ = true; }
    // On by default: an idle chain lets a datagram go out at once. Off, every datagram takes the chain.
    void SetDirectSends(bool on) { directSends_ = on; }
    uint16_t Port() const { return port_; }
    int32_t QueuedCount() { return outgoing_.Count(); }
    // The library socket while open (for measurements that drive it directly).
    QenAPI::AsyncSocket* Socket() const { return socket_.get(); }

private:
    void OnOperationDone(QenAPI::SmartPtr<QenAPI::AsyncOp> op) override;
    // The oldest queued message goes out; the chain stops when the queue is empty.
    void SendNext();
    // While the chain is idle a datagram goes out at once on the calling thread; false when the
    // socket would block, and the chain takes it.
    bool TrySendNow(const NetMessage& message);
    // Fatal for a frame above the datagram size (our own fault); false then.
    bool CheckFrameSize(const NetMessage& message) const;
    QenAPI::IPAddr Destination();
    void ReleaseSocket();

    char name_[32] = {};
    uint16_t port_ = 0;
    uint32_t address_ = 0;
    NetMessageQueue outgoing_;
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> sending_{false};
    bool sharedSocket_ = false;
    bool directSends_ = true;
    plat::CriticalSection lock_; // destination, completion and the send in flight
    QenAPI::IPAddr destination_;
    QenAPI::SmartPtr<QenAPI::AsyncSocket> socket_;
    QenAPI::SmartPtr<DatagramCompletion> completion_;
    QenAPI::SmartPtr<QenAPI::SendBytesToOp> inFlight_;
};

// One datagram to a host's game port through a temporary transport; when that
// cannot be opened and a report is asked for, the "CouldntConnect" prompt.
void SendDatagramToHost(uint32_t address, const NetMessage& message, bool reportFailure);
