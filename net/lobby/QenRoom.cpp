/*
 * Drives a connection to a routing server through a chain in which each event starts the next
 * step: connected leads to registering, registered to joining a group, joined to asking for
 * members, and the member list ends the chain by saving the room and renewing the gate.
 * HandleEvent picks the step; the chat and game rooms differ mainly in how they find the group to
 * join. The handlers also keep the member list and queue game messages until a transport takes
 * them. The lookup name and password must be in place before the registration's answer arrives,
 * because the join reads them.
 */
#include "net/lobby/QenRoom.h"

#include <cstring>
#include <string>

#include "engine/SortedIndex.h"
#include "game/data/ChatWindow.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetInbox.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/RoomParent.h"
#include "net/lobby/SessionServices.h"
#include "online/core/ByteBuffer.h"
#include "online/core/StringConvert.h"
#include "online/core/WSStatus.h"
#include "online/services/AuthContext.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace lobby {

namespace {

constexpr uint32_t kAuthSessionType = 2;
constexpr uint32_t kRegisterWantsClients = 4;
constexpr uint32_t kRegisterGameSession = 4;
// MarkInGame sets this bit together with kInGameValue and ReturnFromGame clears both, but
// OnMemberList tests this bit alone to leave out members who are in a game.
constexpr uint32_t kInGameFlag = 0x8;
constexpr uint32_t kInGameValue = 0x20000;
constexpr int32_t kGameServerId = 10;
// Game messages nobody collects (the chat room's) stop piling up here.
constexpr size_t kMaxReceived = 256;
// The game room's sockets collect every frame; the event queue's cap bounds what one pump brings.
constexpr size_t kMaxGameReceived = 16384;
// Event 71: u16 id, the name field, u32 address, two u32 flags.
constexpr uint32_t kClientJoinedSize = 2 + kLobbyClientNameField + 12;

// Reads little-endian byte by byte, so the payload needs no alignment; the caller checks the
// length. The bytes 36 F6 FF FF give 0xFFFFF636, which StatusOf turns into -2506, the value of
// kAlreadyRegistered.
uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A payload too short to hold a status yields WS_None instead of a read past its end.
int32_t StatusOf(const uint8_t* payload, uint32_t length) {
    return length >= 4 ? static_cast<int32_t>(U32At(payload)) : QenAPI::WS_None;
}

// The lobby chat's system line of a string-table text with the member's name as its one argument.
void LobbyChatLine(const char* key, const char* name) {
    char line[256];
    CheckedFormat(line, sizeof line, LookupString(key), {name});
    // Only a lobby chat that is shown hears of it.
    if (ChatWindow* chat = ChatWindow::FindShared(true)) chat->AddLine("", line, 0, 0);
}

void CopyName(char (&field)[kLobbyClientNameField], const std::string& name) {
    // The zero fill supplies the terminator, since std::string::copy writes none; a name that is
    // too long is cut to leave the last byte zero.
    std::memset(field, 0, sizeof field);
    name.copy(field, kLobbyClientNameField - 1);
}

} // namespace

// Eight bytes are the least that hold family, port and address; the port is skipped. Address bytes
// 0A 00 00 05 give 0x0A000005. On false the output is left untouched.
bool SocketAddressIPv4(const uint8_t* bytes, uint32_t length, uint32_t& address) {
    // u16 family (little-endian), then port and address in network order.
    if (!bytes || length < 8 || U16At(bytes) != plat::AF_INET) return false;
    address = static_cast<uint32_t>(bytes[4]) << 24 | static_cast<uint32_t>(bytes[5]) << 16 |
              static_cast<uint32_t>(bytes[6]) << 8 | bytes[7];
    return true;
}

QenRoom::QenRoom(RoomParent& parent) : parent_(parent) {
    clients_.SetOwnsElements(true);
    games_.SetOwnsElements(true);
}

QenRoom::~QenRoom() {
    // The connection's handlers hold the queue: both go now.
    if (queue_) queue_->SetRelayOverflow(nullptr);
    // The subscription holds the connection, so it has to end before the connection is released.
    EndGameListSubscription();
    if (connection_) connection_->CloseAndRelease();
    connection_ = nullptr;
}

void QenRoom::Start() {
    LobbyModule::Start();
    eventCounter_ = 0;
    eventLimit_ = kGateSpan;
}

