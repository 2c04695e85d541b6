/*
 * Two prompt screens walk a player through hosting or joining an online game, each as a chain of
 * requests where one lobby event's answer triggers the next. Start hooks the screen into the game
 * room's next link, Update pumps the lobby client, and OnNetMessage reads each event's status and
 * either reports an error or takes the next step. The host's chain goes from server choice through
 * group creation and joining to publishing the listing, and ends in Finish. The joiner's chain
 * connects to the listed server, sends a join request through a relay socket and hands both
 * sockets to its owner once admitted. A screen must clear its link before it goes away, and both
 * ignore events once they have stopped listening.
 */
#include "net/lobby/GameStatusScreens.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/app/GameSetup.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/NetTransport.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyEvent.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/QenGamesScreen.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/ServerPicker.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "net/lobby/StatusTexts.h"
#include "online/core/IPAddr.h"
#include "online/services/MultiPingOp.h"
#include "ui/prompts/PromptFactory.h"

namespace lobby {

namespace {

constexpr int32_t kClientAlreadyExists = -2503;
constexpr int32_t kGroupAlreadyExists = -2517;
constexpr int32_t kWrongPassword = -2524;

// A null or too short payload gives -1, so a cut-off answer counts as a failure and a result of 0
// proves that at least four bytes are there. The copy is needed because the payload need not be
// aligned for a 32-bit read.
int32_t FirstWord(const uint8_t* payload, uint32_t length) {
    int32_t status = -1;
    if (payload && length >= sizeof status) std::memcpy(&status, payload, sizeof status);
    return status;
}

// Event 67 and 68's answers that both screens tell apart; false for one that goes on.
bool ConnectFailed(const RegisteredObject* screen, int32_t status) {
    if (status == 0) return false;
    if (status == kClientAlreadyExists)
        Error(screen, "ClientAlreadyExists");
    else if (status == kNoGameServers)
        Error(screen, "NoGameServers");
    else
        StatusError(screen, status);
    return true;
}

// Null for a missing room and also for a room whose parent is another type, so callers have to
// test the result.
LobbyClient* ClientOf(const QenRoom* room) {
    return room ? dynamic_cast<LobbyClient*>(&room->Parent()) : nullptr;
}

} // namespace

// Hosting.

QenCreateGameStatus::QenCreateGameStatus(const char* background, GameSize size, uint32_t fillColour)
    : StatusPrompt(nullptr, 0, background, size, fillColour, 0) {}

// The room keeps a plain pointer to this screen, which would dangle if the link stayed.
QenCreateGameStatus::~QenCreateGameStatus() {
    StopListening();
}

LobbyClient* QenCreateGameStatus::Client() const {
    return ClientOf(gameRoom_);
}

// One room at a time: the old link is cleared before the new one is set. A null room leaves the
// screen hearing nothing.
void QenCreateGameStatus::Listen(QenRoom* room) {
    StopListening();
    if (!room) return;
    room->next = this;
    listening_ = room;
}

// The link is cleared only while it still points here, so a listener that took the room over
// meanwhile keeps its place.
void QenCreateGameStatus::StopListening() {
    if (listening_ && listening_->next == this) listening_->next = nullptr;
    listening_ = nullptr;
}

// Stores the request, links the screen to the room and then asks for the first step. The rest
// happens in OnNetMessage, or in HandleNotify when the player has to pick a server.
void QenCreateGameStatus::Start(const char* gameName, const char* mapName, const char* password, uint32_t gameType,
                                uint32_t careerFlag, uint32_t playerSlots, QenGameRoom* gameRoom,
                                const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                                uint32_t failureCode) {
    gameName_ = Str(gameName);
    mapName_ = Str(mapName);
    password_ = Str(password);
    gameType_ = gameType;
    careerFlag_ = careerFlag;
    playerSlots_ = playerSlots;
    // The group and its address are known only after kLobbyGroupCreated, so values left by an
    // earlier run are wiped here.
    groupId_ = kNoGroup;
    serverAddress_ = Str();
    gameRoom_ = gameRoom;
    Listen(gameRoom_);
    SetOwner(owner, successCode, cancelCode, failureCode);
    LobbyClient* client = Client();
    // A null game room gives a null client as well, so this one test also covers the uses of
    // gameRoom_ below.
    if (!client) return;
    // A name already listed in the chat room is refused before any request goes out. A clash that
    // the list does not show can still come back later as kGroupAlreadyExists.
    if (QenChatRoom* chat = client->TheChatRoom(); chat && chat->FindGame(gameName_.Text())) {
        Error(this, "GameAlreadyExists");
        return;
    }
    gameRoom_->SetTarget(gameName_.Text(), password_.Text(), mapName_.Text(), playerSlots_, kNoGroup);
    gameRoom_->OpenGate();
    // A choice only makes sense from two servers up: with three they are pinged and the picker
    // follows, with one or none the creation request goes out at once.
    if (client->GameServers().size() > 1) {
        Status(*this, "PingingServers");
        client->PingGameServers(gameRoom_->Queue());
    } else {
        CreateOnFirstServer();
    }
}

// Reached straight from Start or after the player picked a server. The answers go to the game
// room's queue, which is why the screen must be listening to that room by now.
void QenCreateGameStatus::CreateOnFirstServer() {
    Status(*this, "CreatingGame");
    if (LobbyClient* client = Client())
        client->CreateRoom(gameName_.Text(), password_.Text(), true, gameRoom_->Queue());
}

void QenCreateGameStatus::Update() {
    StatusPrompt::Update();
    // An event handled in the base update may have ended the listening, so the state is tested
    // after it.
    if (LobbyClient* client = Client(); client && listening_) client->Pump();
}

// Of the events here, registration leads to the group request, the created group to joining it,
// and the member list to publishing the game. Connecting and joining only change the text on
// success, as the next event comes without a request from here.
void QenCreateGameStatus::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                       uint32_t length, uintptr_t, uint32_t) {
    // Events still queued when the screen was cancelled or finished end here.
    if (!listening_ || !gameRoom_) return;
    LobbyClient* client = Client();
    switch (static_cast<int32_t>(type)) {
    case kLobbyServersPinged: {
        // The ping results come as an operation object beside the event and not in its payload. A
        // missing operation, a failed one and a lost client all end in the same error.
        const QenAPI::SmartPtr<QenAPI::MultiPingOp> op = TakeLobbyEventOperation<QenAPI::MultiPingOp>();
        if (op && op->GetStatus() == 0 && client)
            client->ShowServerPicker(this, kGameServerPicked, kGameServerPickCancelled);
        else
            Error(this, "UnableToPingServers");
        break;
    }
    case kLobbyConnected:
        if (ConnectFailed(this, FirstWord(payload, length))) break;
        Status(*this, "ConnectedToGame");
        Status(*this, "JoiningGame");
        break;
    case kLobbyRegistered: {
        const int32_t status = FirstWord(payload, length);
        // An existing registration is as good as a new one. It has to be tested first, because
        // ConnectFailed reports every status except 0 as an error.
        if (status != kAlreadyRegistered && ConnectFailed(this, status)) break;
        Status(*this, "RegisteredClient");
        Status(*this, "CreatingGame");
        gameRoom_->CreateGameGroup(gameName_.Text(), password_.Text(), playerSlots_, gameRoom_->Queue());
        break;
    }
    case kLobbyGroupCreated: {
        const int32_t status = FirstWord(payload, length);
        if (status == kGroupAlreadyExists) {
            Error(this, "RoomAlreadyExists");
            break;
        }
        if (status != 0) {
            StatusError(this, status);
            break;
        }
        Status(*this, "CreatedGame");
        Status(*this, "JoiningGame");
        // The payload holds the status in bytes 0 to 3, the group id in bytes 4 and 5 with the low
        // byte first, then the address text. Bytes 34 12 in hex give 0x1234. With fewer than six
        // bytes the id stays kNoGroup. The zero status above already rules out a null payload.
        if (length >= 6) groupId_ = static_cast<uint16_t>(payload[4] | payload[5] << 8);
        // The address text must end inside the payload.
        std::string address;
        if (length > 6) {
            const auto* text = reinterpret_cast<const char*>(payload + 6);
            // The text stops at its terminator or at the payload's end, whichever comes first: a
            // payload of 20 bytes can give at most 14 characters.
            address.assign(text, strnlen(text, length - 6));
        }
        serverAddress_.Assign(address.c_str());
        // Creating the group is not taken as membership, so the host joins it like any other
        // player, with the same password.
        gameRoom_->JoinGameGroup(groupId_, password_.Text(), gameRoom_->Queue());
        break;
    }
    case kLobbyJoined: {
        // This event's status is read from the room and not from the payload, unlike the connect,
        // register and create answers.
        const int32_t status = gameRoom_->LastStatus();
        if (status != 0 && status != kAlreadyInGroup) {
            StatusError(this, status);
            break;
        }
        Status(*this, "ConnectedToChat");
        Status(*this, "GettingClientList");
        break;
    }
    case kLobbyMemberList: {
        QenChatRoom* chat = client ? client->TheChatRoom() : nullptr;
        if (!chat) break;
        // The listing's answer comes on the chat room.
        Listen(chat);
        // Publishing comes last because the listing carries the group id and server address
        // learned on the way. Game type and player slots are cut to one byte, so both must stay
        // below 256: 8 passes unchanged, 256 would become 0.
        chat->CreateGameInfo(gameName_.Text(), mapName_.Text(), password_.Text(), static_cast<uint8_t>(gameType_),
                             careerFlag_, static_cast<uint8_t>(playerSlots_), serverAddress_.Text(),
                             serverAddress_.Text(), groupId_);
        break;
    }
    case kLobbyGameInfoPublished: {
        // Until the member list moved the screen to the chat room, such an event cannot be the
        // answer to its own listing.
        if (listening_ == gameRoom_) break;
        const int32_t status = FirstWord(payload, length);
        // Only the low 16 bits decide: 0x00010000 passes as success, while the -1 of a short
        // payload has 0xFFFF there and fails.
        if ((status & 0xFFFF) != 0) {
            StatusError(this, status);
            break;
        }
        Status(*this, "JoinedGame");
        // Unlinked before finishing, so no further chat room event reaches a screen that is done.
        StopListening();
        Finish(nullptr, 0);
        break;
    }
    default:
        break;
    }
}

