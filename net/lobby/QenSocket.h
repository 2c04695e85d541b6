#pragma once
// The game's link over an online game room: every message goes through the
// room's routing server, to one member or to the whole group, and what the
// room received comes back as ordinary messages. A joining machine holds one
// towards the host's routing id and one with id 0 (the group); the host one
// per joined player. All sockets of a machine share its game room, so the one
// polled first takes everything the room holds.
#include <cstdint>

#include "game/data/Str.h"
#include "game/entity/NetTransport.h"

namespace lobby {

class LobbyClient;
class QenGameRoom;

// "-qenunreliable" on the application's command line, or the switch set here: sockets made
// afterwards report themselves unreliable.
void SetQenUnreliable(bool unreliable);
bool QenUnreliable();

class QenSocket : public NetTransport {
public:
    static constexpr uint32_t kMaxSize = 32000;
    static constexpr uint32_t kStreamThreshold = 9999999;
    static constexpr uint32_t kUpdateInterval = 150;

    // Closed and unnamed; holds one reference on each of the two.
    QenSocket(QenGameRoom* room, LobbyClient* client);
    ~QenSocket() override;

    // Names the socket after the id its sends go to, and opens it; 1.
    int Open(uint16_t clientId);
    int MarkOpen(int clientId) override { return Open(static_cast<uint16_t>(clientId)); }
    // Lets go of the room and the lobby client; later sends and polls give 0.
    void Close() override;
    int Send(const NetMessage& message, int mode) override;
    int Poll(NetInbox& target) override;
    // To the whole game group.
    int Broadcast(const NetMessage& message) override;
    const char* GetName() const override { return name_.Text(); }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxSize; }
    uint32_t MaxDatagramSize() const override { return kMaxSize; }
    bool IsReliable() const override { return reliable_; }
    uint32_t GetUpdateInterval() const override { return kUpdateInterval; }

    uint16_t SendToId() const { return sendToId_; }
    QenGameRoom* Room() const { return room_; }

private:
    Str name_;
    QenGameRoom* room_ = nullptr;
    LobbyClient* client_ = nullptr;
    uint16_t sendToId_ = 0;
    bool reliable_ = true;
};

} // namespace lobby
