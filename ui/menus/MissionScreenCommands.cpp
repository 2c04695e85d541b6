// The handlers of the mission, element and loadout screens.
#include <cstring>

#include "engine/EngineUtils.h"
#include "ui/menus/ControlDataTable.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuScreen.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

// Handlers that compare the command's name, ignoring case, and act on the career, on the shared
// menu variables or by replies to the menu. The element and weapon screens store the chosen
// officer in currentOfficer, and the loadout handlers then change that officer's counts. Page
// changes go through ShowPage, which answers the sender of the command. This variable is the code
// of the first mission button; it is -1 until a mission screen's "Show" looks it up, and is then
// reused.
int32_t missionPageBase = -1;

namespace {

constexpr uint32_t kEventStartSingle = 4;

bool Is(const char* a, const char* b) {
    return StrEqualNoCase(a, b);
}

// The officer of an officer button; 0 for any other command.
int32_t OfficerOf(const char* k) {
    // The order fixes the codes: Leader is 68, Red1 69, Red2 70, Blue1 71 and Blue2 72. Moving a
    // name would select another officer.
    const char* names[] = {"Leader", "Red1", "Red2", "Blue1", "Blue2"};
    for (int32_t i = 0; i < 5; ++i)
        if (Is(k, names[i])) return 68 + i;
    // Zero is no officer's code, so callers can test the result directly in their else-if chains.
    return 0;
}

// Loadout commands act on the five loadouts only; other officers change nothing.
bool LoadoutOfficer(int32_t officer) {
    return officer >= 68 && officer <= 72;
}

void ShowPage(MenuHandler& h, const char* page) {
    h.Reply(1, h.record->Sender.Text(), page);
}

} // namespace

void ShowPrimaryWeaponScreen(MenuHandler& h) {
    ShowPage(h, TheMenuVariables().GetPrimaryWeaponName());
}
void ShowTacticalItemScreen(MenuHandler& h) {
    ShowPage(h, TheMenuVariables().GetTacticalItemName());
}
void ShowGearItemScreen(MenuHandler& h) {
    ShowPage(h, TheMenuVariables().GetGearItemName());
}

// A name that matches no command here ends up as a mission choice, so a new command needs its
// branch before the last else.
void HandleMissionMainCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = h.record->Command.Text();
    const char* n = h.record->Sender.Text();
    if (Is(k, "StartGame")) {
        h.PostMissionEvent(kEventStartSingle);
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("Mission");
    } else if (Is(k, "Show")) {
        // The lookup is skipped once the base is known. While the table is unavailable the base
        // stays -1 and the next "Show" tries again.
        if (missionPageBase == -1) {
            if (ControlDataTable* table = MenuTable("M3nu.dat")) {
                table->ClearCurrent();
                table->SelectMenu("Mission_Main");
                missionPageBase = table->FindEntry("MissionA");
            }
        }
        MenuCareer& c = s->Career();
        const Str mission = c.GetMissionName();
        int32_t slot = c.DropInMissionSlot();
        // A negative slot means the mission is not a drop-in one, and its button is found by map
        // index: base 100 and index 3 give 103. MissionW's button sits two places before its
        // index, so index 10 would give 108.
        if (slot < 0) slot = missionPageBase + s->MapIndex(mission.Text()) - (Is(mission.Text(), "MissionW") ? 2 : 0);
        h.Reply(4, "None", n, slot, 2);
        h.Reply(10, n, "Heat_Cue");
        // The buttons follow the map table; a map not offered for choice keeps its button hidden.
        for (int32_t i = 0; i < s->MapCount(); ++i)
            if (!s->IsMapOffered(i)) h.Reply(7, n, n, missionPageBase + i);
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    } else {
        s->Career().SetMissionByName(k);
    }
}

// Picking an officer and giving him a role are two commands: "Red2" sets currentOfficer to 70,
// then "Position3" assigns officer 70 to role 80, which is 78 plus 2. "Position1" to "Position8"
// cover roles 78 to 85.
void HandleElementMainCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    MenuVariables& v = TheMenuVariables();
    MenuCareer& c = s->Career();
    const char* k = h.record->Command.Text();
    const char* n = h.record->Sender.Text();
    if (Is(k, "StartGame")) {
        h.PostMissionEvent(kEventStartSingle);
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("Element");
    } else if (Is(k, "IncLeader")) {
        c.NextLeader();
    } else if (Is(k, "DecLeader")) {
        c.PrevLeader();
    } else if (const int32_t officer = OfficerOf(k)) {
        v.currentOfficer = officer;
    } else if (std::strlen(k) == 9 && CompareNoCaseN(k, "Position", 8) == 0 && k[8] >= '1' && k[8] <= '8') {
        // Only a team role takes an officer; the leader's slot and other values change nothing.
        if (v.currentOfficer >= 69 && v.currentOfficer <= 72)
            c.AssignOfficerToRole(v.currentOfficer, 78 + (k[8] - '1'));
    } else if (Is(k, "Show")) {
        h.Reply(1, n, "BioText");
        h.Reply(10, n, "Heat_Cue");
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    }
}