void QenCreateGameStatus::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kGameServerPicked) {
        // A pick that arrives after the screen stopped listening starts nothing.
        if (listening_) CreateOnFirstServer();
    } else if (code == kGameServerPickCancelled) {
        // Giving up the picker is posted to this screen as its own cancel code instead of being
        // handled on the spot.
        PromptOwner::Of(this).Post(kStatusCancelCode);
    } else {
        StatusPrompt::HandleNotify(code, argument1, argument2);
    }
}

// Listening ends first, so events caused by the disconnect do not come back as errors on this
// screen. Closing the gate undoes the opening in Start.
void QenCreateGameStatus::OnCancel() {
    StopListening();
    if (!gameRoom_) return;
    gameRoom_->CloseGate();
    gameRoom_->Disconnect();
}

// Drops the connection as OnCancel does, but leaves the gate as it is.
void QenCreateGameStatus::OnOkay() {
    StopListening();
    if (gameRoom_) gameRoom_->Disconnect();
}

// Joining.

QenJoinGameStatus::QenJoinGameStatus(const char* background, GameSize size, uint32_t fillColour)
    : StatusPrompt(nullptr, 0, background, size, fillColour, 0) {}

// After an admission both socket pointers are already null, so this releases only sockets that
// were never handed over.
QenJoinGameStatus::~QenJoinGameStatus() {
    StopListening();
    ReleaseSockets();
}

