#pragma once
// The players of the game being set up, as the roster list reads them: the
// game setup record implements it (each player's name and whether the roster
// hides the player), giving the players in roster order.
#include <cstdint>

struct RosterEntry {
    const char* name = "";
    bool hidden = false; // set: the roster list leaves the player out
};

class RosterSource {
public:
    virtual ~RosterSource() = default;
    virtual int32_t GetPlayerCount() const = 0;
    // 0 <= index < GetPlayerCount(), in roster order.
    virtual RosterEntry GetPlayer(int32_t index) const = 0;
};
