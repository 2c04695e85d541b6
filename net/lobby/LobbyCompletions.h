#pragma once
// The completion functions, one per lobby event: each turns its finished
// operation into the event's payload on the library's thread and posts it.
// A killed operation (its owner stopped it) posts nothing; any other status,
// a failure too, is posted and left to the receiver. Integers are in the
// machine's order, texts are code page 1252 with their NUL.
#include "net/lobby/LobbyCompletion.h"

// 62, 65, 84, 85: the event carries the operation (the consuming receiver takes it).
void PostDirectoryRead(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostRoomDirectoryRead(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostServersPinged(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostPatchDownloaded(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 64, 67, 81, 82: the status.
void PostFirewallTested(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostConnected(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostRoomInfoPublished(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostGameInfoPublished(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 79, whatever the status; the first loss after a queue was made also reaches the top-most screen.
void PostConnectionClosed(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 86: u32 bytes so far, u32 bytes expected (0 unknown).
void PostPatchProgress(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 87: status, u32 round trip, the server as "%s:%d".
void PostServerPinged(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);

// The routing operations.
// 68: status, u16 client id.
void PostRegistered(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 69, 70: the operation.
void PostJoined(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostMemberList(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 71: u16 id, 65-byte name, u32 server address (host order), u32 member bit 0, u32 member bit 1.
void PostClientJoined(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 73: u16 client id; a flags change only when it sets bit 3.
void PostClientLeft(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostClientFlagsChanged(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 74, 76: the object's data; 75: its name without a "GAME_" prefix.
void PostObjectCreated(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostObjectDeleted(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostObjectModified(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 74 per object of the reply when it succeeded, then 83 with the status.
void PostSubscription(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 77: u16 sender, the data; 78: u16 sender, u8 private, the text.
void PostPeerData(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
void PostPeerChat(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);
// 80: status; on 0 also u16 group id and the server as "%s:%d".
void PostGroupCreated(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);

namespace QenAPI {
class RoutingConnection;
}
// The function that makes the event of a routing op type, or null for types without one.
LobbyCompletionFunction LobbyCompletionForType(uint32_t opType);
// The notifications the lobby listens to, as per-type completions into the queue: client flags
// changed, joined and left the group, the three data-object notices, chat and relayed data.
void InstallLobbyNotifications(QenAPI::RoutingConnection& connection, const QenAPI::SmartPtr<LobbyEventQueue>& queue);

// Relayed data waiting beyond the queue's cap closes the room's connection and drops its handlers
// (set them again before reconnecting); its loss event follows the data that was kept.
void CloseOnRelayOverflow(const QenAPI::SmartPtr<LobbyEventQueue>& queue,
                          const QenAPI::SmartPtr<QenAPI::RoutingConnection>& connection);

// Builds an event payload field by field.
class LobbyPayload {
public:
    LobbyPayload& U8(uint8_t v) { return Raw(&v, 1); }
    LobbyPayload& U16(uint16_t v) { return Raw(&v, 2); }
    LobbyPayload& U32(uint32_t v) { return Raw(&v, 4); }
    LobbyPayload& I32(int32_t v) { return Raw(&v, 4); }
    // The text and its NUL.
    LobbyPayload& Text(const std::string& text) { return Raw(text.c_str(), static_cast<uint32_t>(text.size() + 1)); }
    LobbyPayload& Raw(const void* data, uint32_t length);
    // Posts the event; with the operation when given.
    void Post(LobbyEventQueue& queue, int32_t type, QenAPI::SmartPtr<QenAPI::AsyncOp> op = nullptr);

private:
    std::string bytes_;
};
