// The prompt variables of the player's own settings: user names, officer
// profiles, the option texts, the key map and the custom chat lines.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "game/app/CustomChatTable.h"
#include "game/app/GameButtonTable.h"
#include "game/app/KeyNameTable.h"
#include "game/app/Preferences.h"
#include "game/data/StringLookup.h"
#include "ui/prompts/FractalPrompt.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptVarGroups.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace {

// Upper end for id 58, which steps the years up; id 59 stops at 1.
constexpr int32_t kMaxYears = 40;
// Indexed by OfficerProfile::race, 0 to 5. The limits written as 5 in EditedProfile must change
// with the length of this list.
constexpr const char* kRaceNames[] = {"$WhiteBlueEyes", "$WhiteBrownEyes", "$WhiteGreenEyes",
                                      "$Black",         "$Asian",          "$Hispanic"};
// The two words of the hidden screen, as they read after the transform.
constexpr const char* kHiddenFirst = "eqabsak";
constexpr const char* kHiddenLast = "cddo";

Str* TextCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kText && slot.cell ? static_cast<Str*>(slot.cell) : nullptr;
}
int32_t* IntCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kInteger && slot.cell ? static_cast<int32_t*>(slot.cell) : nullptr;
}

// A nonzero direction stores the cell into the value; zero shows the value in the cell. A slot
// without a text cell changes neither.
void ExchangeText(Str& value, uint8_t direction, PromptVarSlot slot) {
    Str* cell = TextCell(slot);
    if (!cell) return;
    if (direction)
        value = *cell;
    else
        *cell = value;
}

bool UserNames(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    Preferences* prefs = PromptPrefs();
    if (!prefs) return true;
    ExchangeText(id == 42 ? prefs->lanUserName : id == 43 ? prefs->inetUserName : prefs->inetPassword, direction,
                 slot);
    return true;
}

// Both names of the active profile must match after the transform, without regard to case, before
// the hidden screen is pushed.
void RunHiddenNameCheck(Preferences& prefs) {
    OfficerProfile* profile = prefs.GetActiveOfficerProfile();
    if (!profile) return;
    if (strcasecmp(HiddenNameTransform(profile->firstName.Text()).c_str(), kHiddenFirst) != 0) return;
    if (strcasecmp(HiddenNameTransform(profile->lastName.Text()).c_str(), kHiddenLast) != 0) return;
    ThePromptHost().PushPrompt(MakeFractalScreen());
}

bool CurrentProfile(const PromptVarRef&, uint32_t, uint8_t direction, PromptVarSlot slot) {
    Preferences* prefs = PromptPrefs();
    int32_t* cell = IntCell(slot);
    if (!prefs || !cell) return true;
    if (!direction) {
        *cell = prefs->selectedProfile;
        return true;
    }
    // Writing the index already selected ends here, so the profile is not selected again and the
    // hidden name check does not run again.
    if (*cell == prefs->selectedProfile) return true;
    prefs->SelectOfficerProfileByIndex(*cell);
    RunHiddenNameCheck(*prefs);
    return true;
}

// Builds the menu text with one entry per profile, each between two \x01 and two \x02 characters,
// in list order, so that an entry's position is the index of its profile. When SetPromptVarChoices
// returns true, the current profile is selected again.
bool ProfileNames(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    Preferences* prefs = PromptPrefs();
    if (!prefs || slot.form != PromptVarSlot::kChoice || !slot.cell) return true;
    std::string text;
    for (int32_t i = 0; i < prefs->officerProfiles.Count(); ++i) {
        text += "\x01\x01";
        text += prefs->officerProfiles.At(i)->nickName.Text();
        text += "\x02\x02";
    }
    if (SetPromptVarChoices(slot, text.c_str(), prefs->selectedProfile))
        prefs->SelectOfficerProfileByIndex(prefs->selectedProfile);
    return true;
}