// Resets the host id, so SetHostClientId has to come after this call. A group id set beforehand
// survives unless an older connection has to be dropped, because Disconnect resets it.
void QenRoom::Connect(const QenAPI::IPAddr& server, bool gameSession) {
    gameSession_ = gameSession ? 1 : 0;
    serverAddress_ = server;
    hostClientId_ = 0;
    // A standing connection to the same server is kept, and a made-up success event sends the room
    // through Register again. The server may then answer kAlreadyRegistered, which OnRegistered
    // accepts.
    if (connection_ && connection_->GetDestAddr() == server && connection_->IsConnected()) {
        // Registers again on the connection that stands.
        if (queue_) LobbyPayload().I32(QenAPI::WS_Success).Post(*queue_, kLobbyConnected);
        return;
    }
    if (connection_) {
        parent_.EndReachabilityTest();
        // The call is virtual: in a game room that is hosting, moving to another server also
        // withdraws the game's listing.
        Disconnect();
    }
    connection_ = new QenAPI::RoutingConnection;
    connection_->SetAuth(parent_.RoomAuthContext(), kAuthSessionType);
    // Handlers and completions go in before Connect starts, so no result can arrive ahead of them.
    // Without a queue there is nowhere to post, and the connection reports nothing to the room.
    if (queue_) {
        InstallLobbyNotifications(*connection_, queue_);
        connection_->SetCloseCompletion(Completion(PostConnectionClosed));
        connection_->SetConnectCompletion(Completion(PostConnected));
        CloseOnRelayOverflow(queue_, connection_);
    }
    connection_->Connect(server, kConnectTimeoutMs);
}

void QenRoom::Register() {
    if (!connection_) return PromptOwnerKey("LostServerConn");
    const QenAPI::SmartPtr<QenAPI::AuthContext> auth = parent_.RoomAuthContext();
    const std::u16string name = auth ? auth->GetUserName() : std::u16string();
    connection_->Register(name, u"", registrationValue_, gameSession_ ? kRegisterGameSession : 0,
                          kRegisterWantsClients, 0, Completion(PostRegistered));
}

void QenRoom::RequestMembers() {
    // After a join OnJoined has already stored the id, so the lookup by name serves callers that
    // have none. If the name is not listed, nothing is sent and no member list event follows.
    if (groupId_ >= kNoGroup) {
        const RoomEntry* entry = parent_.Rooms().Find(lookupName_.Text());
        if (!entry) return PromptOwnerText("Unable to find current room ID.");
        groupId_ = entry->groupId;
    }
    if (!connection_) return PromptOwnerKey("LostServerConn");
    connection_->GetMembersOfGroup(groupId_, Completion(PostMemberList));
}

void QenRoom::LeaveGroup() {
    // The id stays in groupId_ after leaving, until a later join or Disconnect replaces it.
    if (groupId_ < kNoGroup && connection_) connection_->LeaveGroup(groupId_, nullptr);
}

void QenRoom::Disconnect() {
    hostClientId_ = 0;
    ClearClients();
    ClearGames();
    EndGameListSubscription();
    if (connection_) {
        // The server is told only while this client counts as registered. After a
        // closed-connection event registered_ is already 0, and just the local teardown runs.
        if (registered_) connection_->Disconnect(nullptr);
        if (queue_) queue_->SetRelayOverflow(nullptr);
        connection_->CloseAndRelease();
        connection_ = nullptr;
    }
    registered_ = 0;
    groupId_ = kNoGroup;
}

void QenRoom::GetServerAddress(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const std::string text = serverAddress_.GetAddressString(false);
    // At most size - 1 characters are copied, so the terminator fits: with a buffer of 8 and a
    // text of 12, n is 7 and buffer[7] becomes zero.
    const size_t n = text.copy(buffer, size - 1);
    buffer[n] = '\0';
}

