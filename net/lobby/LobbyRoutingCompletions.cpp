/*
 * Turns finished routing operations into lobby events. A completion calls the Post function for
 * its operation's type, which checks the class, packs the fields in a fixed order and posts them
 * to the queue; the receiver has to read them in that same order. Replies to requests are passed
 * on even when they failed, whereas notifications are dropped unless they decoded.
 * LobbyCompletionForType ties types to functions, and InstallLobbyNotifications uses it to hook
 * the notifications of a connection.
 */
#include <string>

#include "net/lobby/LobbyCompletions.h"
#include "online/core/StringConvert.h"
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingNotifications.h"

using QenAPI::AsyncOp;
using QenAPI::SmartPtr;

namespace {

// The op as its class, or null when it was killed or is of another class.
template <class T> T* Finished(const SmartPtr<AsyncOp>& op) {
    if (!op || op->GetStatus() == QenAPI::WS_Killed) return nullptr;
    return dynamic_cast<T*>(op.get());
}

// A notification that did not decode carries no fields to pass on.
template <class T> T* Decoded(const SmartPtr<AsyncOp>& op) {
    T* n = Finished<T>(op);
    // Used for notifications only. Replies go through Finished instead, since their failure is
    // news the lobby needs.
    return n && n->GetStatus() == QenAPI::WS_Success ? n : nullptr;
}

// An operation without a connection gives a default address, so the payload keeps its layout.
QenAPI::IPAddr ServerOf(const QenAPI::RoutingOp& op) {
    const SmartPtr<QenAPI::RoutingConnection>& connection = op.GetConnection();
    return connection ? connection->GetDestAddr() : QenAPI::IPAddr();
}

// The event is posted even when there is no data; the receiver then gets an empty payload.
void PostData(LobbyEventQueue& queue, int32_t type, const SmartPtr<QenAPI::ByteBuffer>& data) {
    LobbyPayload payload;
    if (data) payload.Raw(data->GetData(), data->GetLength());
    payload.Post(queue, type);
}

} // namespace

// Posted on failure too. The status comes first, and the receiver should check it before using the
// client id.
void PostRegistered(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (auto* r = Finished<QenAPI::RoutingRegisterClientOp>(op))
        LobbyPayload().I32(op->GetStatus()).U16(r->ClientId).Post(queue, kLobbyRegistered);
}

// The payload is empty and the operation itself travels with the event, so the receiver reads the
// status and results from it. PostMemberList works the same way.
void PostJoined(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (Finished<QenAPI::RoutingJoinGroupOp>(op)) LobbyPayload().Post(queue, kLobbyJoined, op);
}

void PostMemberList(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (Finished<QenAPI::RoutingGetMembersOfGroupOp>(op)) LobbyPayload().Post(queue, kLobbyMemberList, op);
}

// The payload is the id, a name field of fixed width, the server's address and two flag words,
// each 0 or 1. MemberFlags 0x2 gives 0 then 1; 0x3 gives 1 and 1.
void PostClientJoined(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* n = Decoded<QenAPI::RoutingClientJoinedGroupOp>(op);
    if (!n) return;
    // Zero-filled, and the copy stops one byte short of the field, so a longer name is cut but
    // still ends in a zero. The whole field is sent, which keeps the words after it at the same
    // offset for every name.
    char name[kLobbyClientNameField] = {};
    const std::string text = QenAPI::WStringToString(n->ClientName);
    text.copy(name, kLobbyClientNameField - 1);
    LobbyPayload()
        .U16(n->ClientId)
        .Raw(name, sizeof name)
        .U32(ServerOf(*n).GetAddress())
        .U32(n->MemberFlags & 0x1 ? 1 : 0)
        .U32(n->MemberFlags & 0x2 ? 1 : 0)
        .Post(queue, kLobbyClientJoined);
}

void PostClientLeft(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (auto* n = Decoded<QenAPI::RoutingClientLeftGroupOp>(op))
        LobbyPayload().U16(n->ClientId).Post(queue, kLobbyClientLeft);
}

void PostClientFlagsChanged(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    // Bit 3 marks a client gone into a game: to the lobby it has left.
    auto* n = Decoded<QenAPI::RoutingClientFlagsChangedOp>(op);
    // Flags 0x9 post the event, 0x1 does not. The same id may be reported again by PostClientLeft,
    // so the receiver has to bear a second one.
    if (n && (n->ClientFlags & 0x8)) LobbyPayload().U16(n->ClientId).Post(queue, kLobbyClientLeft);
}

void PostObjectCreated(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (auto* n = Decoded<QenAPI::RoutingDataObjectCreatedOp>(op)) PostData(queue, kLobbyObjectCreated, n->Data);
}

void PostObjectDeleted(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* n = Decoded<QenAPI::RoutingDataObjectDeletedOp>(op);
    if (!n) return;
    std::string name = QenAPI::WStringToString(n->Name);
    // A game listing's name is "GAME_" and the game's name.
    if (name.size() > 5) name.erase(0, 5);
    LobbyPayload().Text(name).Post(queue, kLobbyObjectDeleted);
}

