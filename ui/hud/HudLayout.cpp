#include "ui/hud/HudLayout.h"

namespace {

// The team of a squad slot's pair: 1-2 red, 3-4 blue, 6-7 orange, 8-9 green.
int32_t PairTeam(int32_t role) {
    switch (role) {
    case 1:
    case 2: return 0;
    case 3:
    case 4: return 1;
    case 6:
    case 7: return 3;
    default: return 4;
    }
}

} // namespace

HudLayoutChoice ChooseHudLayout(int32_t gameType, int32_t role, int32_t side) {
    if (gameType == 1 || gameType == 3) return {"UIDeathmatch.dat", 2, kNoTeam, false};
    bool mapped = false;
    if (role < 0 || role > 9) {
        // No row holds such a role: it takes the row of its side's officer.
        role = side == 1 ? 6 : 1;
        mapped = true;
    }
    const bool leader = role == 0 || role == 5;
    if (gameType == 2) {
        if (leader) return {"UIDMLead.dat", 3, kNoTeam, mapped};
        return {"UIDMOfficer.dat", 4, PairTeam(role), mapped};
    }
    if (leader) return {"UIOfficerLead.dat", 0, kNoTeam, mapped};
    return {"UIOfficer.dat", 1, PairTeam(role), mapped};
}
