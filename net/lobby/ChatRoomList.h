#pragma once
// The rooms screen's list of chat rooms: a column list over the lobby
// client's room list, registered as the container kind "qenchatroomlist".
#include "game/data/ColumnListSource.h"

namespace lobby {

// The current lobby client's rooms; none while there is no lobby client.
class ChatRoomListSource : public ColumnListSource {
public:
    int32_t GetEntryCount() const override;
    // Name, member count, description; flagged when closed.
    ColumnListEntry GetEntry(int32_t index) const override;
    // The selected room's new row; -1 when none was selected.
    int32_t SortBy(const char* key, int32_t selected) override;
};

ChatRoomListSource& TheChatRoomListSource();
void RegisterChatRoomList();

} // namespace lobby
