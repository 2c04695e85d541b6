/*
 * Receives the records posted by menu screens and answers them according to the sending screen's
 * name. HandleMessage keeps the received record in the handler while DispatchMenuMessage picks one
 * screen function, and that function answers through Reply, which reads the return address from
 * the same record. A closing refresh then goes back to the sender. Messages without a record are
 * bare codes, such as those handed to a yes/no prompt, and are turned directly into page changes
 * or application events.
 */
#include "ui/menus/MenuHandler.h"

#include <cstring>
#include <initializer_list>

#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "engine/SortedIndex.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace {

constexpr uint32_t kEventLanLobby = 20;
constexpr uint32_t kEventOnlineLobby = 22;

bool Is(const char* a, const char* b) {
    return StrEqualNoCase(a, b);
}

bool IsAny(const char* a, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Is(a, n)) return true;
    return false;
}

// The final 1 sets DeleteAfter, so the record belongs to its message and nothing here has to free
// it.
void PostToMenuLayer(const char* sender, const char* command) {
    if (!Menus()) return;
    PostMenuCommand(Menus()->MenuLayerHandle(), 0, new MenuCommand(sender, command, 1, 0, 1));
}

} // namespace

// Works only while HandleMessage has a record in hand, because the receiver is the handle in that
// record's Param. MenuScreen puts its target's handle there when it builds buttons, so the answer
// goes to the target and not to the button.
void MenuHandler::Reply(int32_t action, const char* sender, const char* command_, int32_t code_, int32_t state) {
    if (!record) return;
    auto* reply = new MenuCommand(sender, command_, action, 0, 1);
    reply->State = state;
    PostMenuCommand(record->Param, code_, reply);
}

void MenuHandler::PostMissionEvent(uint32_t event) {
    if (!Menus()) return;
    const Str mission = Menus()->Career().GetMissionName();
    DebugPrint("Menus: application event %u with the mission '%s'", event, mission.Text());
    // The length includes the terminating zero, so a mission name of 5 characters is posted as 6
    // bytes.
    Menus()->PostAppEvent(event, mission.Text(), static_cast<uint32_t>(mission.Length() + 1));
}

void MenuHandler::HandleMessage(uint32_t code_, uintptr_t argument1, uintptr_t) {
    MenuCommand* received = MenuRecordOf(argument1);
    if (received) {
        record = received;
        code = static_cast<int32_t>(code_);
        // A typed name is stored as typed, even when it reads like a command word.
        const bool nameEntry = IsAny(received->Sender.Text(), {"LastName", "FirstName", "NickName"});
        if (!nameEntry && Is(received->Command.Text(), "GoMain")) {
            // The prompt gets 7 and 8 as its two codes. Code 7 has a case below and leads to
            // MainMenu, while 8 falls to the default and changes nothing. This path bypasses
            // DispatchMenuMessage, so no refresh follows.
            if (Menus()) Menus()->PushYesNoPrompt(this, TheMenuVariables().GetMenuString("QuitCareer").Text(), 7, 8);
        } else {
            DispatchMenuMessage(*this);
        }
        // The record may be freed with its message after delivery, so the pointer must not outlast
        // this call. Reply does nothing from here on.
        record = nullptr;
        return;
    }
    switch (code_) {
    case 1:
        PostToMenuLayer("Load", "CareerMission");
        break;
    case 5:
        PostToMenuLayer("Debrief", "CareerMission");
        break;
    case 7:
        PostToMenuLayer("Debrief", "MainMenu");
        break;
    case 9:
        if (Menus()) Menus()->PostAppEvent(kEventLanLobby, nullptr, 0);
        break;
    case 11:
        if (Menus()) Menus()->PostAppEvent(kEventOnlineLobby, nullptr, 0);
        break;
    default:
        break;
    }
}

