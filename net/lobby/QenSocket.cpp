/*
 * Carries a game's messages over an online game room: sends go out through the room, and a poll
 * pumps it and moves what it received into the caller's inbox. OpenRelayLink makes the socket for
 * one member, and the socket keeps references on the room and the lobby client until Close.
 */
#include "net/lobby/QenSocket.h"

#include <cstdio>

#include "engine/SortedIndex.h"
#include "game/app/GameApp.h"

#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenRoom.h"

namespace lobby {

namespace {
bool unreliableSwitch = false;
}

void SetQenUnreliable(bool unreliable) {
    unreliableSwitch = unreliable;
}

// The switch wins without a look at the command line; with no application or no words the answer
// is false.
bool QenUnreliable() {
    if (unreliableSwitch) return true;
    const GameApp* app = TheGameApp();
    if (!app || !app->words) return false;
    for (int32_t i = 0; i < app->wordCount; ++i)
        if (app->words[i] && CompareNoCase(app->words[i], "-qenunreliable") == 0) return true;
    return false;
}

QenSocket::QenSocket(QenGameRoom* room, LobbyClient* client)
    : room_(room), client_(client), reliable_(!QenUnreliable()) {
    if (room_) room_->AddRef();
    if (client_) client_->AddRef();
}

QenSocket::~QenSocket() {
    Close();
}

int QenSocket::Open(uint16_t clientId) {
    char name[64];
    std::snprintf(name, sizeof name, "QenSocket -- send-to client id==%d", static_cast<int>(clientId));
    name_ = Str(name);
    sendToId_ = clientId;
    SetOpen(1);
    return 1;
}

// Both pointers are cleared, so the destructor's call after an explicit Close releases nothing
// twice.
void QenSocket::Close() {
    // The lobby client may hold the last reference to the room: the room goes first.
    if (room_) room_->Release();
    room_ = nullptr;
    if (client_) client_->Release();
    client_ = nullptr;
}

int QenSocket::Send(const NetMessage& message, int mode) {
    if (!room_) return 0;
    return room_->SendGameMessage(sendToId_, message, mode);
}

int QenSocket::Broadcast(const NetMessage& message) {
    if (!room_) return 0;
    return room_->SendGameMessage(0, message, 0);
}

int QenSocket::Poll(NetInbox& target) {
    if (!room_) return 0;
    room_->Pump();
    room_->MoveReceivedTo(target);
    return 1;
}

// The upper limit matters because Open takes 16 bits: 0x10000 would be cut to 0.
NetTransport* QenGameRoom::OpenRelayLink(uint32_t routingId) {
    // Id 0 would make the link a broadcast to the whole group.
    if (routingId == 0 || routingId > 0xFFFF || !IsConnected()) return nullptr;
    auto* socket = new QenSocket(this, dynamic_cast<LobbyClient*>(&Parent()));
    socket->Open(static_cast<uint16_t>(routingId));
    return socket;
}

} // namespace lobby
