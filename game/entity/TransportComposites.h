#pragma once
// The two composites that pair a datagram transport with a stream transport
// on one game port: ServerTransport receives on both (datagrams on the port,
// streams on port + 1), ClientTransport sends on either by the send mode.
// Each owns its children from construction to destruction.
#include "game/entity/NetTransport.h"
#include "game/entity/TcpClientTransport.h"
#include "game/entity/TcpListenTransport.h"
#include "game/entity/UdpClientTransport.h"
#include "game/entity/UdpServerTransport.h"

class ServerTransport : public NetTransport {
public:
    ServerTransport();

    // The datagram child on the port, then (only when that opened) the stream child.
    int Open(uint16_t port);
    void Close() override;
    int Send(const NetMessage&, int) override { return 0; }
    // Both children; non-zero when either is alive.
    int Poll(NetInbox& target) override;
    int Broadcast(const NetMessage& message) override { return datagram_->Broadcast(message); }
    const char* GetName() const override { return datagram_->GetName(); }
    plat::SOCKET GetSocket() const override { return stream_ ? stream_->GetSocket() : plat::INVALID_SOCKET; }
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    uint32_t GetBytesPerSecond() const override;
    void SetOpen(int open) override;
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return datagram_->GetUpdateInterval(); }

    UdpServerTransport& Datagram() const { return *datagram_; }
    TcpListenTransport& Stream() const { return *stream_; }

private:
    TransportRef<UdpServerTransport> datagram_;
    TransportRef<TcpListenTransport> stream_;
};

class ClientTransport : public NetTransport {
public:
    ClientTransport();

    // address in network order. The datagram child, then (only when that opened) the stream child.
    int Open(uint32_t address, uint16_t port, uint32_t timeoutSeconds);
    // Open in two steps, as TcpClientTransport's: 0 when the datagram child or the stream's socket could not
    // be made; then 1 open, 0 under way, -1 failed.
    int BeginOpen(uint32_t address, uint16_t port);
    int FinishOpen(uint32_t waitMs) { return stream_->FinishOpen(waitMs); }
    void Close() override;
    // Mode 1 on the stream, any other mode as a datagram.
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox&) override { return 0; }
    int Broadcast(const NetMessage& message) override { return datagram_->Broadcast(message); }
    const char* GetName() const override { return datagram_->GetName(); }
    // The connected stream socket, which a ServerTransport can read from as well.
    plat::SOCKET GetSocket() const override { return stream_ ? stream_->GetSocket() : plat::INVALID_SOCKET; }
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    void SetRemotePort(uint16_t port) override { datagram_->SetRemotePort(port); }
    uint32_t GetBytesPerSecond() const override;
    void SetOpen(int open) override;
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return datagram_->GetUpdateInterval(); }

    UdpClientTransport& Datagram() const { return *datagram_; }
    TcpClientTransport& Stream() const { return *stream_; }

private:
    TransportRef<UdpClientTransport> datagram_;
    TransportRef<TcpClientTransport> stream_;
};
