/*
 * Turns finished operations into lobby events and pushes them into the queue passed in. Some
 * functions attach the operation itself to an event with an empty payload, some send only its
 * status, and two read fields from a downcast operation. Payload bytes gather in a temporary
 * LobbyPayload, so nothing is kept between calls.
 */
#include "net/lobby/LobbyCompletions.h"

#include <string>

#include "online/core/RecvBytesOp.h"
#include "online/services/PingOp.h"

using QenAPI::AsyncOp;
using QenAPI::SmartPtr;

// Fields lie back to back without padding or tags, so a reader must take them in the same order
// and sizes.
LobbyPayload& LobbyPayload::Raw(const void* data, uint32_t length) {
    bytes_.append(static_cast<const char*>(data), length);
    return *this;
}

// The operation must go in before Push, which takes the event over. Without one, the event's
// operation stays null.
void LobbyPayload::Post(LobbyEventQueue& queue, int32_t type, SmartPtr<AsyncOp> op) {
    auto event = std::make_unique<LobbyEvent>(type, bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    event->operation = std::move(op);
    queue.Push(std::move(event));
}

namespace {

bool Killed(const SmartPtr<AsyncOp>& op) {
    return op->GetStatus() == QenAPI::WS_Killed;
}

// The event shares ownership, so the operation lives on until a receiver takes it or the event is
// freed.
void PostOperation(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue, int32_t type) {
    if (!Killed(op)) LobbyPayload().Post(queue, type, op);
}

void PostStatus(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue, int32_t type) {
    if (!Killed(op)) LobbyPayload().I32(op->GetStatus()).Post(queue, type);
}

} // namespace

void PostDirectoryRead(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostOperation(op, queue, kLobbyDirectoryRead);
}

void PostRoomDirectoryRead(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostOperation(op, queue, kLobbyRoomDirectoryRead);
}

void PostServersPinged(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostOperation(op, queue, kLobbyServersPinged);
}

void PostPatchDownloaded(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostOperation(op, queue, kLobbyPatchDownloaded);
}

void PostFirewallTested(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostStatus(op, queue, kLobbyFirewallTested);
}

void PostConnected(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostStatus(op, queue, kLobbyConnected);
}

void PostRoomInfoPublished(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostStatus(op, queue, kLobbyRoomInfoPublished);
}

void PostGameInfoPublished(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    PostStatus(op, queue, kLobbyGameInfoPublished);
}

// Ignores the operation, so even a killed one posts its event.
void PostConnectionClosed(const SmartPtr<AsyncOp>&, LobbyEventQueue& queue) {
    auto event = std::make_unique<LobbyEvent>(kLobbyConnectionClosed, nullptr, 0);
    event->alsoToTopScreen = LobbyEventQueue::TakeConnectionLossNotice();
    queue.Push(std::move(event));
}

void PostPatchProgress(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* chunk = dynamic_cast<QenAPI::RecvChunkOp*>(op.get());
    // The status is read first, so op must not be null; LobbyCompletion::Complete sees to that. An
    // operation of another class, or a chunk without its receive, posts nothing.
    if (Killed(op) || !chunk || !chunk->GetRecvOp()) return;
    const QenAPI::RecvBytesOp& receive = *chunk->GetRecvOp();
    // A receive of unknown length counts 0: it reads until the server closes.
    LobbyPayload().U32(receive.GetBytesReceived()).U32(receive.GetByteCount()).Post(queue, kLobbyPatchProgress);
}

// A failed ping is posted too, with its status. An address text of 13 characters makes a payload
// of 4 + 4 + 14 = 22 bytes.
void PostServerPinged(const SmartPtr<AsyncOp>& op, LobbyEventQueue& queue) {
    auto* ping = dynamic_cast<QenAPI::PingOp*>(op.get());
    if (Killed(op) || !ping) return;
    LobbyPayload()
        .I32(op->GetStatus())
        .U32(ping->GetRoundTripTime())
        .Text(ping->GetServerAddr().GetAddressString(false))
        .Post(queue, kLobbyServerPinged);
}
