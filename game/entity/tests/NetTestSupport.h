#pragma once
// Stand-ins for the game set-up and the server game, a message target that
// records what reaches it, and loopback helpers for the socket tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EntityTestSupport.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetTransport.h"
#include "platform/sockets.h"

class TestNetSetup : public NetSetup {
public:
    uint16_t NextMessageSequence() override { return sequence++; }
    bool IsMultiplayer() override { return multiplayer; }
    bool IsHost() override { return host; }
    bool IsLanGame() override { return lan; }
    bool UdpReliable() override { return udpReliable; }
    uint16_t GamePort() override { return gamePort; }
    void ShowCouldntConnect() override { ++couldntConnect; }
    bool IsPlayerMachine(uint32_t address) override {
        return std::find(playerMachines.begin(), playerMachines.end(), address) != playerMachines.end();
    }

    uint16_t sequence = 1;
    bool multiplayer = true;
    bool host = false;
    bool lan = true;
    bool udpReliable = false;
    uint16_t gamePort = kDefaultGamePort;
    int couldntConnect = 0;
    std::vector<uint32_t> playerMachines; // network order
};

class TestServerHooks : public NetServerHooks {
public:
    struct Forward {
        int32_t clientId;
        plat::SOCKET socket;
        uint32_t address;
        uint16_t port;
        uint16_t gamePort;
    };
    void ForwardToClient(int32_t clientId, plat::SOCKET socket, uint32_t address, uint16_t port,
                         uint16_t gamePort) override {
        forwards.push_back({clientId, socket, address, port, gamePort});
    }
    void SetClientPort(int32_t clientId, uint32_t address, uint16_t port) override {
        ports.push_back({clientId, plat::INVALID_SOCKET, address, port, 0});
    }
    std::vector<Forward> forwards;
    std::vector<Forward> ports;
};

// One message as a target received it.
struct Received {
    uint16_t sequence;
    int32_t target;
    int32_t sender;
    int32_t type;
    std::vector<uint8_t> payload;
    uint32_t address;
    uint16_t port;
};

class RecordingTarget : public MessageTarget {
public:
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override {
        received.push_back({static_cast<uint16_t>(sequence), PeerIdOf(target), PeerIdOf(sender), PeerIdOf(type),
                            std::vector<uint8_t>(data, data + length), static_cast<uint32_t>(connection),
                            static_cast<uint16_t>(port)});
    }
    std::vector<Received> received;
    NetInbox inbox{*this};
};

// The entity test fixture with the network set-up installed.
class NetTest : public EntityTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TestNetSetup setup;
    TestServerHooks hooks;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values);
std::vector<uint8_t> Filled(uint32_t size, uint8_t seed = 1);
// A message with an owned payload.
std::unique_ptr<NetMessage> MakeMessage(uint16_t sequence, int32_t target, int32_t sender, int32_t type,
                                        const std::vector<uint8_t>& payload);
// A frame's bytes as a transport puts them on the wire.
std::vector<uint8_t> Frame(uint16_t sequence, int32_t target, int32_t sender, int32_t type,
                           const std::vector<uint8_t>& payload);
// A record of a record stream.
std::vector<uint8_t> Record(int32_t type, const std::vector<uint8_t>& payload);

// A game port P whose datagram port P and stream port P + 1 are both free on loopback now.
uint16_t FreeGamePort();
uint32_t LoopbackAddress(); // 127.0.0.1 in network order
// Platform sockets on loopback for the far end of a test.
plat::SOCKET RawDatagramSocket(uint16_t* port);
void SendRawDatagram(plat::SOCKET from, uint16_t toPort, const std::vector<uint8_t>& bytes);
// A datagram received within the long wait; empty when none came.
std::vector<uint8_t> ReceiveRawDatagram(plat::SOCKET socket);
plat::SOCKET ConnectRawStream(uint16_t port);
// Writes every byte; false when the connection failed.
bool SendRawStream(plat::SOCKET socket, const std::vector<uint8_t>& bytes);
// Exactly n bytes, or what arrived before the far end closed or the long wait passed.
std::vector<uint8_t> ReceiveRawStream(plat::SOCKET socket, size_t n);
// True when the far end has closed the connection (read gives 0) within the long wait.
bool WaitForClose(plat::SOCKET socket);

// Polls the transport into the inbox until the test holds, at most the long wait;
// between polls a short select on nothing stands in for a frame.
bool PollUntil(NetTransport& transport, NetInbox& inbox, const std::function<bool()>& done);

inline constexpr uint32_t kLongWaitMs = 20000;