uint32_t QenRoom::GetClientAddress(uint16_t clientId) {
    RoomClient* client = nullptr;
    for (int32_t i = 0; i < clients_.Count() && !client; ++i)
        if (clients_.At(i)->clientId == clientId) client = clients_.At(i);
    // Someone who is not in the member list has no record to keep an address in, so the server is
    // not asked.
    if (!client) return kUnknownAddress;
    if (client->address < kUnknownAddress) return client->address;
    if (!connection_) return kUnknownAddress;
    QenAPI::SmartPtr<QenAPI::RoutingReadDataObjectOp> op(new QenAPI::RoutingReadDataObjectOp(connection_));
    op->LinkId = clientId;
    op->DataType = "_IP";
    op->ObjectFlags = 0;
    op->Subscribe = false;
    op->RunAsync(kAddressTimeoutMs);
    // Blocks the calling thread in steps of 100 ms until the operation leaves WS_Pending; the
    // 10000 ms given to RunAsync is meant to bound that, about 100 steps. The client pointer is
    // used again afterwards, so the member list must not change during the wait.
    while (op->GetStatus() == QenAPI::WS_Pending)
        plat::Sleep(kAddressPollMs);
    if (op->GetStatus() != QenAPI::WS_Success || op->Objects.empty() || !op->Objects[0] || !op->Objects[0]->Data)
        return kUnknownAddress;
    const QenAPI::ByteBuffer& data = *op->Objects[0]->Data;
    uint32_t address = 0;
    if (!SocketAddressIPv4(static_cast<const uint8_t*>(data.GetData()), data.GetLength(), address))
        return kUnknownAddress;
    // Only a good answer is remembered. After a failure the address stays unknown, and the next
    // call asks, and may wait, again.
    client->address = address;
    return address;
}

void QenRoom::KeepAlive() {
    // ownClientId_ names this client only once registered, so nothing is sent before that.
    if (!registered_ || !IsConnected()) return;
    const uint8_t empty = 0;
    connection_->SendDataTo(new QenAPI::ByteBuffer(&empty, 1, false), 0, ownClientId_, nullptr);
}

void QenRoom::MarkInGame() {
    if (connection_) connection_->SetClientFlags(kInGameFlag, kInGameFlag, kInGameValue, kInGameValue, nullptr);
}

bool QenRoom::IsConnected() const {
    return connection_ && connection_->IsConnected();
}

uint32_t QenRoom::MemberAddress(uint32_t routingId) {
    // Routing ids have 16 bits; without this test the cast would turn 0x10005 into member 5. The
    // lookup below can block while it waits for the member's address.
    if (routingId > 0xFFFF) return 0;
    const uint32_t address = GetClientAddress(static_cast<uint16_t>(routingId));
    return address == kUnknownAddress ? 0 : plat::htonl(address);
}

const RoomClient* QenRoom::FindClient(uint16_t clientId) const {
    for (int32_t i = 0; i < clients_.Count(); ++i)
        if (clients_.At(i)->clientId == clientId) return clients_.At(i);
    return nullptr;
}

uint16_t QenRoom::FindGameGroup(const char* name) const {
    for (int32_t i = 0; i < games_.Count(); ++i)
        if (CompareNoCase(games_.At(i)->name.Text(), name) == 0) return games_.At(i)->groupId;
    return kNoGroup;
}

void QenRoom::MoveReceivedTo(NetInbox& inbox) {
    while (!received_.empty()) {
        inbox.Add(std::move(received_.front()));
        received_.pop_front();
    }
}

void QenRoom::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                           const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port) {
    // Dropped events are counted too. CloseGate at count 100 sets the limit to 100, so the next
    // event counts 101 and is dropped, as are those after it until OpenGate.
    ++eventCounter_;
    // Keeps an open gate from running out: from limit 65535, event 65534 moves the limit to 65534
    // + 65535 = 131069. A closed gate has its limit at or below the count, so it is not renewed
    // here.
    if (eventCounter_ == eventLimit_ - 1) eventLimit_ = eventCounter_ + kGateSpan;
    if (eventLimit_ <= eventCounter_) return;
    // The room updates itself first, so whoever receives the event afterwards finds the new
    // members, ids and status already in place.
    if (!HandleEvent(type, payload, payloadLength)) return;
    parent_.OnRoomEvent(sequence, target, sender, type, payload, payloadLength, connection, port);
    LobbyModule::OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
}

