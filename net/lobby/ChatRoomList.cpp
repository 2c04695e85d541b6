/*
 * Presents the lobby client's rooms as rows of a column list. The source keeps no copy: each call
 * looks up the current client again, so one shared source keeps working when the client changes or
 * is gone. Registration ties a container kind to a column list over that source.
 */
#include "net/lobby/ChatRoomList.h"

#include "game/data/ColumnList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/RoomList.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/SpriteControl.h"

namespace lobby {

namespace {
RoomList* CurrentRooms() {
    LobbyClient* client = LobbyClient::Instance();
    return client ? &client->Rooms() : nullptr;
}
} // namespace

int32_t ChatRoomListSource::GetEntryCount() const {
    const RoomList* rooms = CurrentRooms();
    return rooms ? rooms->Count() : 0;
}

ColumnListEntry ChatRoomListSource::GetEntry(int32_t index) const {
    const RoomList* rooms = CurrentRooms();
    // Valid rows run from 0 to the count less one; outside them the entry is empty.
    if (!rooms || index < 0 || index >= rooms->Count()) return {};
    const RoomEntry& room = *rooms->At(index);
    return {room.name.Text(), static_cast<int32_t>(room.memberCount), room.description.Text(),
            static_cast<uint32_t>(room.closed)};
}

int32_t ChatRoomListSource::SortBy(const char* key, int32_t selected) {
    RoomList* rooms = CurrentRooms();
    if (!rooms) return selected;
    // Stays -1 unless the sort reports a new row for the selection. A refused sort returns the old
    // selection instead.
    int32_t row = -1;
    if (!rooms->SortByColumn(key, selected, &row)) return selected;
    return row;
}

ChatRoomListSource& TheChatRoomListSource() {
    static ChatRoomListSource source;
    return source;
}

void RegisterChatRoomList() {
    RegisterContainerType("qenchatroomlist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new ColumnList(parameter, TheChatRoomListSource(), &container.rect);
    });
}

} // namespace lobby
