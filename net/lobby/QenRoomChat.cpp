// Room chat: a line goes to the room's routing group, a whisper to one member;
// lines received from members are shown in the lobby chat window.
#include <cstring>
#include <string>

#include "game/data/ChatWindow.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/RoomParent.h"
#include "online/core/StringConvert.h"
#include "online/services/RoutingConnection.h"

namespace lobby {

namespace {

constexpr uint16_t kRoomLine = 0;
constexpr uint16_t kWhisperLine = 4;
constexpr size_t kWhisperBuffer = 256;
// Event 78: u16 sender, u8 whisper flag, then the text.
constexpr uint32_t kChatHeader = 3;

} // namespace

void QenRoom::SendChat(const char* text) {
    const RoomEntry* entry = parent_.Rooms().Find(lookupName_.Text());
    if (!entry) return;
    if (!IsConnected()) return PromptOwnerKey("LostServerConn");
    connection_->SendChatTo(QenAPI::StringToWString(text ? text : ""), kRoomLine, entry->groupId, nullptr);
}

void QenRoom::SendWhisper(const char* line) {
    ChatWindow* chat = gameSession_ ? ChatWindow::GetSessionChat(nullptr, nullptr)
                                    : ChatWindow::GetLobbyChat(nullptr, nullptr);
    std::string typed(line ? line : "");
    if (typed.size() > kWhisperBuffer - 1) typed.resize(kWhisperBuffer - 1);
    const size_t space = typed.find(' ');
    if (space == std::string::npos) {
        if (chat) chat->AddLine("", LookupString("WhisperUsage"), 0, 0);
        return;
    }
    const std::string name = typed.substr(0, space);
    const std::string message = typed.substr(space + 1);
    const RoomClient* member = nullptr;
    for (int32_t i = 0; i < clients_.Count() && !member; ++i)
        if (name == clients_.At(i)->name) member = clients_.At(i);
    if (!member) {
        char text[512];
        CheckedFormat(text, sizeof text, LookupString("WhisperNotFound"), {name.c_str()});
        if (chat) chat->AddLine("", text, 0, 0);
        return;
    }
    if (chat) chat->AddLine(member->name, message.c_str(), 0, 1);
    if (!IsConnected()) return PromptOwnerKey("LostServerConn");
    connection_->SendChatTo(QenAPI::StringToWString(typed), kWhisperLine, member->clientId, nullptr);
}

void QenRoom::OnChatLine(const uint8_t* payload, uint32_t length) {
    if (length < kChatHeader) return;
    const uint16_t sender = static_cast<uint16_t>(payload[0] | payload[1] << 8);
    const RoomClient* member = FindClient(sender);
    if (!member) return;
    // The text ends at its terminator or at the end of the event, whichever comes first.
    const char* text = reinterpret_cast<const char*>(payload + kChatHeader);
    const std::string line(text, strnlen(text, length - kChatHeader));
    if (ChatWindow* chat = ChatWindow::GetLobbyChat(nullptr, nullptr))
        chat->AddLine(member->name, line.c_str(), payload[2] ? 1 : 0, 0);
}

} // namespace lobby