bool QenRoom::HandleEvent(uint32_t type, const uint8_t* payload, uint32_t length) {
    bool passOn = true;
    switch (type) {
    case 63: // the login's result
        lastStatus_ = StatusOf(payload, length);
        if (lastStatus_ == QenAPI::WS_Success && queue_) parent_.QueryRooms(queue_);
        break;
    case kLobbyConnected:
        // A failed connection is only recorded here; the event still goes on, so the owner can
        // react to it.
        lastStatus_ = StatusOf(payload, length);
        if (lastStatus_ == QenAPI::WS_Success) Register();
        break;
    case kLobbyRegistered:
        OnRegistered(payload, length, passOn);
        break;
    case kLobbyJoined:
        OnJoined();
        break;
    case kLobbyMemberList:
        OnMemberList();
        break;
    case kLobbyClientJoined:
        OnClientJoined(payload, length);
        break;
    case kLobbyClientLeft:
        OnClientLeft(payload, length);
        break;
    case kLobbyPeerData:
        OnRelayedFrame(payload, length);
        break;
    case kLobbyChat:
        OnChatLine(payload, length);
        break;
    case kLobbyObjectCreated:
    case kLobbyObjectModified:
        passOn = OnListing(payload, length);
        break;
    case kLobbyObjectDeleted:
        OnListingDeleted(payload, length);
        break;
    case kLobbyGroupCreated:
        OnGroupCreated(payload, length);
        break;
    case kLobbyConnectionClosed:
        // Tells the game's transport that its link is gone. The connection object, group id and
        // member list stay until Disconnect.
        if (IsGameRoom()) AppendReceived(kRoutingClosedMessage, kGameServerId, kGameServerId, nullptr, 0);
        registered_ = 0;
        break;
    default:
        break;
    }
    return passOn;
}

// The payload is an i32 status, then the u16 client id at offset 4; a shorter answer gives id 0. A
// refusal returns early with passOn still true, so the owner hears of it.
void QenRoom::OnRegistered(const uint8_t* payload, uint32_t length, bool& passOn) {
    const int32_t status = StatusOf(payload, length);
    const uint16_t id = length >= 6 ? U16At(payload + 4) : 0;
    lastStatus_ = status;
    if (status == QenAPI::WS_Success)
        ownClientId_ = id;
    else if (status == kAlreadyRegistered) {
        // The chat room keeps the id it had; the game room takes the answer's.
        if (IsGameRoom()) ownClientId_ = id;
    } else
        return;
    registered_ = 1;
    passOn = JoinAfterRegistration();
}

// Uses connection_ untested, so both JoinAfterRegistration overrides check it first. The calling
// thread then sleeps for 200 ms.
void QenRoom::SendJoin(uint16_t groupId) {
    connection_->JoinGroup(groupId, QenAPI::StringToWString(password_.Text()), u"", 0, 0, Completion(PostJoined));
    plat::Sleep(kJoinSleepMs);
}

void QenRoom::OnJoined() {
    const QenAPI::SmartPtr<QenAPI::RoutingJoinGroupOp> op = TakeLobbyEventOperation<QenAPI::RoutingJoinGroupOp>();
    if (!op) return;
    lastStatus_ = op->GetStatus();
    // Being in the group already counts as joined. With another status the old groupId_ stays and
    // no members are requested.
    if (lastStatus_ != QenAPI::WS_Success && lastStatus_ != kAlreadyInGroup) return;
    groupId_ = op->GroupId;
    RequestMembers();
}

void QenRoom::OnMemberList() {
    QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> op =
        TakeLobbyEventOperation<QenAPI::RoutingGetMembersOfGroupOp>();
    if (!op) return;
    // From here OnRelayedFrame drops the host-only messages 54 and 55 until SetHostClientId names
    // the host again.
    hostClientId_ = 0;
    lastStatus_ = op->GetStatus();
    // A chat room being made keeps the members its join notices brought.
    if (IsGameRoom() || !freshList_) ClearClients();
    if (!IsGameRoom()) freshList_ = 0;
    if (lastStatus_ != QenAPI::WS_Success) {
        char text[128];
        CheckedFormat(text, sizeof text, "Unexpected client list status %s",
                      {QenAPI::WSStatusToString(lastStatus_)});
        return PromptOwnerText(text);
    }
    for (const auto& [id, member] : op->Members) {
        // An id already listed is skipped, so a member cannot appear twice.
        if (FindClient(id) || !member || !member->Client) continue;
        const uint32_t clientFlags = member->Client->ClientFlags;
        // A member gone into a game is not in the lobby.
        if (!IsGameRoom() && (clientFlags & kInGameFlag)) continue;
        auto* client = new RoomClient;
        client->clientId = id;
        CopyName(client->name, QenAPI::WStringToString(member->Client->ClientName));
        // A bit counts from either source: member flags 0x2 with client flags 0x1 combine to 0x3
        // and set both fields.
        client->flag0 = ((member->MemberFlags | clientFlags) & 0x1) ? 1 : 0;
        client->flag1 = ((member->MemberFlags | clientFlags) & 0x2) ? 1 : 0;
        InsertClient(client);
    }
    if (!IsGameRoom()) SubscribeGameList();
    op = nullptr;
    // Has to come before the password is cleared, because the chat room copies it for the return
    // after a game.
    SavePendingRoom();
    password_ = Str();
    OpenGate();
}