LobbyClient* QenJoinGameStatus::Client() const {
    return ClientOf(gameRoom_);
}

// The flag stands apart from the room link because AwaitReply can set it with no room at all.
void QenJoinGameStatus::StopListening() {
    if (listening_ && gameRoom_ && gameRoom_->next == this) gameRoom_->next = nullptr;
    listening_ = false;
}

void QenJoinGameStatus::ReleaseSockets() {
    // Each pointer is emptied before its release, so calling this again, even from within a
    // release, finds nothing to let go twice.
    for (QenSocket** socket : {&toHost_, &toGroup_})
        if (QenSocket* held = std::exchange(*socket, nullptr)) held->Release();
}

void QenJoinGameStatus::Start(const char* gameName, const char* password, QenGameRoom* gameRoom,
                              const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                              uint32_t failureCode) {
    // This must come before gameRoom_ is replaced, since it unlinks the screen from the room that
    // member names; afterwards the old room would keep its pointer.
    StopListening();
    ReleaseSockets();
    gameName_ = Str(gameName);
    password_ = Str(password);
    requestSent_ = false;
    hostId_ = 0;
    gameRoom_ = gameRoom;
    if (gameRoom_) {
        gameRoom_->next = this;
        listening_ = true;
    }
    SetOwner(owner, successCode, cancelCode, failureCode);
    // Kept here as well because an admission posts its own record to the owner instead of ending
    // through Finish.
    owner_ = PromptOwner::Of(owner);
    successCode_ = successCode;
    LobbyClient* client = Client();
    QenChatRoom* chat = client ? client->TheChatRoom() : nullptr;
    const RoomGame* game = chat ? chat->FindGame(gameName_.Text()) : nullptr;
    // A missing room, client or chat room also lands here, so gameRoom_ is set from this point on.
    if (!game) {
        Error(this, "GameDeleted");
        return;
    }
    // No server is pinged or picked: the joiner has to go to the one the listing names, because
    // the group exists there.
    const QenAPI::IPAddr server(game->serverAddress.Text());
    gameRoom_->SetTarget(gameName_.Text(), password_.Text(), "", kJoinTargetValue, game->groupId);
    gameRoom_->OpenGate();
    Status(*this, "ConnectingToGame");
    gameRoom_->Connect(server, true);
}

