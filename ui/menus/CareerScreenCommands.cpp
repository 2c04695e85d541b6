// The handlers of the career chain: the personal file, the sergeant's element,
// the confirmation, the mission board, the career's element page, the van, the
// crime briefing and the platoon's history.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineUtils.h"
#include "game/app/SessionStart.h"
#include "ui/menus/ControlDataTable.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuScreen.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace {

constexpr uint32_t kEventStartSingle = 4;
constexpr uint32_t kEventSessionStart = 21;
// The officer number of the player's own character. It shares currentOfficer with the sergeants,
// who use 1 to 6.
constexpr int32_t kPlayer = 12;
constexpr int32_t kFirstNameEntry = 52;

bool Is(const char* a, const char* b) {
    return StrEqualNoCase(a, b);
}

const char* Command(MenuHandler& h) {
    return h.record->Command.Text();
}
const char* Sender(MenuHandler& h) {
    return h.record->Sender.Text();
}

// "Position3" gives 3 for the prefix "Position"; 0 when the command is not one.
int32_t NumberAfter(const char* command, const char* prefix, int32_t first, int32_t last) {
    const size_t n = std::strlen(prefix);
    // Exactly one character may follow the prefix, so "Position12" is refused and command[n] below
    // is known to exist. As 0 means no match, first has to be 1 or more.
    if (std::strlen(command) != n + 1 || !StrEqualNoCase(std::string(command, n).c_str(), prefix)) return 0;
    const int32_t digit = command[n] - '0';
    return digit >= first && digit <= last ? digit : 0;
}

void CopyName(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

// The order matters: HandleCareerMissionCommand adds an index from here to the entry number of
// "MissionA", so the menu's mission entries must follow one another in this same order. Its loop
// also counts on 16 names.
const char* const CareerMissionScreens[16] = {"MissionA", "MissionB", "MissionC", "MissionD", "MissionF", "MissionG",
                                              "MissionI", "MissionL", "MissionM", "MissionN", "MissionO", "MissionP",
                                              "MissionR", "MissionS", "MissionX", "MissionY"};

void HandlePlayerInfoCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    MenuCareer& c = s->Career();
    const char* k = Command(h);
    // Read before any command runs, so the year and race steps change the officer selected last,
    // while "SetNames" is fixed to the player.
    const int32_t o = TheMenuVariables().currentOfficer;
    if (Is(k, "IncYears"))
        c.IncOfficerYears(o);
    else if (Is(k, "DecYears"))
        c.DecOfficerYears(o);
    else if (Is(k, "IncRace"))
        c.NextOfficerRace(o);
    else if (Is(k, "DecRace"))
        c.PrevOfficerRace(o);
    else if (Is(k, "IncPerson"))
        NextPlayerPersonality();
    else if (Is(k, "DecPerson"))
        PrevPlayerPersonality();
    else if (Is(k, "Show")) {
        TheMenuVariables().currentOfficer = kPlayer;
        h.Reply(14, "None", Sender(h), kFirstNameEntry);
    } else if (Is(k, "SetNames"))
        c.FillDefaultNames(kPlayer);
}

void HandleSquadCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    // "Show" starts with the first sergeant; "Sergeant4" gives 4. Anything else, such as
    // "Sergeant7", gives 0 and leaves the selection as it was.
    int32_t sergeant = Is(k, "Show") ? 1 : NumberAfter(k, "Sergeant", 1, 6);
    if (sergeant == 0) return;
    TheMenuVariables().currentOfficer = sergeant;
    s->Career().SetElement(sergeant);
}

void HandleConfirmCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    if (Is(k, "Show")) {
        h.Reply(9, "None", Sender(h));
    } else if (Is(k, "SetPlayer")) {
        MenuCareer& c = s->Career();
        int32_t p = c.GetOfficerPersonality(kPlayer);
        // Clamped to 0 to 4, so the key is one of "MedalPersonality0" to "MedalPersonality4"; a
        // negative personality uses the first.
        p = p < 0 ? 0 : p > 4 ? 4 : p;
        char key[24];
        std::snprintf(key, sizeof key, "MedalPersonality%d", p);
        const Str medals = s->GetMenuString(key);
        // The loop reads four characters, so a shorter text leaves the medals untouched. A text of
        // "2013" sets medals 0 to 3 to 2, 0, 1 and 3.
        if (medals.Length() < 4) return;
        for (int32_t m = 0; m < 4; ++m)
            c.SetOfficerMedal(kPlayer, m, medals.Text()[m] - '0');
    }
}

void HandleCareerMissionCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    const char* n = Sender(h);
    if (Is(k, "Show")) {
        h.Reply(10, n, "Heat_Cue");
        h.Reply(12, "None", "None");
        // Looked up once and kept, with -1 for not yet known. The menu has to be selected before
        // FindEntry, which searches the current definition's own entries and would otherwise
        // search the top-level ones. The table stays on this menu afterwards.
        if (missionPageBase == -1) {
            if (ControlDataTable* table = MenuTable("M3nu.dat")) {
                table->ClearCurrent();
                table->SelectMenu("CareerMission_Main");
                missionPageBase = table->FindEntry("MissionA");
            }
        }
        MenuCareer& c = s->Career();
        int32_t hidden = 0;
        for (int32_t i = 0; i < 16; ++i) {
            if (c.HasMissionRecord(CareerMissionScreens[i])) continue;
            // A mission without a record sends reply 7 for its entry: with a base of 10,
            // "MissionD" is i = 3 and so entry 13.
            h.Reply(7, n, n, missionPageBase + i);
            ++hidden;
        }
        const Str last = c.GetLastHistoryName();
        // The empty name has to be caught here, because the page below is chosen by the name's
        // last character.
        if (hidden == 16 || last.Length() == 0) {
            h.Reply(1, n, "CareerInfoNone");
        } else {
            char page[32];
            // "MissionD" as the last history name gives "CareerInfoDa".
            std::snprintf(page, sizeof page, "CareerInfo%ca", last.Text()[last.Length() - 1]);
            h.Reply(1, n, page);
        }
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("CareerMission");
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    }
}

void HandleCareerElementCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    const char* n = Sender(h);
    if (Is(k, "Show")) {
        // 78 is also what "Position1" gives, so the page opens on the first position.
        TheMenuVariables().currentOfficer = 78;
        h.Reply(1, n, "PlayerBioText");
        h.Reply(1, n, "CareerBioText");
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("CareerElement");
    } else if (const int32_t position = NumberAfter(k, "Position", 1, 8)) {
        // "Position1" to "Position8" become officers 78 to 85. A 0 from NumberAfter fails the
        // condition above and lets the next test run.
        TheMenuVariables().currentOfficer = 77 + position;
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    }
}

namespace {

// The custom career's mission starts the way a network game sets up.
void StartCustomCareerMission(MenuServices& s) {
    MenuCareer& c = s.Career();
    s.SelectOfficerProfile(c.GetOfficerFirstName(kPlayer).Text(), c.GetOfficerLastName(kPlayer).Text(),
                           c.GetOfficerNickName(kPlayer).Text(), c.GetOfficerRace(kPlayer),
                           c.GetOfficerYears(kPlayer));
    s.HideMenus();
    s.LoadMapTable();
    auto record = std::make_unique<SessionStartParams>();
    record->host = static_cast<uint32_t>(s.IsHost());
    record->lan = static_cast<uint32_t>(s.IsLanGame());
    record->singlePlayer = static_cast<uint32_t>(s.SinglePlayerMode());
    s.TakePendingTransports(*record);
    CopyName(record->gameName, sizeof record->gameName, "CUSTOMCAREER");
    CopyName(record->mapName, sizeof record->mapName, c.GetMissionName().Text());
    record->gameType = 0;
    record->maxPlayers = 1;
    // Ownership goes with the record, so all its fields must be filled before this call.
    s.PostSessionStart(std::move(record));
}

} // namespace

void HandleVanCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    const char* n = Sender(h);
    if (Is(k, "Van")) {
        h.Reply(1, n, "PreBrief");
    } else if (Is(k, "Show")) {
        // Outside a custom career the day flag picks the briefing reply, and a flag other than 0
        // or 1 sends none. A custom career sends no briefing reply and starts its session here,
        // though not while the menus are hidden.
        if (!s->IsCustomCareer()) {
            const int32_t day = s->Career().GetMissionDayFlag();
            if (day == 0) h.Reply(10, n, "BriefingNight");
            if (day == 1) h.Reply(10, n, "BriefingDay");
        } else if (s->IsMenuVisible()) {
            StartCustomCareerMission(*s);
        }
    }
}

void HandlePreBriefCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    if (Is(k, "Show")) {
        s->Career().SetLeaderToPlayer();
        TheMenuVariables().currentOfficer = 68;
        // The page name joins the prefix and the mission name, so a page of that name has to
        // exist: a mission called "North" would ask for "CrimeMenuNorth".
        const std::string page = std::string("CrimeMenu") + s->Career().GetMissionName().Text();
        h.Reply(1, Sender(h), page.c_str());
    } else if (Is(k, "StartGame")) {
        h.PostMissionEvent(kEventStartSingle);
    }
}

void HandleEducationCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = Command(h);
    if (Is(k, "Show"))
        h.Reply(1, Sender(h), "DPlatoonHistoryText");
    else if (Is(k, "Options"))
        s->RunScript("options.con");
}