// The buttons work around editProfile, a working copy: 47 to 49 fill it, 50 to 52 copy it into a
// new, the selected or the online profile, and 53 deletes the selected one. Edits reach the stored
// profiles only through 50 to 52.
bool ProfileActions(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    if (!TakePromptAction(slot)) return true;
    Preferences* prefs = PromptPrefs();
    if (!prefs) return true;
    OfficerProfile& edit = prefs->editProfile;
    switch (id) {
    case 47:
        if (OfficerProfile* active = prefs->GetActiveOfficerProfile()) edit = *active;
        break;
    case 48: {
        const OfficerProfile& online = prefs->onlineProfile;
        // The online profile is used when it has both names and a nonzero number of years.
        // Otherwise default names are set and the edited profile is copied back to the online one,
        // so both end up the same.
        if (!online.firstName.IsEmpty() && !online.lastName.IsEmpty() && online.years != 0) {
            edit = online;
        } else {
            prefs->SetDefaultProfileNames();
            prefs->onlineProfile = prefs->editProfile;
        }
        break;
    }
    case 49:
        prefs->SetDefaultProfileNames();
        break;
    case 50: {
        // The list keeps the pointer itself, not a copy, so the record is allocated here and must
        // not be freed by this handler; case 53 is where it is deleted.
        auto* added = new OfficerProfile(edit);
        prefs->officerProfiles.Add(added);
        prefs->Save();
        prefs->SelectOfficerProfile(added);
        break;
    }
    case 51:
        // The index is checked because the list may be empty or the selection out of range; then
        // nothing is written or saved.
        if (prefs->selectedProfile >= 0 && prefs->selectedProfile < prefs->officerProfiles.Count()) {
            *prefs->officerProfiles.At(prefs->selectedProfile) = edit;
            prefs->Save();
            prefs->SelectOfficerProfileByIndex(prefs->selectedProfile);
        }
        break;
    case 52:
        prefs->onlineProfile = edit;
        prefs->Save();
        break;
    case 53:
        if (prefs->selectedProfile >= 0 && prefs->selectedProfile < prefs->officerProfiles.Count()) {
            // The list lets the record go without deleting it.
            std::unique_ptr<OfficerProfile> removed(prefs->officerProfiles.At(prefs->selectedProfile));
            // The record leaves the list first and is freed at the end of this block, so it is
            // still alive while RemoveOfficerProfile and Save run.
            prefs->RemoveOfficerProfile(removed.get());
            // An index past the end of the shortened list falls back to the first profile: with
            // index 2 and two profiles left, 2 >= 2 selects 0.
            if (prefs->selectedProfile >= prefs->officerProfiles.Count()) prefs->SelectOfficerProfileByIndex(0);
            prefs->Save();
        }
        break;
    default:
        break;
    }
    return true;
}

// Shows and changes the fields of the working copy. The three names go both ways by direction;
// years and race are only shown through their cells and are changed by the step buttons.
bool EditedProfile(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    Preferences* prefs = PromptPrefs();
    if (!prefs) return true;
    OfficerProfile& edit = prefs->editProfile;
    switch (id) {
    case 54:
        ExchangeText(edit.firstName, direction, slot);
        break;
    case 55:
        ExchangeText(edit.lastName, direction, slot);
        break;
    case 56:
        ExchangeText(edit.nickName, direction, slot);
        break;
    case 57:
        if (Str* cell = TextCell(slot)) IntToStr(*cell, edit.years);
        break;
    case 58:
        // TakePromptAction comes first in the condition, so it is called even when the years are
        // at their limit.
        if (TakePromptAction(slot) && edit.years < kMaxYears) ++edit.years;
        break;
    case 59:
        if (TakePromptAction(slot) && edit.years > 1) --edit.years;
        break;
    case 60:
        if (Str* cell = TextCell(slot)) {
            // The value is brought into range in the profile itself, not just for display, because
            // it indexes kRaceNames next: 9 becomes 5 and -3 becomes 0.
            edit.race = edit.race < 0 ? 0 : edit.race > 5 ? 5 : edit.race;
            cell->Assign(kRaceNames[edit.race]);
        }
        break;
    case 61:
        if (int32_t* cell = IntCell(slot)) *cell = edit.race;
        break;
    case 62:
        // The race steps in a ring: next goes from 5 to 0, and previous below goes from 0 to 5.
        if (TakePromptAction(slot)) edit.race = edit.race >= 5 ? 0 : edit.race + 1;
        break;
    case 63:
        if (TakePromptAction(slot)) edit.race = edit.race <= 0 ? 5 : edit.race - 1;
        break;
    default:
        break;
    }
    return true;
}

