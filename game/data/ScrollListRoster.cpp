/*
 * Rows are counted and looked up by walking the roster afresh, skipping hidden players.
 */
#include "game/data/ScrollListRoster.h"

int32_t RosterScrollList::GetItemCount() {
    int32_t shown = 0;
    for (int32_t i = 0, n = roster_.GetPlayerCount(); i < n; ++i)
        shown += roster_.GetPlayer(i).hidden ? 0 : 1;
    return shown;
}

const char* RosterScrollList::GetItemText(int32_t index) {
    if (index < 0) return "";
    for (int32_t i = 0, n = roster_.GetPlayerCount(); i < n; ++i) {
        const RosterEntry player = roster_.GetPlayer(i);
        if (player.hidden) continue;
        // The index counts down over shown players only, reaching 0 at the wanted one.
        if (index-- == 0) return player.name ? player.name : "";
    }
    return "";
}
