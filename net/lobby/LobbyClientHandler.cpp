// The lobby client's picture of the service, from the events of its own
// queue and of its rooms: the servers, the version check, the patch and the
// message of the day, the room directory and whether this machine can be
// reached from outside.
#include <cstring>
#include <string>

#include "engine/SortedIndex.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/ServerPicker.h"
#include "online/core/ReadBuffer.h"
#include "online/services/AuthContext.h"
#include "online/services/GetDirOp.h"
#include "online/services/MultiPingOp.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"

namespace lobby {

namespace {

constexpr size_t kMaxVersionText = 511;
constexpr size_t kMaxFixedRoomText = 495;
constexpr uint32_t kRoomDirectoryFlags = 0x6000622;
constexpr uint32_t kDirectoryTimeoutMs = 10000;
constexpr uint32_t kFirewallWaitMs = 15000;
// Tested against a group's flags: 0x6 holds the bit and marks the room closed, 0x3 does not.
constexpr uint32_t kGroupClosedBit = 0x4;
// The captain id of a group that has none; any other value, 0 included, counts as a captain.
constexpr uint16_t kNoCaptain = 0xFFFF;
constexpr int32_t kBrowserReply = 39;

// A data object's bytes as text: up to its first NUL, at most `limit` characters.
std::string DataText(const QenAPI::SmartPtr<QenAPI::ByteBuffer>& data, size_t limit) {
    if (!data) return {};
    const char* bytes = reinterpret_cast<const char*>(data->GetData());
    const size_t size = data->GetLength();
    size_t n = 0;
    // The size is tested before the byte is read, because the buffer need not end with a NUL.
    while (n < size && n < limit && bytes[n])
        ++n;
    return std::string(bytes, n);
}

// Codes below 0x100 keep their value in one byte and the rest become '?'; a character stored as a
// surrogate pair gives two of them. The limit counts output characters.
std::string Narrow(const std::u16string& text, size_t limit) {
    std::string out;
    for (char16_t c : text) {
        if (out.size() >= limit) break;
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

// Widens byte by byte, the reverse of Narrow for codes below 0x100. The cast to unsigned char
// matters where char is signed: without it 0xE9 would become 0xFFE9. Null gives empty text.
std::u16string Wide(const char* text) {
    std::u16string out;
    for (const char* p = text ? text : ""; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

bool SameNoCase(const std::string& a, const char* b) {
    return CompareNoCase(a.c_str(), b) == 0;
}

// Each entry ends with ';'; text after the last one is no entry.
bool VersionListed(const std::string& list) {
    size_t start = 0;
    // With "2.0;2.1;" the first round compares "2.0" (0 to 3), the second starts at 4 and finds
    // "2.1". In "2.0;2.1" the second entry has no ';' and is not seen, so the answer is false.
    for (size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1)
        if (SameNoCase(list.substr(start, end - start), kGameVersion)) return true;
    return false;
}

int32_t PayloadStatus(const uint8_t* payload, uint32_t length) {
    int32_t status = 0;
    // A missing or short payload gives -1, a failure that OnFirewallTested takes neither for
    // blocked nor for reachable.
    if (!payload || length < sizeof status) return -1;
    std::memcpy(&status, payload, sizeof status);
    return status;
}

// "~%02d~%s~%s~": a leading '~' and at least four in all.
bool ParseFixedRoom(const std::string& text, int32_t& number, std::string& name, std::string& description) {
    if (text.empty() || text[0] != '~') return false;
    // The positions of the first four '~'. "~07~Lobby~Main hall~" has them at 0, 3, 9 and 19,
    // which gives number 7, the name "Lobby" (5 characters from 4) and the description "Main hall"
    // (9 from 10). Text after the fourth is ignored.
    size_t marks[4];
    size_t found = 0;
    for (size_t i = 0; i < text.size() && found < 4; ++i)
        if (text[i] == '~') marks[found++] = i;
    if (found < 4) return false;
    number = 0;
    // Stops at the first character that is no digit, and once the number has reached 1000, so it
    // cannot exceed 9999 or overflow. No digits at all give 0.
    for (size_t i = marks[0] + 1; i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 1000; ++i)
        number = number * 10 + (text[i] - '0');
    name = text.substr(marks[1] + 1, marks[2] - marks[1] - 1);
    description = text.substr(marks[2] + 1, marks[3] - marks[2] - 1);
    return true;
}

// The entry of that name, or a new one at the end.
RoomEntry& FindOrAdd(RoomList& rooms, const std::string& name) {
    // Lets a fixed room and a routing group of the same name share one entry, whichever is read
    // first. The reference lasts only until the list is cleared.
    if (RoomEntry* entry = rooms.Find(name.c_str())) return *entry;
    auto* entry = new RoomEntry;
    entry->name.Assign(name.c_str());
    return *rooms.Append(entry);
}

} // namespace

// Updates the client's own state first and passes the event to the base class last, so a listener
// that reads the client on an event finds the new state. One case returns early: a directory
// answer that was turned into a failure.
void LobbyClient::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                               const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port) {
    switch (static_cast<int32_t>(type)) {
    case kLobbyDirectoryRead: {
        LobbyEvent* event = CurrentLobbyEvent();
        // The cast gives null when there is no current event or it carries another kind of
        // operation; the event is then passed on without being read here.
        QenAPI::SmartPtr<QenAPI::GetMultiDirOp> op(
            event ? dynamic_cast<QenAPI::GetMultiDirOp*>(event->operation.get()) : nullptr);
        if (op && OnServiceDirectory(op)) {
            // The same operation comes back as the failure; only that one reaches the listener.
            TakeLobbyEventOperation<QenAPI::GetMultiDirOp>();
            return;
        }
        break;
    }
    case kLobbyRoomDirectoryRead:
        // A failed room query is passed on as well, so the listener hears of it although the list
        // stays as it was.
        if (auto op = TakeLobbyEventOperation<QenAPI::GetDirOp>()) OnRoomDirectory(op);
        break;
    case kLobbyRegistered:
        OnRegistered();
        break;
    case kLobbyFirewallTested:
        OnFirewallTested(payload, payloadLength);
        break;
    case kBrowserReply:
        // A reply that comes with no browser open, or with fewer than the four bytes of the stamp,
        // changes nothing here.
        if (GameListScreen* browser = GameListScreen::Current(); browser && payload && payloadLength >= 4) {
            uint32_t stamp = 0;
            std::memcpy(&stamp, payload, sizeof stamp);
            browser->OnServerPingResponse(stamp, static_cast<uint32_t>(connection));
        }
        break;
    case kLobbyServersPinged: {
        // The op stays in the event for the screen that asked.
        LobbyEvent* event = CurrentLobbyEvent();
        if (auto* op = event ? dynamic_cast<QenAPI::MultiPingOp*>(event->operation.get()) : nullptr)
            ApplyServerPings(gameServers_, op->GetStatus(), op->GetDone());
        break;
    }
    case kLobbyServerPinged:
        OnServerPinged(payload, payloadLength);
        break;
    default:
        break;
    }
    LobbyModule::OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
}

// Sorts a successful answer by directory path into login servers, profile servers, chat servers
// with version texts, and game servers. It then decides whether a login is possible at all; true
// tells OnNetMessage to hold the event back.
bool LobbyClient::OnServiceDirectory(const QenAPI::SmartPtr<QenAPI::GetMultiDirOp>& op) {
    // This test also ends the round trip of an unusable answer: the operation returns with status
    // -1201, gives false here and goes on to the listener instead of being finished again.
    if (op->GetStatus() != 0) return false;
    // Entries held from an earlier answer die here, so pointers to them must not be kept across a
    // directory read.
    gameServers_.clear();
    for (const auto& request : op->GetRequests()) {
        // Each path has its own status, so one that failed is skipped without spoiling the others.
        if (!request || request->Status != 0) continue;
        const std::u16string& path = request->Path;
        if (path == kAuthPath || path == kProfilePath) {
            // Both paths are read alike and differ only in the context that collects their valid
            // addresses.
            QenAPI::ServerContext& servers = path == kAuthPath ? *authServers_ : *profileServers_;
            for (const auto& entity : request->Entities) {
                const QenAPI::IPAddr address = entity->GetNetAddress();
                if (address.IsValid()) servers.AddAddress(address);
            }
        } else if (path == kChatPath) {
            for (const auto& entity : request->Entities) {
                if (entity->Name == kRoutingServiceName) {
                    auto entry = std::make_unique<ServerAddressEntry>();
                    entry->address = entity->GetNetAddress();
                    entry->name.Assign(Narrow(entity->DisplayName, 255).c_str());
                    chatServers_.push_back(std::move(entry));
                } else if (entity->Type == QenAPI::DirEntity::kDirectory) {
                    // The version texts are data objects of the directories under the chat path,
                    // known by their type. Only names made by SetEditionKeys match, so texts for
                    // another edition are ignored.
                    for (const auto& object : entity->DataObjects)
                        for (int k = 0; k < kVersionKeyCount; ++k)
                            if (object.DataType == versionKeys_[k])
                                StoreVersionKey(k, DataText(object.Data, kMaxVersionText));
                }
            }
        } else if (path == kGamePath) {
            for (const auto& entity : request->Entities) {
                if (entity->Name != kRoutingServiceName) continue;
                auto entry = std::make_unique<ServerAddressEntry>();
                entry->address = entity->GetNetAddress();
                entry->name.Assign(Narrow(entity->DisplayName, 255).c_str());
                gameServers_.push_back(std::move(entry));
            }
        }
    }
    // One login server and one chat server are the least a login needs; missing profile or game
    // servers do not fail the answer.
    const bool unusable = authServers_->Count() == 0 || chatServers_.empty();
    // The login in progress goes to the library whatever the answer held.
    auth_->SetUserName(Wide(userName_.Text()));
    auth_->SetPassword(Wide(password_.Text()));
    // Done last, after the servers and the login have been stored, so the failure finds the
    // client's state complete.
    if (unusable) op->ForceFinish(kServiceNotFound);
    return unusable;
}

void LobbyClient::StoreVersionKey(int key, const std::string& text) {
    switch (key) {
    case kValidVersionsKey:
        validVersions_.Assign(text.c_str());
        // An empty list accepts this version. "2.0;" rejects it, "2.0;2.1;" does not.
        versionRejected_ = text.empty() || VersionListed(text) ? 0 : 1;
        break;
    case kPatchUrlKey:
        // Set even for empty text, so it says only that the directory had the key; the message of
        // the day counts as present only when it has text.
        patchUrlPresent_ = 1;
        patchUrl_.Assign(text.c_str());
        break;
    case kPatchFileKey:
        patchFile_.Assign(text.c_str());
        break;
    case kMotdKey:
        motd_.Assign(text.c_str());
        motdPresent_ = text.empty() ? 0 : 1;
        break;
    default:
        break;
    }
}

void LobbyClient::QueryRooms(const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    // The answer arrives solely as an event in this queue, so without one there is nothing to ask
    // for.
    if (!queue) return;
    QenAPI::SmartPtr<QenAPI::GetDirOp> op(new QenAPI::GetDirOp(directoryServers_));
    op->Request().Path = kChatPath;
    op->Request().GetFlags = kRoomDirectoryFlags;
    // The two kinds of data object that OnRoomDirectory reads; a new kind needs a change in both
    // places.
    op->Request().DataTypes = {kGroupsType, kFixedRoomsType};
    op->SetCompletion(MakeLobbyCompletion(PostRoomDirectoryRead, queue));
    op->RunAsync(kDirectoryTimeoutMs);
}

RoomEntry* LobbyClient::FindRoom(const char* name) {
    // The entry belongs to the list and goes when the next successful room query clears it, so it
    // must not be kept.
    return rooms_->Find(name);
}

void LobbyClient::OnRoomDirectory(const QenAPI::SmartPtr<QenAPI::GetDirOp>& op) {
    // A failed query keeps the rooms of the last good one.
    if (op->GetStatus() != 0) return;
    RoomList& rooms = *rooms_;
    // The list is rebuilt from nothing, so rooms the service no longer names disappear.
    rooms.Clear();
    for (const auto& entity : op->GetRequest()->Entities) {
        if (entity->Name != kRoutingServiceName) continue;
        const QenAPI::IPAddr server = entity->GetNetAddress();
        for (const auto& object : entity->DataObjects) {
            if (!object.Data) continue;
            if (object.DataType == kFixedRoomsType) {
                // Made without a connection and never run: it serves only to parse the bytes
                // already at hand.
                QenAPI::RoutingReadDataObjectOp reader(nullptr);
                reader.ParseObjects(object.Data->GetData(), object.Data->GetLength());
                for (const auto& fixed : reader.Objects) {
                    int32_t number = 0;
                    std::string name, description;
                    // The first text that does not parse ends this data object; the rooms read
                    // before it stay.
                    if (!ParseFixedRoom(DataText(fixed->Data, kMaxFixedRoomText), number, name, description)) break;
                    RoomEntry& entry = FindOrAdd(rooms, name);
                    entry.server = server;
                    entry.roomNumber = static_cast<uint8_t>(number);
                    entry.name.Assign(name.c_str());
                    entry.description.Assign(description.c_str());
                }
            } else if (object.DataType == kGroupsType) {
                QenAPI::RoutingGetGroupListOp reader(nullptr);
                reader.ParseGroupList(object.Data->GetData(), object.Data->GetLength());
                for (const auto& [id, group] : reader.Groups) {
                    const std::string name = Narrow(group->Name, 64);
                    // For a room that is also a fixed one this adds the live state, such as the
                    // member count and group id, and leaves its number and description alone.
                    RoomEntry& entry = FindOrAdd(rooms, name);
                    entry.server = server;
                    entry.closed = (group->GroupFlags & kGroupClosedBit) ? 1 : 0;
                    entry.captain = group->CaptainId != kNoCaptain ? 1 : 0;
                    entry.memberCount = group->MemberCount;
                    entry.groupId = group->GroupId;
                    entry.name.Assign(name.c_str());
                }
            }
        }
    }
    // Name order under the order the rooms screen chose.
    const RoomCompare chosen = rooms.Compare();
    rooms.SetCompare(CompareRoomName);
    rooms.Sort(-1, nullptr);
    rooms.SetCompare(chosen);
    rooms.Sort(-1, nullptr);
}

void LobbyClient::OnRegistered() {
    // One test at a time, and none once the answer is known. Both rooms can register, so this may
    // be called while a test is still running.
    if (connectionTest_ || QenFirewallState() != kFirewallUntested || !chatRoom_) return;
    const QenAPI::SmartPtr<QenAPI::RoutingConnection>& connection = chatRoom_->Connection();
    // Checked before the running mark is set: with the mark set and no test started, no answer
    // would come to clear it and later registrations would skip the test.
    if (!connection || !queue_) return;
    connectionTest_ = true;
    const int32_t netPort = LobbyNetPort();
    // The port on which the game takes TCP connections; the server connects back there.
    connection->DetectFirewall(static_cast<uint16_t>(netPort + 1), kFirewallWaitMs, 1,
                               MakeLobbyCompletion(PostFirewallTested, queue_));
}

void LobbyClient::OnFirewallTested(const uint8_t* payload, uint32_t length) {
    const int32_t status = PayloadStatus(payload, length);
    // Only these two statuses settle the question. Any other, such as the -1 of a short payload,
    // leaves the state as it was, so if it is still untested a later registration tries again.
    if (status == kFirewallConnectFailure) SetQenFirewallState(kFirewallBlocked);
    if (status == 0) SetQenFirewallState(kFirewallReachable);
    // Cleared whatever the outcome, or no further test could start.
    connectionTest_ = false;
}

} // namespace lobby