void QenRoom::OnClientJoined(const uint8_t* payload, uint32_t length) {
    if (length < kClientJoinedSize) return;
    auto* client = new RoomClient;
    client->clientId = U16At(payload);
    std::memcpy(client->name, payload + 2, kLobbyClientNameField);
    // The name comes from the network and may fill the whole field, so the terminator is forced.
    client->name[kLobbyClientNameField - 1] = '\0';
    // The notice names the server's address, not the member's: unknown until its "_IP" is read.
    client->address = kUnknownAddress;
    client->flag0 = U32At(payload + 2 + kLobbyClientNameField + 4) ? 1 : 0;
    client->flag1 = U32At(payload + 2 + kLobbyClientNameField + 8) ? 1 : 0;
    if (!gameSession_) LobbyChatLine("NET_PLAYER_ENTER_ROOM", client->name);
    if (!IsGameRoom() && freshList_) {
        // The first join of a room being made starts its list; later ones add to it.
        ClearClients();
        freshList_ = 0;
    }
    // A repeated notice for the same id replaces the old record instead of adding a second one.
    RemoveClient(client->clientId);
    InsertClient(client);
}

void QenRoom::OnClientLeft(const uint8_t* payload, uint32_t length) {
    if (length < 2) return;
    const uint16_t id = U16At(payload);
    const RoomClient* client = FindClient(id);
    if (!client) return;
    if (!gameSession_) LobbyChatLine("NET_PLAYER_LEAVE_ROOM", client->name);
    // This deletes the record that client points to, so its name is used above and the id lives in
    // its own variable.
    RemoveClient(id);
    const uint32_t left = id;
    AppendReceived(kRoutingClientLeftMessage, -1, -1, &left, sizeof left);
    // A departing host produces two messages in order: for host 7, message 57 carrying 7, then
    // message 54 from sender 10 carrying 7.
    if (gameSession_ && id == hostClientId_)
        AppendReceived(kConnectionLostMessage, -1, kGameServerId, &left, sizeof left);
}

