#pragma once
// Which HUD layout file the player gets, by game type and place in the squad,
// with the custom chat page and the team that go to the command menu.
#include <cstdint>

inline constexpr int32_t kNoTeam = 255;

struct HudLayoutChoice {
    const char* fileName;
    int32_t customChatPage;
    int32_t team;
    // The role was outside 0-9 and the row of its side's officer was used.
    bool roleMapped;
};

// gameType: 0 co-op, 1 free-for-all, 2 team deathmatch, 3 last man standing.
// side (0 or 1) places a role outside 0-9: it gets the row of slot 1 or 6.
HudLayoutChoice ChooseHudLayout(int32_t gameType, int32_t role, int32_t side = 0);
