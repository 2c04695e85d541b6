#pragma once
// Sends framed messages over one stream connection to the far end's game
// port + 1. Sends only: reading is the listener's business.
#include <cstdint>
#include <vector>

#include "game/entity/NetMessage.h"
#include "game/entity/NetTransport.h"

class TcpClientTransport : public NetTransport {
public:
    // How long a send waits for room on a connection whose far end does not read.
    static constexpr uint32_t kSendWaitMs = 10000;

    TcpClientTransport();
    ~TcpClientTransport() override;

    // address in network order; connects to port + 1 within the time-out. 0 (no
    // message) when no connection is made in time.
    int Open(uint32_t address, uint16_t port, uint32_t timeoutSeconds);
    // The same in two steps, so that the game goes on while the far end answers: the connection is started
    // (0 when no socket could be made), then looked at, waiting at most waitMs: 1 open, 0 still under way,
    // -1 refused or failed.
    int BeginOpen(uint32_t address, uint16_t port);
    int FinishOpen(uint32_t waitMs);
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox& target) override;
    int Broadcast(const NetMessage&) override { return 0; }
    const char* GetName() const override { return name_; }
    plat::SOCKET GetSocket() const override { return socket_; }
    // Takes a connected socket to send on.
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 0; }

    uint16_t Port() const { return port_; }

private:
    bool SendAll(const uint8_t* data, uint32_t length);

    plat::SOCKET socket_ = plat::INVALID_SOCKET;
    char name_[32] = {};
    uint32_t address_ = 0;
    uint16_t port_ = 0;
    std::vector<uint8_t> frame_;
};

// Shuts both directions and closes; the handle becomes INVALID_SOCKET.
void CloseStreamSocket(plat::SOCKET& socket);
// Both non-zero on success.
bool SetStreamBlocking(plat::SOCKET socket, bool blocking);
// Waits up to ms for the socket to become writable (or readable); false on time-out or failure.
bool WaitStreamWritable(plat::SOCKET socket, uint32_t ms);