void QenRoom::InsertClient(RoomClient* client) {
    // The list is in order: the first greater name by binary search, so equal names keep arrival order.
    int32_t low = 0, high = clients_.Count();
    // Adding C to A, C, C, D: mid 2 is C, not greater, so low becomes 3; mid 3 is D, so high
    // becomes 3, and the new C goes in behind its equals. The order is by byte, so capitals come
    // before small letters.
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (std::strcmp(client->name, clients_.At(mid)->name) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    clients_.InsertAt(client, low);
}

void QenRoom::RemoveClient(uint16_t clientId) {
    // Walks backwards so that a removal does not shift entries still to be visited.
    for (int32_t i = clients_.Count(); i-- > 0;)
        if (clients_.At(i)->clientId == clientId) {
            RoomClient* gone = clients_.At(i);
            clients_.RemoveAt(i);
            delete gone;
        }
}

void QenRoom::AppendReceived(uint32_t type, uint32_t target, uint32_t sender, const void* payload, uint32_t length) {
    auto message = std::make_unique<NetMessage>();
    // The ids travel unsigned and are cast back, so the -1 that OnClientLeft passes arrives as -1.
    message->Set(kUnsequenced, static_cast<int32_t>(target), static_cast<int32_t>(sender), static_cast<int32_t>(type),
                 payload, length);
    received_.push_back(std::move(message));
    KeepReceivedBounded();
}

// The oldest messages go first: in a chat room the 257th waiting message pushes out the first.
void QenRoom::KeepReceivedBounded() {
    const size_t cap = IsGameRoom() ? kMaxGameReceived : kMaxReceived;
    while (received_.size() > cap)
        received_.pop_front();
}

void QenRoom::PromptOwnerKey(const char* key) {
    PromptOwnerText(LookupString(key));
}

void QenRoom::PromptOwnerText(const char* text) {
    if (next) TheSessionServices().OpenOkayPrompt(next, text);
}

QenChatRoom::QenChatRoom(RoomParent& parent) : QenRoom(parent) {
    ClearPendingRoom();
}

// A group the player still sits in is left first, with its listing subscription ended and its
// games cleared, so games of the old room do not mix with the new one's. An unlisted room name
// sends no join but lets the event pass on.
bool QenChatRoom::JoinAfterRegistration() {
    if (groupId_ != kNoGroup) {
        if (connection_)
            UnsubscribeGameList(groupId_);
        else
            PromptOwnerKey("LostServerConn");
        LeaveGroup();
        ClearGames();
    }
    const RoomEntry* entry = parent_.Rooms().Find(lookupName_.Text());
    if (!entry) return true;
    if (!connection_) {
        PromptOwnerKey("LostServerConn");
        return false;
    }
    SendJoin(entry->groupId);
    return true;
}

void QenChatRoom::ReturnFromGame() {
    SwitchToPendingRoom();
    // Runs whether or not there was a room to return to, and after the switch, so the mark comes
    // off the connection now in use.
    if (connection_) connection_->SetClientFlags(kInGameFlag, 0, kInGameValue, 0, nullptr);
}

bool QenChatRoom::SwitchToPendingRoom() {
    if (savedName_.IsEmpty() || savedAddress_.GetAddress() == plat::INADDR_NONE || switching_) return false;
    // A closed gate would drop the connection and registration events that the return depends on.
    OpenGate();
    // When the saved room is the one already named here, regardless of case, its group and games
    // are kept.
    if (CompareNoCase(name_.Text(), savedName_.Text()) != 0) {
        UnsubscribeGameList(groupId_);
        LeaveGroup();
        ClearGames();
    }
    // Guards just this call: ClearPendingRoom below resets it and empties the saved room, which
    // stays empty until the next good member list saves it again.
    switching_ = 1;
    name_ = savedName_;
    password_ = savedPassword_;
    const QenAPI::IPAddr address = savedAddress_;
    Connect(address, false);
    // Setting this after Connect is in time, because the result comes back as a queued event and
    // the name is read only after registration.
    lookupName_ = savedName_;
    ClearPendingRoom();
    return true;
}

void QenChatRoom::SavePendingRoom() {
    savedName_ = lookupName_;
    savedPassword_ = password_;
    savedAddress_ = serverAddress_;
}

void QenChatRoom::ClearPendingRoom() {
    savedName_ = Str();
    savedPassword_ = Str();
    // INADDR_NONE marks that no room is saved; SwitchToPendingRoom refuses it just as it refuses
    // an empty name.
    savedAddress_ = QenAPI::IPAddr(plat::INADDR_NONE, 0);
    switching_ = 0;
}

QenGameRoom::QenGameRoom(RoomParent& parent) : QenRoom(parent) {}

bool QenGameRoom::JoinAfterRegistration() {
    // A group id set in advance wins; otherwise the chat room's listings supply it by game name.
    // With no match nothing is joined, yet the event still passes on.
    if (groupId_ == kNoGroup) {
        const QenChatRoom* chat = parent_.TheChatRoom();
        const uint16_t group = chat ? chat->FindGameGroup(lookupName_.Text()) : kNoGroup;
        if (group == kNoGroup) return true;
        groupId_ = group;
    }
    if (connection_) SendJoin(groupId_);
    return true;
}

void QenGameRoom::Disconnect() {
    // The base leaves name_ alone, so it can still name the listing to withdraw below.
    QenRoom::Disconnect();
    if (hosting_)
        if (QenChatRoom* chat = parent_.TheChatRoom()) chat->DeleteGameInfo(name_.Text());
}

} // namespace lobby