// The option of each "optionsprompt_" id, 77 to 89.
constexpr int32_t kOptionOfId[] = {kOptResolution,   kOptAdapter,          kOptDetail,        kOptDifficulty,
                                   kOptBlood,        kOptMouseSensitivity, kOptAIOfficerTime, kOptAISuspectTime,
                                   kOptSoundVolume,  kOptDialogVolume,     kOptMusicVolume,   kOptBrightness,
                                   kOptInvertMouse};

// The id less 77 picks the option, so id 80 gives index 3, the difficulty. The order differs from
// that of the button codes in the options screen, and the two tables can't be shared.
bool OptionText(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    Preferences* prefs = PromptPrefs();
    Str* cell = TextCell(slot);
    if (prefs && cell && id >= 77 && id <= 89) *cell = prefs->GetOptionText(kOptionOfId[id - 77]);
    return true;
}

bool KeymapReset(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    // Looked up on the first call and kept from then on, so a later change of the string table
    // does not show here.
    static const Str text(LookupString("prompt_keymap_reset"));
    if (Str* cell = TextCell(slot)) *cell = text;
    return true;
}

// The command named by the rest of the name after the token; -1 when none has it.
int32_t KeymapCommand(const char* name, const char* token) {
    // The token is found without regard to case and what follows it is the command's name:
    // "keymap_btn_key_abc" looks up "abc".
    const char* at = name ? strcasestr(name, token) : nullptr;
    return at ? FindGameButton(at + std::strlen(token)) : -1;
}

// An unknown command or a missing table leaves the cell as it was.
void KeymapName(const PromptVarRef& ref, int32_t, PromptVarSlot slot) {
    const int32_t command = KeymapCommand(ref.name, "keymap_btn_name_");
    const GameButtonTable* buttons = TheGameButtonTable();
    const GameButtonEntry* entry = buttons ? buttons->GetEntry(command) : nullptr;
    if (Str* cell = TextCell(slot); cell && entry) *cell = entry->text;
}

// Shows the key bound to the command. A key of 0 or less, or no key table, clears the cell to
// empty text, whereas an unknown command leaves it unchanged.
void KeymapKey(const PromptVarRef& ref, int32_t, PromptVarSlot slot) {
    const int32_t command = KeymapCommand(ref.name, "keymap_btn_key_");
    Preferences* prefs = PromptPrefs();
    Str* cell = TextCell(slot);
    if (command < 0 || !prefs || !cell) return;
    const KeyNameTable* keys = TheKeyNameTable();
    const int32_t key = prefs->GetIndexedWord(command);
    cell->Assign(keys && key > 0 ? keys->KeyText(static_cast<uint32_t>(key)) : "");
}

// The destination names, looked up once.
const Str& SendToName(int32_t item) {
    // The item is used as an index without a check and must be 0 to 6; SendToChoices passes the
    // items of its own table and stops before -1.
    static const Str names[] = {
        Str(LookupString("cc_sendto_element")), Str(LookupString("cc_sendto_red")),
        Str(LookupString("cc_sendto_blue")),    Str(LookupString("cc_sendto_leader")),
        Str(LookupString("cc_sendto_team")),    Str(LookupString("cc_sendto_all")),
        Str(LookupString("cc_sendto_side"))};
    return names[item];
}

// Lists the destinations a chat set offers, each in double parentheses. Sets 0 and 3 give element,
// red and blue, sets 1 and 4 give element, leader and team, and any other set gives all and side.
// The -1 ends the shorter row.
std::string SendToChoices(int32_t set) {
    static const int32_t kItems[3][3] = {{0, 1, 2}, {0, 3, 4}, {5, 6, -1}};
    const int32_t* items = set == 0 || set == 3 ? kItems[0] : set == 1 || set == 4 ? kItems[1] : kItems[2];
    std::string text;
    for (int32_t i = 0; i < 3 && items[i] >= 0; ++i)
        text += std::string("((") + SendToName(items[i]).Text() + "))";
    return text;
}

enum ChatField { kChatName, kChatText, kChatSound };