// primaryPageShown remembers whether the primary weapon page is up. "Primary" and "Show" set it;
// "Secondary", "Tactical" and "Gear" clear it.
void HandleWeaponMainCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    MenuVariables& v = TheMenuVariables();
    const char* k = h.record->Command.Text();
    if (Is(k, "StartGame")) {
        h.PostMissionEvent(kEventStartSingle);
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("Weapon");
    } else if (const int32_t officer = OfficerOf(k)) {
        v.currentOfficer = officer;
        // The primary weapon page is shown again for the new officer; with the flag clear, no page
        // is sent.
        if (h.primaryPageShown) ShowPrimaryWeaponScreen(h);
    } else if (Is(k, "Primary")) {
        h.primaryPageShown = 1;
        ShowPrimaryWeaponScreen(h);
    } else if (Is(k, "Secondary")) {
        h.primaryPageShown = 0;
        ShowPage(h, "1911");
    } else if (Is(k, "Tactical")) {
        h.primaryPageShown = 0;
        ShowTacticalItemScreen(h);
    } else if (Is(k, "Gear")) {
        h.primaryPageShown = 0;
        ShowGearItemScreen(h);
    } else if (Is(k, "Show")) {
        h.primaryPageShown = 1;
        ShowPrimaryWeaponScreen(h);
    } else if (Is(k, "AssignAll")) {
        if (LoadoutOfficer(v.currentOfficer)) s->Career().CopyLoadoutToAll(v.currentOfficer);
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    }
}

// Changes the current officer's weapon and ammunition counts. Nothing happens without services or
// for an officer outside 68 to 72.
void HandleWeaponScreenCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    const int32_t o = TheMenuVariables().currentOfficer;
    if (!s || !LoadoutOfficer(o)) return;
    MenuCareer& c = s->Career();
    const char* k = h.record->Command.Text();
    const int32_t p = c.GetPrimaryWeapon(o);
    // Both arrays are indexed by the primary weapon, so they must stay in step: weapon 2 uses item
    // 11 for its primary load and item 12 for its secondary load.
    const int32_t primaryLoad[] = {9, 13, 11, 17}, secondaryLoad[] = {10, 14, 12, 18};
    auto step = [&](bool up, int32_t item) {
        if (up)
            c.IncLoadoutCount(o, item);
        else
            c.DecLoadoutCount(o, item);
    };
    if (Is(k, "IncPrimary")) {
        c.NextPrimaryWeapon(o);
        ShowPrimaryWeaponScreen(h);
    } else if (Is(k, "DecPrimary")) {
        c.PrevPrimaryWeapon(o);
        ShowPrimaryWeaponScreen(h);
    } else if (Is(k, "IncPrimaryLoad") || Is(k, "DecPrimaryLoad")) {
        // The range check keeps the index inside the four entries; with any other weapon number
        // the command does nothing. Names match without regard to case, so the first letter is
        // tested in both forms to tell Inc from Dec.
        if (p >= 0 && p < 4) step(k[0] == 'I' || k[0] == 'i', primaryLoad[p]);
    } else if (Is(k, "IncSecondaryLoad") || Is(k, "DecSecondaryLoad")) {
        if (p >= 0 && p < 4) step(k[0] == 'I' || k[0] == 'i', secondaryLoad[p]);
    } else if (Is(k, "Inc1911PrimaryLoad") || Is(k, "Dec1911PrimaryLoad")) {
        // The 1911's items are fixed, so these commands work whatever the primary weapon is.
        step(k[0] == 'I' || k[0] == 'i', 15);
    } else if (Is(k, "Inc1911SecondaryLoad") || Is(k, "Dec1911SecondaryLoad")) {
        step(k[0] == 'I' || k[0] == 'i', 16);
    }
}

void HandleTacticalScreenCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    MenuVariables& v = TheMenuVariables();
    const char* k = h.record->Command.Text();
    if (Is(k, "IncTactical")) {
        // Stepping through the items comes before the services and officer checks, so browsing
        // works even when no loadout can be changed.
        v.NextTacticalItem();
        ShowTacticalItemScreen(h);
        return;
    }
    if (Is(k, "DecTactical")) {
        v.PrevTacticalItem();
        ShowTacticalItemScreen(h);
        return;
    }
    const int32_t o = v.currentOfficer;
    if (!s || !LoadoutOfficer(o)) return;
    MenuCareer& c = s->Career();
    // Each row ties a pair of commands to one loadout item: "IncFlash" adds to item 6 and
    // "DecFlash" takes from it. A new item needs only a new row.
    const struct {
        const char* inc;
        const char* dec;
        int32_t item;
    } items[] = {{"IncCS", "DecCS", 7}, {"IncC2", "DecC2", 8}, {"IncFlash", "DecFlash", 6}};
    for (const auto& i : items) {
        if (Is(k, i.inc)) c.IncLoadoutCount(o, i.item);
        if (Is(k, i.dec)) c.DecLoadoutCount(o, i.item);
    }
}

// Moves between gear items and shows the new item's page. It changes no loadout count, so it
// checks neither services nor officer.
void HandleGearScreenCommand(MenuHandler& h) {
    MenuVariables& v = TheMenuVariables();
    const char* k = h.record->Command.Text();
    if (Is(k, "IncGear")) {
        v.NextGearItem();
        ShowGearItemScreen(h);
    } else if (Is(k, "DecGear")) {
        v.PrevGearItem();
        ShowGearItemScreen(h);
    }
}