void QenJoinGameStatus::Update() {
    StatusPrompt::Update();
    if (toGroup_) {
        NetInbox batch(*this);
        toGroup_->Poll(batch);
        // An admission in the middle of the batch empties toGroup_. In a batch of five with the
        // reply at index 1, messages 2 to 4 are cloned in order, returned to the room and not
        // handled here.
        for (int32_t i = 0; i < batch.Count(); ++i) {
            // Once admitted, what came after the reply is the session's: the room keeps it for its sockets.
            if (!toGroup_) {
                std::deque<std::unique_ptr<NetMessage>> rest;
                for (int32_t k = i; k < batch.Count(); ++k) {
                    const NetMessage& left = *batch.At(k);
                    // The batch owns its messages, so the room needs clones that outlive it.
                    // Origin and stream flag are set explicitly on each, because the origin
                    // identifies the sender, as in the join reply's check.
                    rest.emplace_back(left.Clone());
                    rest.back()->originAddress = left.originAddress;
                    rest.back()->originPort = left.originPort;
                    rest.back()->viaStream = left.viaStream;
                }
                gameRoom_->ReturnReceived(std::move(rest));
                break;
            }
            const NetMessage& m = *batch.At(i);
            // The origin address is passed as the connection, and OnJoinReply compares that with
            // the host's id. The sender field inside the message plays no part in that check.
            OnNetMessage(m.sequence, static_cast<uint32_t>(m.target), static_cast<uint32_t>(m.sender),
                         static_cast<uint32_t>(m.type), m.payload.Data(), m.payload.Size(), m.originAddress,
                         m.originPort);
        }
    }
    if (LobbyClient* client = Client(); client && listening_) client->Pump();
}

// Serves two sources: relayed messages that Update polled from the group socket, and the lobby's
// own events.
void QenJoinGameStatus::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                     uint32_t length, uintptr_t connection, uint32_t) {
    if (!listening_ || !gameRoom_) return;
    switch (static_cast<int32_t>(type)) {
    case kSessionJoinReply:
        OnJoinReply(payload, length, static_cast<uint32_t>(connection));
        break;
    case kLobbyConnected:
        if (ConnectFailed(this, FirstWord(payload, length))) break;
        Status(*this, "ConnectedToGame");
        Status(*this, "JoiningGame");
        break;
    case kLobbyRegistered: {
        const int32_t status = FirstWord(payload, length);
        // Already being registered counts as success and must be ruled out before ConnectFailed,
        // which would show it as an error.
        if (status != kAlreadyRegistered && ConnectFailed(this, status)) break;
        Status(*this, "JoinedGame");
        Status(*this, "GettingClientList");
        break;
    }
    case kLobbyJoined: {
        const int32_t status = gameRoom_->LastStatus();
        if (status == kWrongPassword) {
            Error(this, "IncorrectPassword");
        } else if (status != 0 && status != kAlreadyInGroup) {
            StatusError(this, status);
        } else {
            Status(*this, "ConnectedToChat");
            Status(*this, "GettingClientList");
        }
        break;
    }
    case kLobbyMemberList:
        // The member list can come more than once; the flag keeps a second one from opening new
        // sockets and asking again.
        if (!requestSent_) SendJoinRequest();
        break;
    default:
        break;
    }
}

