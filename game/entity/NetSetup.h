#pragma once
// What the network layer asks of the game application and the server game,
// which implement these and install themselves. With nothing installed the
// layer runs as a single-player LAN machine with its own sequence counter.
#include <cstdint>

#include "platform/sockets.h"

inline constexpr uint16_t kDefaultGamePort = 16638;

// The game application and its set-up record.
class NetSetup {
public:
    virtual ~NetSetup() = default;
    // The program-wide message sequence: the current value, then the counter moves on (65535 wraps to 0).
    virtual uint16_t NextMessageSequence() = 0;
    virtual bool IsMultiplayer() = 0;
    virtual bool IsHost() = 0;
    virtual bool IsLanGame() = 0;
    // The -udpreliable switch.
    virtual bool UdpReliable() = 0;
    // The netPort preference: datagrams on it, streams on it + 1.
    virtual uint16_t GamePort() = 0;
    // The one-button prompt with the text of "CouldntConnect" and notify code 6000.
    virtual void ShowCouldntConnect() = 0;
    // A player of this session plays on the machine of that address (network order).
    virtual bool IsPlayerMachine(uint32_t) { return false; }
};

// The server game's part in the socket transports.
class NetServerHooks {
public:
    virtual ~NetServerHooks() = default;
    // A pending stream connection said (message 47) that it belongs to that client.
    // The server checks the claim before it uses the connection.
    virtual void ForwardToClient(int32_t clientId, plat::SOCKET socket, uint32_t address, uint16_t port,
                                 uint16_t gamePort) = 0;
    // An online game's datagram claimed to come from that client, from this address (network order) and port.
    virtual void SetClientPort(int32_t clientId, uint32_t address, uint16_t port) = 0;
};

// Null uninstalls.
void SetNetSetup(NetSetup* setup);
void SetNetServerHooks(NetServerHooks* hooks);
// Never null.
NetSetup& TheNetSetup();
NetServerHooks* TheNetServerHooks();
