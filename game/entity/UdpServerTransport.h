#pragma once
// Receives datagrams on the game port through the online library: one
// asynchronous receive at a time, renewed after every datagram, whose
// completion (on the library's pump thread) checks the frame and queues the
// message; Poll drains the queue on the game thread. Sends only broadcasts.
#include <atomic>
#include <cstdint>
#include <memory>

#include "game/entity/DatagramCompletion.h"
#include "game/entity/NetMessageQueue.h"
#include "game/entity/NetTransport.h"
#include "online/core/AsyncSocket.h"
#include "online/core/RecvBytesFromOp.h"

class UdpServerTransport : public NetTransport, private DatagramHook {
public:
    UdpServerTransport() = default;
    ~UdpServerTransport() override;

    // A socket of its own bound to the port in a LAN game, the shared one in an online game.
    int Open(uint16_t port);
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox& target) override;
    // To 255.255.255.255 on the port + 2.
    int Broadcast(const NetMessage& message) override;
    // Re-opens on the second port unless already open on it.
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    bool IsReliable() const override;
    uint32_t GetUpdateInterval() const override { return kDatagramUpdateInterval; }

    // Honoured at the next poll; any thread.
    void RequestClose() { closeRequested_ = true; }
    uint16_t Port() const { return port_; }
    uint16_t LastSenderPort() const { return lastSenderPort_; }
    // The library socket while open (for measurements that drive it directly).
    QenAPI::AsyncSocket* Socket() const { return socket_.get(); }
    // The bound local port (what port 0 took).
    uint16_t LocalPort();
    // Set once each received datagram has been taken or dropped, for a caller that waits instead of polling.
    void SetReceiveEvent(plat::Event* event) { receiveEvent_ = event; }

private:
    void OnOperationDone(QenAPI::SmartPtr<QenAPI::AsyncOp> op) override;
    void OnReceive(QenAPI::RecvBytesFromOp& op);
    void TakeDatagram(const uint8_t* data, uint32_t size, const QenAPI::IPAddr& from);
    void PostReceive();
    void ReleaseSocket();

    QenAPI::SmartPtr<QenAPI::AsyncSocket> socket_;
    bool sharedSocket_ = false;
    uint16_t port_ = 0;
    NetMessageQueue queue_;
    std::atomic<bool> closeRequested_{false};
    std::atomic<uint16_t> lastSenderPort_{0};
    // The receive in flight and its completion; the pump thread renews the receive.
    plat::CriticalSection opLock_;
    QenAPI::SmartPtr<DatagramCompletion> completion_;
    QenAPI::SmartPtr<QenAPI::RecvBytesFromOp> pending_;
    std::atomic<plat::Event*> receiveEvent_{nullptr};
};

// A received datagram's frame is usable: a header, a type the peers know of,
// and no more payload declared than arrived.
bool IsUsableDatagram(const uint8_t* data, uint32_t size);
// The message of a usable datagram, stamped with its sender (address in network order); null otherwise.
std::unique_ptr<NetMessage> MessageFromDatagram(const uint8_t* data, uint32_t size, uint32_t address, uint16_t port);