// Opens both relay sockets, prepares the setup from the listing and sends the request. The game is
// looked up again because the list may have changed since Start, and the host's id is taken from
// this fresh entry.
void QenJoinGameStatus::SendJoinRequest() {
    LobbyClient* client = Client();
    QenChatRoom* chat = client ? client->TheChatRoom() : nullptr;
    const RoomGame* game = chat ? chat->FindGame(gameName_.Text()) : nullptr;
    // A game that went meanwhile gets nothing; the player cancels.
    if (!game) return;
    SessionServices& services = TheSessionServices();
    ReleaseSockets();
    hostId_ = game->hostId;
    toHost_ = new QenSocket(gameRoom_, client);
    toHost_->Open(hostId_);
    gameRoom_->SetHostClientId(hostId_);
    toGroup_ = new QenSocket(gameRoom_, client);
    // Opened on 0 and not on the host's id. Update polls this socket, so the reply is read here
    // although the request leaves through toHost_.
    toGroup_->Open(0);
    Status(*this, "SendingJoinMessage");
    const std::vector<uint8_t>& listing = game->data;
    const auto size = static_cast<uint32_t>(listing.size());
    // Both ping addresses sit at fixed offsets in the listing record. A shorter listing gives 0
    // for each instead of a read past its end.
    const uint32_t pingAddress = size >= kListingRecordSize ? GetU32(listing.data() + kListingPingAddressAt) : 0;
    const uint32_t secondAddress =
        size >= kListingRecordSize ? GetU32(listing.data() + kListingSecondPingAddressAt) : 0;
    GameSetup& setup = services.Setup();
    setup.LoadFromGameInfo(listing.data(), size, pingAddress, secondAddress, 0, true);
    char hostName[256] = {};
    // On failure nothing has been sent and requestSent_ stays false, so no reply will be accepted.
    if (!GetLocalHostName(hostName, sizeof hostName)) return services.Fatal("Cannot get computer name");
    uint32_t first = 0, second = 0;
    ResolveHostName(hostName, &first, &second);
    // Only a state known to be reachable is sent as 0; every other state counts as firewalled.
    const uint8_t firewall = QenFirewallState() == kFirewallReachable ? 0 : 1;
    const std::vector<uint8_t> request =
        BuildJoinRequest(services.OnlineUserName().c_str(), password_.Text(), gameRoom_->OwnClientId(), firewall,
                         static_cast<uint8_t>(services.ProfileRace()), first, services.MissionNames());
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionNoId, kSessionJoinReq, request.data(),
                static_cast<uint32_t>(request.size()));
    toHost_->Send(message, kSendStream);
    // OnJoinReply drops replies until this is set.
    requestSent_ = true;
}

// The reply holds the local player's client id at 0, the result at 4 and the game info from 8,
// then the mod records from kJoinReplySize and the scenario texts behind them. The size test
// covers the fixed part, so only the variable parts need checks of their own.
void QenJoinGameStatus::OnJoinReply(const uint8_t* p, uint32_t n, uint32_t routingSender) {
    // Only the listed host answers; another member of the group could pose as it.
    if (!requestSent_ || !listening_ || routingSender != hostId_ || !p || n < kJoinReplySize) return;
    const auto mods = static_cast<int32_t>(GetU32(p + 1066));
    // A negative count means no records. The product is taken in 64 bits because a huge count
    // could wrap: 2^30 records of four bytes would come to 0 in 32 bits and slip past the length
    // test.
    const uint64_t modsEnd = kJoinReplySize + (mods > 0 ? static_cast<uint64_t>(mods) * kModRecordSize : 0);
    // A reply that claims more records than it carries is dropped without a message, and the
    // screen goes on waiting.
    if (modsEnd > n) return;
    const uint32_t result = GetU32(p + 4);
    SessionServices& services = TheSessionServices();
    if (result == kJoinAccepted) {
        GameSetup& setup = services.Setup();
        // Over the relay the host's connection address is its routing id: the session and the game take
        // host messages only from it.
        if (!setup.JoinFromFullGameInfo(p + 8, kFullGameInfoSize, hostId_, 0)) return;
        ReadScenarioTexts(setup, p, n, static_cast<uint32_t>(modsEnd));
        // The records are handed over by pointer and count; the test against n above is what keeps
        // them inside the payload.
        setup.SetRequiredMods(mods > 0 ? mods : 0, p + kJoinReplySize, true, true);
        setup.host = 0;
        setup.multiplayer = 1;
        // Comes after SetRequiredMods, which names the mods to activate.
        setup.ActivateRequiredMods();
        // The id is looked up after the game info was taken in, since the player list comes from
        // there. If no player matches, none is marked local and no loadout is read.
        if (PlayerInfo* local = setup.FindPlayerByClientId(static_cast<int32_t>(GetU32(p)))) {
            local->SetLocal(1);
            local->LoadLoadoutFromProfile();
        }
        // The record takes over the references held by the screen. Emptying the members keeps
        // ReleaseSockets from letting them go again, and a null toGroup_ tells Update's loop to
        // return the rest of the batch.
        auto sockets = std::make_unique<JoinedGameSockets>();
        sockets->toHost = TransportRef<QenSocket>::Adopt(std::exchange(toHost_, nullptr));
        sockets->toGroup = TransportRef<QenSocket>::Adopt(std::exchange(toGroup_, nullptr));
        StopListening();
        // The close is deferred because Update's loop is usually still running below this call and
        // goes on to use toGroup_ and gameRoom_.
        ClosePromptLater();
        PostOwnedRecord(owner_, successCode_, std::move(sockets), sizeof(JoinedGameSockets));
        return;
    }
    const char* key = result == kJoinGameFull        ? "GameFull"
                      : result == kJoinWrongVersion  ? "IncorrectVersion"
                      : result == kJoinWrongPassword ? "IncorrectPassword"
                                                     : nullptr;
    // A result that matches none of the three shows nothing and leaves the screen as it was.
    if (key) Error(this, key);
}