// Serves the name, text and sound of a custom chat line; field says which one. A control with
// "_in_" in its name stores its cell into the preferences, and any other shows the stored value. A
// name that yields no set is ignored.
void ChatTextField(const PromptVarRef& ref, int32_t line, PromptVarSlot slot, ChatField field) {
    Preferences* prefs = PromptPrefs();
    Str* cell = TextCell(slot);
    const int32_t set = SetFromControlName(ref.name);
    if (!prefs || !cell || set < 0) return;
    if (strcasestr(ref.name, "_in_")) {
        const char* text = cell->Text();
        if (field == kChatName) prefs->SetCustomChatName(set, line, text);
        if (field == kChatText) prefs->SetCustomChatText(set, line, text);
        if (field == kChatSound) prefs->SetCustomChatSound(set, line, text);
        return;
    }
    const char* value = field == kChatName   ? prefs->GetCustomChatName(set, line)
                        : field == kChatText ? prefs->GetCustomChatText(set, line)
                                             : prefs->GetCustomChatSound(set, line);
    cell->Assign(value);
}

// The name parts work differently from ChatTextField: "_in_" fills the menu with the set's
// destinations, and "_out_" stores the player's pick. A name with neither does nothing.
void ChatSendTo(const PromptVarRef& ref, int32_t line, PromptVarSlot slot) {
    const int32_t set = SetFromControlName(ref.name);
    if (set < 0) return;
    if (strcasestr(ref.name, "_in_")) {
        if (slot.form != PromptVarSlot::kChoice || !slot.cell) return;
        // The menu reads the text when it builds its entries.
        static_cast<PulldownMenuControl*>(slot.cell)->choiceText.Assign(SendToChoices(set).c_str());
    } else if (strcasestr(ref.name, "_out_")) {
        Preferences* prefs = PromptPrefs();
        // The same list position means different destinations in different sets, 1 being red in
        // set 0 and leader in set 1, so the set goes along when the position is converted for
        // storing.
        if (int32_t* cell = IntCell(slot); prefs && cell)
            prefs->SetCustomChatSendTo(set, line, SendToFromListIndex(set, *cell));
    }
}

} // namespace

// Moves each letter one place back and keeps its case, so "Bob" becomes "Ana". The letter a, in
// either case, and characters that are not letters stay as they are; null gives an empty string.
std::string HiddenNameTransform(const char* name) {
    std::string text = name ? name : "";
    for (char& c : text)
        if ((c > 'a' && c <= 'z') || (c > 'A' && c <= 'Z')) --c;
    return text;
}

// Ties each variable id to its handler. Ids that share a handler are told apart inside it, so a
// range here must match the cases there. The key map and chat variables are registered as
// families, whose handlers read the rest from the control's name.
void InstallPreferenceVars() {
    for (uint32_t id : {42u, 43u, 44u})
        SetPromptVarCase(id, UserNames);
    SetPromptVarCase(45, CurrentProfile);
    SetPromptVarCase(46, ProfileNames);
    for (uint32_t id = 47; id <= 53; ++id)
        SetPromptVarCase(id, ProfileActions);
    for (uint32_t id = 54; id <= 63; ++id)
        SetPromptVarCase(id, EditedProfile);
    for (uint32_t id = 77; id <= 89; ++id)
        SetPromptVarCase(id, OptionText);
    SetPromptVarCase(90, KeymapReset);
    SetPromptVarFamily(kGroupKeymapName, KeymapName);
    SetPromptVarFamily(kGroupKeymapKey, KeymapKey);
    // The three chat families share ChatTextField; each lambda only adds the field, since a family
    // handler has no parameter for it.
    SetPromptVarFamily(kGroupCustChatName,
                       [](const PromptVarRef& r, int32_t n, PromptVarSlot s) { ChatTextField(r, n, s, kChatName); });
    SetPromptVarFamily(kGroupCustChatText,
                       [](const PromptVarRef& r, int32_t n, PromptVarSlot s) { ChatTextField(r, n, s, kChatText); });
    SetPromptVarFamily(kGroupCustChatSound,
                       [](const PromptVarRef& r, int32_t n, PromptVarSlot s) { ChatTextField(r, n, s, kChatSound); });
    SetPromptVarFamily(kGroupCustChatSendTo, ChatSendTo);
}
