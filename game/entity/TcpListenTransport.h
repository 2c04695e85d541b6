#pragma once
// Takes stream connections on the game port + 1 and reads framed messages
// from them: at most one new connection and one message per connection per
// poll. On a machine that hosts an online game a new connection waits in the
// pending list until it says which client it belongs to (message 47) or
// probes (38). In online client mode it reads the one adopted connection instead.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/entity/NetMessage.h"
#include "game/entity/NetTransport.h"
#include "game/entity/StreamFrameReader.h"

struct StreamConnection {
    uint32_t address = 0; // network order, as accept gave it
    uint16_t port = 0;    // host order
    plat::SOCKET socket = plat::INVALID_SOCKET;
    StreamFrameReader reader;
    uint32_t acceptedAt = 0; // timeGetTime of the accept
    uint32_t heardAt = 0;    // timeGetTime of its latest whole message
    bool heard = false;      // a whole message has arrived
    bool clientLink = false; // said (47) which client's direct link it is
};

class TcpListenTransport : public NetTransport {
public:
    static constexpr int kBacklog = 10;
    // Connections kept at once; more are closed as they come (12 clients and their probes fit easily).
    static constexpr size_t kMaxConnections = 64;
    // One machine needs its link and now and then a probe or a second try: the rest of the places stay for
    // the others, whatever one machine opens.
    static constexpr size_t kMaxConnectionsPerMachine = 4;
    // A connection that has not said whose it is (47) or probed within this
    // time is closed, so idle connections cannot hold every slot.
    static constexpr uint32_t kJoinTimeLimitMs = 30000;
    // A connection taken at once (a LAN host's) that has sent nothing at all in this time is closed too.
    static constexpr uint32_t kFirstMessageLimitMs = 90000;
    // One that spoke and then fell silent for this long is closed as well, unless a player's machine holds it:
    // a player's stream may rest for a whole game, but a few connections that each said one thing must not
    // keep later joiners out for ever.
    static constexpr uint32_t kIdleLimitMs = 90000;

    TcpListenTransport();
    ~TcpListenTransport() override;

    // Listens on port + 1.
    int Open(uint16_t port);
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox& target) override;
    int Broadcast(const NetMessage&) override { return 0; }
    const char* GetName() const override { return name_; }
    plat::SOCKET GetSocket() const override { return socket_; }
    // Adopts a connected socket to read from (online client mode).
    void SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) override;
    // Reads a connected socket that another transport owns and closes (the
    // online direct link's), so the number is never closed twice: the second
    // close could end a socket that another thread has since been given.
    void BorrowSocket(plat::SOCKET socket, uint32_t address, uint16_t port);
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 0; }

    uint16_t Port() const { return port_; }
    size_t IdentifiedCount() const { return identified_.size(); }
    size_t PendingCount() const { return pending_.size(); }

private:
    using Result = StreamFrameReader::Result;
    // One message of a connection, its origin stamped.
    Result ReadOne(StreamConnection& connection, std::unique_ptr<NetMessage>& message);
    int PollAdopted(NetInbox& target);
    // 0 after a fatal accept error, else 1.
    int AcceptOne(bool host, bool online);
    void PollPending(NetInbox& target);
    // 0 when this transport closed itself.
    int PollIdentified(NetInbox& target, bool host);
    void AnswerProbe(StreamConnection& connection, const NetMessage& probe);
    static bool HasWaitedTooLong(const StreamConnection& connection, uint32_t limit);
    // The connection spoke, has said nothing since for too long, and is no player's.
    static bool IsIdleTooLong(const StreamConnection& connection);

    plat::SOCKET socket_ = plat::INVALID_SOCKET;
    char name_[32] = {};
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<StreamConnection>> identified_;
    std::vector<std::unique_ptr<StreamConnection>> pending_;
    uint32_t address_ = 0; // the adopted socket's peer
    StreamFrameReader adoptedReader_;
    bool borrowed_ = false; // socket_ is another transport's
};

// A message made by this machine about its own links (54, 56): unsequenced, from and to the server.
std::unique_ptr<NetMessage> MakeLocalLinkMessage(int32_t type, const void* data, uint32_t length);