// The order of the tests matters. Name-entry senders come first because their command is free
// text, which could read "SaveGame". ResetCurrent and SaveGame come next and win for every other
// sender, and only then does the sender's name choose a handler. At most one branch runs.
void DispatchMenuMessage(MenuHandler& h) {
    MenuCommand& r = *h.record;
    const Str sender = r.Sender; // the refresh names the sender even if a handler changes the record
    const char* n = sender.Text();
    const char* k = r.Command.Text();
    MenuServices* s = Menus();
    if (IsAny(n, {"LastName", "FirstName", "NickName"})) {
        if (s) {
            MenuCareer& c = s->Career();
            if (Is(n, "LastName"))
                c.SetOfficerLastName(12, k);
            else if (Is(n, "FirstName"))
                c.SetOfficerFirstName(12, k);
            else
                c.SetOfficerNickName(12, k);
        }
    } else if (Is(k, "ResetCurrent")) {
        // Action 1 asks for a page by name, here the one last stored in currentScreenName, for
        // example "MainMenu" after SetCurrent.
        h.Reply(1, n, h.currentScreenName.Text());
    } else if (Is(k, "SaveGame")) {
        if (s) s->PushSavePrompt(&h, 3, 4);
    } else if (IsAny(n, {"Main_Main", "Main_Multi", "Main_Career", "Main_Mission"})) {
        HandleMainMenuCommand(h);
    } else if (Is(n, "Mission_Main")) {
        HandleMissionMainCommand(h);
    } else if (Is(n, "ElementMain")) {
        HandleElementMainCommand(h);
    } else if (IsAny(n, {"WeaponMain", "CareerWeaponMain"})) {
        HandleWeaponMainCommand(h);
    } else if (IsAny(n, {"M4", "Benelli", "MP5", "MP5S", "1911"})) {
        HandleWeaponScreenCommand(h);
    } else if (IsAny(n, {"Toolkit", "Handcuffs", "CS", "C2", "Flashbang", "Chemlight", "Optiwand"})) {
        HandleTacticalScreenCommand(h);
    } else if (IsAny(n, {"Shoes", "Helmet", "Holster", "Vest", "Belacalava"})) {
        HandleGearScreenCommand(h);
    } else if (IsAny(n, {"Debrief", "DebriefMain"})) {
        HandleDebriefCommand(h);
    } else if (IsAny(n, {"CoopDebrief", "CoopDebriefMain", "QenCoopDebrief", "QenCoopDebriefMain"})) {
        HandleCoopDebriefCommand(h);
    } else if (IsAny(n, {"CareerDebrief", "CareerDebriefMain", "CareerLoseDebrief", "CareerLoseDebriefMain"})) {
        HandleCareerDebriefCommand(h);
    } else if (IsAny(n, {"PIMain", "PIMainCustomCareer"})) {
        HandlePlayerInfoCommand(h);
    } else if (IsAny(n, {"SquadMain", "SquadMainCustomCareer"})) {
        HandleSquadCommand(h);
    } else if (IsAny(n, {"ConfirmMain", "ConfirmMainCustomCareer"})) {
        HandleConfirmCommand(h);
    } else if (Is(n, "CareerMission_Main")) {
        HandleCareerMissionCommand(h);
    } else if (Is(n, "CareerElementMain")) {
        HandleCareerElementCommand(h);
    } else if (Is(n, "VanMain")) {
        HandleVanCommand(h);
    } else if (Is(n, "PreBriefMain")) {
        // Compares only the first 13 characters, the length of "AdvantageMenu", so a sender with
        // any suffix, such as "AdvantageMenu2", is accepted too.
        HandlePreBriefCommand(h);
    } else if (std::strlen(n) >= 13 && CompareNoCaseN(n, "AdvantageMenu", 13) == 0) {
        if (s) {
            MenuCareer& c = s->Career();
            if (Is(k, "IncPortal"))
                c.NextEntryPort(0);
            else if (Is(k, "DecPortal"))
                c.PrevEntryPort(0);
            else if (Is(k, "ToggleStealth"))
                c.SetStealthMode(!c.GetStealthMode());
        }
    } else if (Is(n, "EducationMain")) {
        HandleEducationCommand(h);
    }
    // Sent last so that controls re-read their variables after the handler has changed them, and
    // sent even when no branch matched.
    h.Reply(5, "None", n);
}

// Needs a record in the handler, which HandleMessage guarantees during dispatch. Where a branch
// calls both, ResetGameSetup precedes SetSetupModes; keep that order so that the chosen modes have
// the last word.
void HandleMainMenuCommand(MenuHandler& h) {
    MenuServices* s = Menus();
    if (!s) return;
    const char* k = h.record->Command.Text();
    const char* n = h.record->Sender.Text();
    if (Is(k, "OverAndOut")) {
        s->Quit();
    } else if (Is(k, "SetCurrent")) {
        h.currentScreenName.Assign("MainMenu");
    } else if (Is(k, "InitMission") || Is(k, "InitCustomMission")) {
        s->ClearCustomCampaign();
        s->ResetGameSetup();
        s->Career().Reset();
        TheMenuVariables().currentOfficer = 68;
        // Both commands share the reset above; only the custom mission goes on to set modes and
        // run a login script.
        if (Is(k, "InitCustomMission")) {
            s->SetSetupModes(1, -1, -1);
            s->RunScript("MCLogin.con");
        }
    } else if (Is(k, "InitCareer")) {
        s->ResetGameSetup();
        s->SetSetupModes(1, 0, -1);
        s->Career().StartNewCareer();
        s->RunScript("newcareer.con");
    } else if (Is(k, "RestoreCareer")) {
        s->ResetGameSetup();
        s->SetSetupModes(1, 0, -1);
        s->RunScript("restorecareer.con");
    } else if (Is(k, "MP_lan")) {
        s->ResetGameSetup();
        s->SetSetupModes(0, 1, 1);
        s->RunScript("lanlogin.con");
    } else if (Is(k, "MP_inet")) {
        s->ResetGameSetup();
        s->SetSetupModes(0, 1, 0);
        s->LeaveOnlineLobby();
        s->RunScript("qenlogin.con");
    } else if (Is(k, "MP_Gotoweb")) {
        s->OpenAddress(s->StudioAddress().Text());
    } else if (Is(k, "Show")) {
        // "Show" is the command of the notice MenuScreen::Show posts, with the target in Param, so
        // this reply reaches the target each time the screen is shown.
        h.Reply(10, n, "Heat_Cue");
    } else if (Is(k, "Options")) {
        s->RunScript("options.con");
    }
}
