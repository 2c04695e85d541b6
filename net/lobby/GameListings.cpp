// Hosted games' listings: the chat room publishes the game this machine hosts
// as a data object of its group, and every room keeps the games its members
// list, as received, for the browser and the join.
#include <cstring>
#include <string>

#include "engine/SortedIndex.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/ModManager.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomParent.h"
#include "net/lobby/SessionServices.h"
#include "online/core/ByteBuffer.h"
#include "online/core/StringConvert.h"
#include "online/services/AuthContext.h"
#include "online/services/RoutingConnection.h"
#include "platform/sockets.h"

namespace lobby {

namespace {

// Creating, subscribing to and unsubscribing from listings pass these same flags.
constexpr uint8_t kListingObjectFlags = 1;
constexpr uint16_t kAnyLink = 0xFFFF;
constexpr uint16_t kGameGroupPlayers = 32;
constexpr uint32_t kGameGroupFlags2 = 0x603;
constexpr uint32_t kPasswordBit = 0x1;

// Reads low byte first, one byte at a time, so a field needs no alignment (offset 210 is not a
// multiple of four): 01 02 00 00 gives 513. The casts come before the shifts to keep the top byte
// out of a signed int.
uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The inverse of U32At: 513 is written as 01 02 00 00.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bounded copy that always terminates; the rest of the field is zero.
void PutText(uint8_t* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    // A null text leaves the field empty; a 32-byte field holds at most 31 characters.
    if (text) std::strncpy(reinterpret_cast<char*>(field), text, size - 1);
}

// Stops at the first zero or at the field's end, so received text that fills its field without a
// terminator is still read within bounds.
std::string FieldText(const uint8_t* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// Creation and deletion both build the object's name here, so a listing is deleted under the name
// it was created with. A null game name gives the bare prefix.
std::u16string ListingName(const char* gameName) {
    return QenAPI::StringToWString(std::string(kGameInfoPrefix) + (gameName ? gameName : ""));
}

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

} // namespace

// One data type per group: group 12 gives kGameInfoName followed by "12". A publisher and a
// subscriber meet only when both use the same group id.
std::string ListingDataType(uint16_t groupId) {
    return kGameInfoName + std::to_string(groupId);
}

// Replaces out with the record, the download address, the mods and then the players, the sizes
// IsUsableListing adds up on the receiving side. A change of layout has to be made in both. The
// caller's record is modified too: its download flag and both counts are filled in here.
void SerializeGameInfo(uint8_t (&record)[kListingRecordSize], std::vector<uint8_t>& out, const char* downloadAddress,
                       const std::vector<ListingPlayer>& players) {
    const std::vector<RequiredMod> mods = TheSessionServices().ActiveMods();
    // Non-zero says that a download block follows the record. It is set even for an empty address,
    // because the block is appended regardless.
    Put32(record + 210, 1);
    Put32(record + kListingModCountAt, static_cast<uint32_t>(mods.size()));
    Put32(record + kListingPlayerCountAt, static_cast<uint32_t>(players.size()));
    out.clear();
    out.reserve(kListingRecordSize + kListingDownloadSize + mods.size() * kListingModSize +
                players.size() * kListingPlayerSize);
    // The flag and the counts must be in the record by now, since this copies it.
    AppendBytes(out, record, kListingRecordSize);
    uint8_t download[kListingDownloadSize];
    PutText(download, sizeof download, downloadAddress);
    AppendBytes(out, download, sizeof download);
    for (const RequiredMod& mod : mods) {
        uint8_t entry[kListingModSize];
        PutText(entry, 32, mod.name);
        Put32(entry + 32, mod.checksum);
        AppendBytes(out, entry, sizeof entry);
    }
    for (const ListingPlayer& player : players) {
        uint8_t entry[kListingPlayerSize];
        entry[0] = player.firewall;
        entry[1] = player.computer;
        PutText(entry + 2, 32, player.name.c_str());
        AppendBytes(out, entry, sizeof entry);
    }
}

// Checks the version and that the blocks announced by the record fit in the length; bytes beyond
// them are accepted. The length test comes first, so the flag and the counts are read from bytes
// that exist.
bool IsUsableListing(const uint8_t* data, uint32_t length) {
    if (!data || length < kListingRecordSize || data[0] != kListingVersion) return false;
    // 64 bits, because the counts come from the sender: 0x80000000 entries of an even size would
    // come to 0 in 32 bits and pass the length test.
    uint64_t needed = kListingRecordSize;
    if (U32At(data + 210) != 0) needed += kListingDownloadSize;
    needed += uint64_t{U32At(data + kListingModCountAt)} * kListingModSize;
    needed += uint64_t{U32At(data + kListingPlayerCountAt)} * kListingPlayerSize;
    return needed <= length;
}

// Builds the first listing from a zeroed record, with this machine's user as its one player. Two
// groups are involved: the argument groupId goes into the record for those who join, while the
// room's own groupId_ chooses the data type under which the members see it.
void QenRoom::CreateGameInfo(const char* gameName, const char* mapName, const char* password, uint8_t gameType,
                             uint32_t careerFlag, uint8_t playerSlots, const char* addressA, const char* addressB,
                             uint16_t groupId) {
    uint8_t record[kListingRecordSize] = {};
    record[0] = kListingVersion;
    PutText(record + 2, kListingNameField, gameName);
    PutText(record + 66, 32, mapName);
    // The map table's entries carry no sub-type label: the field stays empty.
    const DropInMission* mission = mapName ? TheSetupLinks().FindDropInMission(mapName) : nullptr;
    // A map without a drop-in mission is listed with checksum 0.
    Put32(record + 162, mission ? mission->checksum : 0);
    record[166] = 1;
    record[167] = playerSlots;
    record[168] = gameType;
    record[169] = static_cast<uint8_t>(GetDifficulty());
    record[170] = 1;
    // The password itself stays out of the record; members learn only whether there is one. Null
    // and empty both count as none.
    record[171] = password && *password ? kPasswordBit : 0;
    PutText(record + kListingAddressAt, kListingAddressField, addressA);
    // inet_addr gives network order, which the browser expects. ShowInBrowser reads the value back
    // with U32At, so it arrives unchanged.
    Put32(record + kListingPingAddressAt, plat::inet_addr(addressA ? addressA : ""));
    Put32(record + kListingSecondPingAddressAt, plat::inet_addr(addressB ? addressB : ""));
    // Two single bytes, low first, for U16At: group 0x0102 is stored as 02 01. Put32 would
    // overwrite the two bytes after the field.
    record[kListingGroupAt] = static_cast<uint8_t>(groupId);
    record[kListingGroupAt + 1] = static_cast<uint8_t>(groupId >> 8);
    const QenGameRoom* game = parent_.TheGameRoom();
    // Four bytes are written here, of which OnListing reads the low two. Without a game room the
    // host is 0.
    Put32(record + kListingHostAt, game ? game->OwnClientId() : 0);
    Put32(record + 222, TheSetupLinks().GetLocalDataChecksum());
    Put32(record + 226, careerFlag);

    ListingPlayer self;
    self.firewall = QenFirewallState() == kFirewallReachable ? 0 : 1;
    // Without an auth context the player is still listed, with an empty name.
    if (const QenAPI::SmartPtr<QenAPI::AuthContext> auth = parent_.RoomAuthContext())
        self.name = QenAPI::WStringToString(auth->GetUserName());
    std::vector<uint8_t> data;
    // The temporary URL string lives until the call returns, so its c_str() stays valid
    // throughout.
    SerializeGameInfo(record, data, TheSessionServices().MissionDownloadUrl(mapName ? mapName : "").c_str(), {self});
    if (!connection_) return PromptOwnerKey("LostServerConn");
    connection_->CreateDataObject(kListingObjectFlags, ownClientId_, ListingDataType(groupId_), ListingName(gameName),
                                  new QenAPI::ByteBuffer(data.data(), static_cast<uint32_t>(data.size()), false),
                                  Completion(PostGameInfoPublished));
}

// Lists a game again from an existing record, which must have at least kListingRecordSize readable
// bytes. A copy gets the new server address, group and host, and the players come from the current
// setup; the source is left as it was. Unlike CreateGameInfo, it passes no completion and returns
// without a prompt when there is no connection.
void QenRoom::PublishGameInfo(const uint8_t* source, const char* serverAddress) {
    if (!source) return;
    uint8_t record[kListingRecordSize];
    std::memcpy(record, source, sizeof record);
    const std::string gameName = FieldText(record + 2, kListingNameField);
    PutText(record + kListingAddressAt, kListingAddressField, serverAddress);
    const QenGameRoom* game = parent_.TheGameRoom();
    const uint16_t hostId = game ? game->OwnClientId() : 0;
    const uint16_t group = game ? game->GroupId() : kNoGroup;
    record[kListingGroupAt] = static_cast<uint8_t>(group);
    record[kListingGroupAt + 1] = static_cast<uint8_t>(group >> 8);
    Put32(record + kListingHostAt, hostId);

    std::vector<ListingPlayer> players;
    const GameSetup& setup = TheSessionServices().Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        const PlayerInfo* info = setup.PlayerAt(i);
        players.push_back({info->firewall, info->computer, info->name.Text()});
    }
    std::vector<uint8_t> data;
    const std::string download = TheSessionServices().MissionDownloadUrl(FieldText(record + 66, 32).c_str());
    SerializeGameInfo(record, data, download.c_str(), players);
    if (!connection_) return;
    connection_->CreateDataObject(
        kListingObjectFlags, ownClientId_, ListingDataType(groupId_), ListingName(gameName.c_str()),
        new QenAPI::ByteBuffer(data.data(), static_cast<uint32_t>(data.size()), false), nullptr);
}

// The game leaves this room's list and the browser at once, without waiting for the server's
// answer and even when there is no connection.
void QenRoom::DeleteGameInfo(const char* gameName) {
    if (!gameName) return;
    if (connection_)
        connection_->DeleteDataObject(ownClientId_, ListingDataType(groupId_), ListingName(gameName), nullptr);
    RemoveGame(gameName);
}

// Ignores case and returns the first match. The index, when asked for, is -1 if nothing is found.
// The game still belongs to games_: the pointer is good until that entry is replaced or removed.
const RoomGame* QenRoom::FindGame(const char* gameName, int32_t* index) const {
    if (index) *index = -1;
    if (!gameName) return nullptr;
    for (int32_t i = 0; i < games_.Count(); ++i)
        if (CompareNoCase(games_.At(i)->name.Text(), gameName) == 0) {
            if (index) *index = i;
            return games_.At(i);
        }
    return nullptr;
}

// The group comes from the parent's room table, by the lookup name. Both checks precede the end of
// the old subscription, so a call that fails here leaves the old one running.
void QenRoom::SubscribeGameList() {
    const RoomEntry* entry = parent_.Rooms().Find(lookupName_.Text());
    if (!entry) return PromptOwnerText("Unable to get current room ID.");
    if (!connection_) return PromptOwnerKey("LostServerConn");
    EndGameListSubscription();
    gameListSubscription_ = connection_->SubscribeDataObject(kAnyLink, ListingDataType(entry->groupId),
                                                             kListingObjectFlags, Completion(PostSubscription));
}

// Does nothing when no subscription is held, so its callers need not check first.
void QenRoom::EndGameListSubscription() {
    if (QenAPI::SmartPtr<QenAPI::AsyncOp> op = std::move(gameListSubscription_)) op->Kill(false);
}

// The group id must be the one subscribed with, as it forms the data type. The local operation is
// ended even if the connection is gone.
void QenRoom::UnsubscribeGameList(uint16_t groupId) {
    EndGameListSubscription();
    if (!connection_) return PromptOwnerKey("LostServerConn");
    connection_->UnsubscribeDataObject(kAnyLink, ListingDataType(groupId), kListingObjectFlags, nullptr);
}

// Games received before the browser existed are replayed into it; later ones reach it through
// OnListing. Null detaches the browser.
void QenRoom::AttachGameBrowser(GameListScreen* browser) {
    browser_ = browser;
    if (!GameBrowser()) return;
    for (int32_t i = 0; i < games_.Count(); ++i)
        ShowInBrowser(*games_.At(i));
}

GameListScreen* QenRoom::GameBrowser() const {
    // A browser that has gone (or been replaced) is not fed.
    return browser_ && browser_ == GameListScreen::Current() ? browser_ : nullptr;
}

// Reads fixed offsets without a length check, relying on OnListing to admit only data that passed
// IsUsableListing.
void QenRoom::ShowInBrowser(const RoomGame& game) const {
    GameListScreen* browser = GameBrowser();
    if (!browser) return;
    const uint8_t* data = game.data.data();
    // Real ping addresses are handed over only outside a game room and when the setup value is 0;
    // otherwise both are given as unknown.
    const bool pingable = !IsGameRoom() && U32At(data + kListingSetupValueAt) == 0;
    browser->OnShortGameInfo(data, static_cast<uint32_t>(game.data.size()),
                             pingable ? U32At(data + kListingPingAddressAt) : kUnknownAddress,
                             pingable ? U32At(data + kListingSecondPingAddressAt) : kUnknownAddress, 0);
}

// Keeps a copy of the whole payload beside the fields parsed from it. A listing whose name differs
// only in case replaces the earlier one: "ALPHA" after "Alpha" leaves one entry, spelled "ALPHA".
// False means the data was dropped.
bool QenRoom::OnListing(const uint8_t* payload, uint32_t length) {
    // Another member's data: one that cannot be read whole is dropped.
    if (!IsUsableListing(payload, length)) return false;
    auto* game = new RoomGame;
    game->data.assign(payload, payload + length);
    game->name = Str(FieldText(payload + 2, kListingNameField).c_str());
    game->groupId = U16At(payload + kListingGroupAt);
    game->hostId = U16At(payload + kListingHostAt);
    game->serverAddress = Str(FieldText(payload + kListingAddressAt, kListingAddressField).c_str());
    ShowInBrowser(*game);
    int32_t index = -1;
    if (const RoomGame* old = FindGame(game->name.Text(), &index)) {
        // The new game takes the old one's slot before the old one is freed, so the list never
        // holds a dangling pointer.
        games_.SetAt(index, game);
        delete old;
    } else {
        games_.Add(game);
    }
    return true;
}

// The payload is taken as the bare game name, not a record, and needs no terminator because its
// length bounds it.
void QenRoom::OnListingDeleted(const uint8_t* payload, uint32_t length) {
    if (!payload) return;
    RemoveGame(FieldText(payload, length).c_str());
}

void QenRoom::RemoveGame(const char* gameName) {
    int32_t index = -1;
    const RoomGame* game = FindGame(gameName, &index);
    // The browser's row goes by the name as listed, whatever the case of the one given.
    if (GameListScreen* browser = GameBrowser()) browser->RemoveByName(game ? game->name.Text() : gameName);
    // The browser has been told by now even if the room does not know the game. The delete comes
    // last, as the name passed to the browser may belong to the game.
    if (!game) return;
    games_.RemoveAt(index);
    delete game;
}

void QenGameRoom::SetTarget(const char* name, const char* password, const char* description, uint32_t value,
                            uint16_t groupId) {
    SetName(name);
    SetLookupName(name);
    SetPassword(password);
    SetDescription(description);
    targetValue_ = value;
    // Passing kNoGroup keeps the group id already set.
    if (groupId < kNoGroup) groupId_ = groupId;
}

// Asks for a group without naming an id; OnGroupCreated reads the assigned one from the answer.
// Without a queue no completion is passed, and without a connection nothing is sent or posted.
void QenGameRoom::CreateGameGroup(const char* gameName, const char* password, uint32_t,
                                  const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    if (!connection_) return;
    connection_->CreateGroup(kNoGroup, QenAPI::StringToWString(gameName ? gameName : ""),
                             QenAPI::StringToWString(password ? password : ""), kGameGroupPlayers, 0, 1,
                             kGameGroupFlags2, queue ? MakeLobbyCompletion(PostGroupCreated, queue) : nullptr);
}

void QenGameRoom::JoinGameGroup(uint16_t groupId, const char* password,
                                const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    if (!connection_) return;
    connection_->JoinGroup(groupId, QenAPI::StringToWString(password ? password : ""), u"", 0, 0,
                           queue ? MakeLobbyCompletion(PostJoined, queue) : nullptr);
}

// The payload is a four-byte status, a two-byte group id and the server's address as text to the
// end. 00 00 00 00 07 00 is success with group 7 and an empty address.
void QenGameRoom::OnGroupCreated(const uint8_t* payload, uint32_t length) {
    if (length < 4) return;
    lastStatus_ = static_cast<int32_t>(U32At(payload));
    // A failure is kept in lastStatus_ but adds no room; success also needs the two bytes of the
    // group id.
    if (lastStatus_ != 0 || length < 6) return;
    auto* entry = new RoomEntry;
    entry->server = QenAPI::IPAddr(FieldText(payload + 6, length - 6).c_str());
    entry->memberCount = 0;
    entry->roomNumber = 1;
    entry->captain = 1;
    entry->groupId = U16At(payload + 4);
    // Name, description and password are taken from this room, not the payload, so they must be
    // set before the answer arrives.
    entry->name = name_;
    entry->description = description_;
    entry->third = password_;
    entry->closed = password_.IsEmpty() ? 0 : 1;
    parent_.Rooms().Append(entry);
}

} // namespace lobby
