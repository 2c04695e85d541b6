// The handlers of the debrief screens after a single, co-operative or career
// mission: the music, the medal movies from the first, restarting, back to
// the lobby, or recording the career mission and going on.
#include "engine/EngineUtils.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace {

constexpr uint32_t kEventStartSingle = 4;
constexpr uint32_t kEventDeleteMenus = 31;
constexpr uint32_t kEventLanLobby = 29;
constexpr uint32_t kEventOnlineLobby = 30;
constexpr int32_t kMissionSucceeded = 21;

bool Is(const char* a, const char* b) {
    return StrEqualNoCase(a, b);
}

// Shared by the three screens: the medal movies start again, and the music says how it went.
void ShowDebrief(MenuHandler& h, MenuServices& s) {
    TheMenuVariables().medalMovieState = 0;
    const bool succeeded = s.Career().GetMissionStat(kMissionSucceeded, -1, nullptr) != 0;
    h.Reply(10, h.record->Sender.Text(), succeeded ? "MedalMusic" : "Heat_Cue");
}

} // namespace

void HandleDebriefCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = h.record->Command.Text();
    if (Is(k, "Show"))
        ShowDebrief(h, *s);
    else if (Is(k, "Restart"))
        h.PostMissionEvent(kEventStartSingle);
}

void HandleCoopDebriefCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = h.record->Command.Text();
    if (Is(k, "Show")) {
        ShowDebrief(h, *s);
    } else if (Is(k, "Restart")) {
        s->PostAppEvent(kEventDeleteMenus, nullptr, 0);
        s->PostAppEvent(s->IsLanGame() ? kEventLanLobby : kEventOnlineLobby, nullptr, 0);
    }
}

void HandleCareerDebriefCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = h.record->Command.Text();
    const char* n = h.record->Sender.Text();
    if (Is(k, "Show")) {
        ShowDebrief(h, *s);
    } else if (Is(k, "Restart")) {
        h.PostMissionEvent(kEventStartSingle);
    } else if (Is(k, "SaveMission")) {
        MenuCareer& c = s->Career();
        bool victory = false;
        if (c.IsCareerOver(victory)) {
            h.Reply(1, n, victory ? "CareerWon" : "CareerLost");
            return;
        }
        c.FinishMission();
        c.Save();
        h.Reply(1, n, "CareerMission");
    }
}
