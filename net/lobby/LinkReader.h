#pragma once
// Reads the framed messages that arrive on another link's stream connection,
// one a poll, stamped with the peer's address. The socket stays the link's:
// the reader never closes it, so the link never closes a number that may
// already name another socket.
#include <cstdint>

#include "game/entity/NetTransport.h"
#include "game/entity/StreamFrameReader.h"

class LinkReader final : public NetTransport {
public:
    // The link's socket and its peer's address (network order) and port.
    LinkReader(plat::SOCKET socket, uint32_t address, uint16_t port);
    ~LinkReader() override;

    // 0 once the connection has closed or failed, else 1.
    int Poll(NetInbox& target) override;
    int Send(const NetMessage&, int) override { return 0; }
    int Broadcast(const NetMessage&) override { return 0; }
    void Close() override;
    plat::SOCKET GetSocket() const override { return socket_; }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 0; }

private:
    plat::SOCKET socket_;
    uint32_t address_;
    uint16_t port_;
    StreamFrameReader reader_;
};