void PostObjectModified(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (auto* n = Decoded<QenAPI::RoutingDataObjectModifiedOp>(op)) PostData(queue, kLobbyObjectModified, n->Data);
}

// Objects that already exist are posted as if just created, so the receiver needs one path for old
// and new listings. The status follows last and marks the end of the list; after a failure it is
// the only event. Null entries are skipped.
void PostSubscription(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* r = Finished<QenAPI::RoutingReadDataObjectOp>(op);
    if (!r) return;
    if (r->GetStatus() == QenAPI::WS_Success)
        for (const auto& object : r->Objects)
            if (object) PostData(queue, kLobbyObjectCreated, object->Data);
    LobbyPayload().I32(r->GetStatus()).Post(queue, kLobbySubscribed);
}

// The sender's id comes first and the raw bytes fill the rest of the payload, with no length
// written between them.
void PostPeerData(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* n = Decoded<QenAPI::RoutingPeerDataOp>(op);
    if (!n) return;
    LobbyPayload payload;
    payload.U16(n->SenderId);
    if (n->Data) payload.Raw(n->Data->GetData(), n->Data->GetLength());
    payload.Post(queue, kLobbyPeerData);
}

void PostPeerChat(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    if (auto* n = Decoded<QenAPI::RoutingPeerChatOp>(op))
        LobbyPayload()
            .U16(n->SenderId)
            .U8(n->ChatFlags & 0x4 ? 1 : 0)
            .Text(QenAPI::WStringToString(n->Text))
            .Post(queue, kLobbyChat);
}

// The group id and server address follow only on success. After a failure the payload ends with
// the status, so the receiver must check that before reading on.
void PostGroupCreated(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* r = Finished<QenAPI::RoutingCreateGroupOp>(op);
    if (!r) return;
    LobbyPayload payload;
    payload.I32(r->GetStatus());
    if (r->GetStatus() == QenAPI::WS_Success) payload.U16(r->GroupId).Text(ServerOf(*r).GetAddressString(false));
    payload.Post(queue, kLobbyGroupCreated);
}

// Covers replies and notifications alike. A type without a case gives null, which the caller must
// expect.
LobbyCompletionFunction LobbyCompletionForType(uint32_t opType) {
    switch (opType) {
    case QenAPI::RoutingClientFlagsChangedOp::kType:
        return PostClientFlagsChanged;
    case QenAPI::RoutingClientJoinedGroupOp::kType:
        return PostClientJoined;
    case QenAPI::RoutingClientLeftGroupOp::kType:
        return PostClientLeft;
    case QenAPI::RoutingDataObjectCreatedOp::kType:
        return PostObjectCreated;
    case QenAPI::RoutingDataObjectDeletedOp::kType:
        return PostObjectDeleted;
    case QenAPI::RoutingDataObjectModifiedOp::kType:
        return PostObjectModified;
    case QenAPI::RoutingPeerChatOp::kType:
        return PostPeerChat;
    case QenAPI::RoutingPeerDataOp::kType:
        return PostPeerData;
    case QenAPI::RoutingRegisterClientOp::kType:
        return PostRegistered;
    case QenAPI::RoutingJoinGroupOp::kType:
        return PostJoined;
    case QenAPI::RoutingGetMembersOfGroupOp::kType:
        return PostMemberList;
    case QenAPI::RoutingCreateGroupOp::kType:
        return PostGroupCreated;
    case QenAPI::RoutingCreateDataObjectOp::kType:
        return PostGameInfoPublished;
    case QenAPI::RoutingReadDataObjectOp::kType:
        return PostSubscription;
    case QenAPI::RoutingDetectFirewallOp::kType:
        return PostFirewallTested;
    default:
        return nullptr;
    }
}

void InstallLobbyNotifications(QenAPI::RoutingConnection& connection, const SmartPtr<LobbyEventQueue>& queue) {
    // Each type listed here needs a case in LobbyCompletionForType, as its result is used
    // unchecked. Replies are not hooked here.
    for (uint32_t type : {QenAPI::RoutingClientFlagsChangedOp::kType, QenAPI::RoutingClientJoinedGroupOp::kType,
                          QenAPI::RoutingClientLeftGroupOp::kType, QenAPI::RoutingDataObjectCreatedOp::kType,
                          QenAPI::RoutingDataObjectDeletedOp::kType, QenAPI::RoutingDataObjectModifiedOp::kType,
                          QenAPI::RoutingPeerChatOp::kType, QenAPI::RoutingPeerDataOp::kType})
        connection.SetTypeCompletion(type, MakeLobbyCompletion(LobbyCompletionForType(type), queue));
}

void CloseOnRelayOverflow(const SmartPtr<LobbyEventQueue>& queue,
                          const SmartPtr<QenAPI::RoutingConnection>& connection) {
    // The connection goes with its handlers, so its own close posts nothing, and the
    // loss is posted here. The queue lets go of the connection when its module goes.
    queue->SetRelayOverflow([connection, target = queue.get()] {
        connection->CloseAndRelease();
        PostConnectionClosed(nullptr, *target);
    });
}