// Sockets go before the room disconnects, as they were opened on that room. A screen without a
// room has nothing further to undo.
void QenJoinGameStatus::OnCancel() {
    StopListening();
    ReleaseSockets();
    if (!gameRoom_) return;
    gameRoom_->CloseGate();
    gameRoom_->Disconnect();
}

void QenJoinGameStatus::OnOkay() {
    StopListening();
    ReleaseSockets();
    if (gameRoom_) gameRoom_->Disconnect();
}

// The console script puts the screen up, and the topmost prompt is then taken to be it. If another
// kind of prompt is on top, the cast gives null and Start is not called.
void LobbyClient::RunQenCreateGameStatusScript(::QenRoom*, const char* gameName, const char* mapName,
                                               const char* password, int32_t gameType, int32_t careerFlag,
                                               int32_t playerSlots, const RegisteredObject* owner, uint32_t successCode,
                                               uint32_t cancelCode, uint32_t failureCode) {
    if (!gameRoom_) return;
    gameRoom_->SetPassword(password);
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qencreategamestatus.con");
    if (auto* screen = dynamic_cast<QenCreateGameStatus*>(services.TopPrompt()))
        screen->Start(gameName, mapName, password, static_cast<uint32_t>(gameType), static_cast<uint32_t>(careerFlag),
                      static_cast<uint32_t>(playerSlots), gameRoom_, owner, successCode, cancelCode, failureCode);
    gameRoom_->SetHosting();
}

// Works like the hosting counterpart, but leaves the room unmarked as host. Without a game room
// neither script is run.
void LobbyClient::RunQenJoinGameStatusScript(const char* gameName, const char* password, const RegisteredObject* owner,
                                             uint32_t successCode, uint32_t cancelCode, uint32_t failureCode) {
    if (!gameRoom_) return;
    gameRoom_->SetPassword(password);
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qenjoingamestatus.con");
    if (auto* screen = dynamic_cast<QenJoinGameStatus*>(services.TopPrompt()))
        screen->Start(gameName, password, gameRoom_, owner, successCode, cancelCode, failureCode);
}

// Puts the messages back ahead of those already waiting, in their old order. Taking them from the
// back does this: with X waiting and A, B returned, B goes in front first and then A, which gives
// A, B, X.
void QenRoom::ReturnReceived(std::deque<std::unique_ptr<NetMessage>> messages) {
    while (!messages.empty()) {
        received_.push_front(std::move(messages.back()));
        messages.pop_back();
    }
}

// Makes both screens creatable by class name, the same names that GetClassName returns. This has
// to happen before the scripts that bring the screens up are run.
void RegisterGameStatusScreens() {
    RegisterPromptClass("QenCreateGameStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenCreateGameStatus(background, size, fill);
    });
    RegisterPromptClass("QenJoinGameStatus", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenJoinGameStatus(background, size, fill);
    });
}

} // namespace lobby
