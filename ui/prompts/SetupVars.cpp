// The variables of the multiplayer mission set-up screen: the game's settings
// ("gameinfo."), one player's loadout ("clientinfo.") and the roster, ready
// lights, sides and tactical aids ("opsprompt.").
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/CamoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/MPModelDataTable.h"
#include "game/data/StringLookup.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptVarGroups.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/SpriteControl.h"

namespace {

// Slots 0 to 4 form the first side and 5 to 9 the second. SideOfSlot, SlotOfControlName and the id
// ranges registered in InstallSetupVars all rest on this number, so it can't be changed alone.
constexpr int32_t kRosterSlotCount = 10;
// A menu value that has no place in the roster: SlotPick handles it before SetSlot is reached and
// then overwrites the cell with the real slot state.
constexpr int32_t kSlotBoot = -4;

// The form is tested before the cast because the cell pointer carries no type of its own. A slot
// of another form yields null, and the setters below then do nothing.
Str* TextCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kText && slot.cell ? static_cast<Str*>(slot.cell) : nullptr;
}
int32_t* IntCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kInteger && slot.cell ? static_cast<int32_t*>(slot.cell) : nullptr;
}
PulldownMenuControl* Menu(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kChoice && slot.cell ? static_cast<PulldownMenuControl*>(slot.cell) : nullptr;
}
void SetText(PromptVarSlot slot, const char* text) {
    if (Str* cell = TextCell(slot)) cell->Assign(text);
}
// The number is written as text, so an integer cell is left alone here; handlers that serve
// integer cells write through IntCell themselves.
void SetNumber(PromptVarSlot slot, int32_t value) {
    if (Str* cell = TextCell(slot)) IntToStr(*cell, value);
}
Str MenuText(const char* key) {
    return ThePromptHost().MenuString(key);
}

// Texts looked up once for the rest of the run.
const Str& Cached(const char* key) {
    // Keys fill the table from the front, so the first empty key marks the end of the used part.
    // This code asks for fifteen different keys; once sixteen are held, a further one would get
    // the empty text below.
    static std::string keys[16];
    static Str texts[16];
    for (int i = 0; i < 16; ++i) {
        if (keys[i] == key) return texts[i];
        if (keys[i].empty()) {
            keys[i] = key;
            texts[i] = MenuText(key);
            // The menu strings are asked first and the general string table second. The key is
            // already stored, so a text missing from both stays empty for the run and isn't looked
            // up again.
            if (texts[i].IsEmpty()) texts[i].Assign(LookupString(key));
            return texts[i];
        }
    }
    static Str none;
    return none;
}

// A roster entry of zero or more is an index into the player list, while negative values are slot
// states. A slot outside 0 to 9 reads as closed, which spares callers a range check.
int32_t SlotState(const GameSetup& setup, int32_t slot) {
    return slot >= 0 && slot < kRosterSlotCount ? setup.roster[slot] : kSlotClosed;
}
int32_t SideOfSlot(int32_t slot) {
    return slot < 5 ? 0 : 1;
}
// The side comes from the roster slot, not from GetPlayerTeam, so a player in slot 6 gets the
// second leader whatever team is recorded. The result may be null, and callers compare it or test
// it before use.
PlayerInfo* SideLeader(const GameSetup& setup, const PlayerInfo& player) {
    PlayerInfo *first = nullptr, *second = nullptr;
    setup.GetTeamLeaders(first, second);
    return SideOfSlot(player.slot) == 0 ? first : second;
}
// The player whose set-up the screen shows.
PlayerInfo* GearPlayer(const GameSetup& setup) {
    // Null while no set-up screen is found. Loadout, SkinList, CamoList and Camo then leave their
    // cells untouched.
    const OpsSetupScreen* ops = TopOpsSetupScreen();
    return ops ? setup.PlayerAt(ops->SelectedPlayer()) : nullptr;
}
// Players may change their own loadout, and a side's leader may also change that of the computer
// players on the side. Other humans' loadouts can be viewed but not edited.
bool MayEdit(const GameSetup& setup, const PlayerInfo* gear) {
    const PlayerInfo* local = setup.GetLocalPlayer();
    if (!gear || !local) return false;
    return gear == local || (gear->computer && SideLeader(setup, *gear) == local);
}
int32_t HumanCount(const GameSetup& setup) {
    return setup.playerCount - setup.computerPlayerCount;
}

// Choice lists: rebuilt when the text differs, or when the value does while the list is not selectable.
void StoreChoices(PulldownMenuControl* menu, const std::string& text, int32_t value, bool selectable) {
    // The text comparison ignores case, so a list that differs only in case isn't rebuilt. A
    // selectable list with unchanged text keeps its menu value even when the loadout holds
    // another, so a pick not yet carried over isn't overwritten here.
    if (!menu) return;
    const bool differs = strcasecmp(menu->choiceText.Text(), text.c_str()) != 0;
    if (!differs && (selectable || menu->value == value)) return;
    menu->choiceText.Assign(text.c_str());
    menu->value = value;
    menu->BuildItems();
}

// "gameinfo." -------------------------------------------------------------

bool RosterName(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    // Ids 91 to 100 stand for slots 0 to 9, so id 96 shows slot 5.
    const GameSetup* setup = PromptSetup();
    Str* cell = TextCell(slot);
    if (!setup || !cell) return true;
    const int32_t state = SlotState(*setup, static_cast<int32_t>(id) - 91);
    std::string text;
    // A state of zero or more is looked up in the player list; a negative one other than closed or
    // open is resolved by finding who sits in the slot. If nobody is found the text stays empty
    // and the cell is blanked.
    if (state == kSlotClosed)
        text = Cached("OPS_SLOT_CLOSED").Text();
    else if (state == kSlotOpen)
        text = Cached("OPS_SLOT_OPEN").Text();
    else if (const PlayerInfo* player = state >= 0 ? setup->PlayerAt(state) : setup->FindPlayerBySlot(id - 91))
        text = player->name.Text();
    // Names are cut to 14 bytes, the same length PlayerPulldown uses, so the closed slot and its
    // opened list show the same name.
    cell->Assign(text.substr(0, 14).c_str());
    return true;
}

// Each setting answers to two ids five apart, one for the switch and one for its read-only
// picture: 105 and 110 both reach assumeAI. Ids 109 and 114 fall through to useBaseCamps.
int32_t* OptionFlag(GameSetup& setup, uint32_t id) {
    switch (id) {
    case 105:
    case 110:
        return &setup.assumeAI;
    case 106:
    case 111:
        return &setup.respawnAI;
    case 107:
    case 112:
        return &setup.paintball;
    case 108:
    case 113:
        return &setup.lifeSupport;
    default:
        return &setup.useBaseCamps;
    }
}

// A nonzero direction carries the control's cell into the game set-up, and zero carries the set-up
// into the cell. Ids from 110 up ignore the direction and just show 4 for on and 3 for off.
bool OptionToggles(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    int32_t* cell = IntCell(slot);
    if (!setup || !cell) return true;
    int32_t& flag = *OptionFlag(*setup, id);
    if (id >= 110) {
        *cell = flag ? 4 : 3;
    } else if (direction) {
        const int32_t on = PromptToggleIsOn(*cell) ? 1 : 0;
        // Both sides are reduced to 0 or 1 before comparing, because the cell may hold a toggle
        // picture number and the flag another nonzero value. Without the comparison each sync
        // would post a change message.
        if (on != (flag ? 1 : 0)) {
            flag = on;
            PostToTopPrompt(kOpsOptionChanged);
        }
    } else {
        *cell = flag ? 1 : 0;
    }
    return true;
}

// The first switch serves the displayed values and returns. The ids left over are buttons, which
// change the set-up and post one message at the end.
bool Limits(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    if (!setup) return true;
    // For the time limit, -1 shows the random text, 0 shows a dash and 15 shows "15". Suspects and
    // civilians pass false for the dash, so their zero is shown as a number.
    auto show = [&](int32_t value, bool dashForZero, bool random) {
        if (random && value < 0)
            SetText(slot, Cached("OPS_RANDOM_INITIAL").Text());
        else if (dashForZero && value == 0)
            SetText(slot, "-");
        else
            SetNumber(slot, value);
    };
    switch (id) {
    case 118:
        show(setup->suspects, false, true);
        return true;
    case 122:
        show(setup->civilians, false, true);
        return true;
    case 126:
        show(setup->timeLimit, true, true);
        return true;
    case 129:
        show(setup->killLimit, true, false);
        return true;
    case 132:
        // Here -1 stands for the dash, and 0 is a real limit shown as "0", so the shared helper
        // above doesn't fit.
        if (setup->respawnLimit == -1)
            SetText(slot, "-");
        else
            SetNumber(slot, setup->respawnLimit);
        return true;
    default:
        break;
    }
    // The button ids go no further unless an action is waiting in the slot, so an ordinary sync
    // neither changes a limit nor posts a message.
    if (!TakePromptAction(slot)) return true;
    switch (id) {
    case 115: setup->ToggleRandomSuspects(); break;
    case 116: setup->IncSuspects(); break;
    case 117: setup->DecSuspects(); break;
    case 119: setup->ToggleRandomCivilians(); break;
    case 120: setup->IncCivilians(); break;
    case 121: setup->DecCivilians(); break;
    case 123: setup->ToggleRandomTime(); break;
    case 124: setup->IncTimeLimit(); break;
    case 125: setup->DecTimeLimit(); break;
    case 127: setup->IncKillLimit(); break;
    case 128: setup->DecKillLimit(); break;
    case 130: setup->IncRespawnLimit(); break;
    case 131: setup->DecRespawnLimit(); break;
    default: return true;
    }
    PostToTopPrompt(kOpsOptionChanged);
    return true;
}

bool MissionTexts(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    if (!setup) return true;
    switch (id) {
    case 101:
        // A set-up without a scenario title shows the map name instead.
        SetText(slot, setup->scenarioTitle.IsEmpty() ? setup->mapName.Text() : setup->scenarioTitle.Text());
        break;
    case 102:
        // A random scenario shows a general text rather than its objectives, and a chosen one
        // shows its own objectives. The remaining negative values use the map's introduction.
        if (setup->scenarioIndex == kScenarioRandom) {
            SetText(slot, MenuText("BRING_ORDER_TO_CHAOS").Text());
        } else if (setup->scenarioIndex >= 0) {
            SetText(slot, setup->objectivesText.Text());
        } else {
            std::string text = MenuText("MissionInfo").Text();
            const char* map = setup->mapName.Text();
            // The last character of the map name is added to the text found, so a map name ending
            // in 3 adds "3". The test for an empty name keeps the index from going below zero.
            if (*map) text += map[std::strlen(map) - 1];
            SetText(slot, text.c_str());
        }
        break;
    case 103: {
        char name[128];
        // The name is built from the map name and cut to 127 characters if it is longer.
        std::snprintf(name, sizeof name, "Estab_%s", setup->mapName.Text());
        SetPromptVarSprite(slot, name, "MOD_ESTAB");
        break;
    }
    case 104:
        SetText(slot, setup->objectivesText.Text());
        break;
    default:
        break;
    }
    return true;
}

bool SubType(const PromptVarRef&, uint32_t, uint8_t direction, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    if (!setup) return true;
    if (direction) {
        int32_t* cell = IntCell(slot);
        // The scenario is set only when the cell really differs, because this runs on syncs as
        // well and would otherwise keep restarting the choice and posting changes.
        if (cell && *cell != setup->scenarioIndex) {
            setup->SetScenario(*cell);
            PostToTopPrompt(kOpsOptionChanged, true, 1);
        }
        return true;
    }
    const int32_t n = setup->scenarioIndex;
    // The two special values have fixed labels. For a real scenario the host reads the name from
    // its own scenario list, while a client shows the label held in the set-up.
    if (n == kScenarioStandard)
        SetText(slot, "$OPS_GAMESUBTYPE_STANDARD");
    else if (n == kScenarioRandom)
        SetText(slot, "$OPS_GAMESUBTYPE_RANDOM");
    else if (setup->host)
        SetText(slot, TheSetupLinks().GetScenarioName(n));
    else
        SetText(slot, setup->subTypeLabel.Text());
    return true;
}

bool SubTypeList(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PulldownMenuControl* menu = Menu(slot);
    if (!setup || !menu) return true;
    // A menu not yet placed on a prompt returns false, where missing data returns true; the other
    // list handlers keep the same distinction.
    if (!menu->prompt) return false;
    // Items have the form ((label)=value). In a cooperative game with one scenario called Alpha
    // the list is standard at -2, random at -1 and Alpha at 0. These numbers must agree with the
    // scenario constants, since SubType hands the picked value straight to SetScenario.
    std::string text = setup->gameType == kGameCoop ? "(($OPS_GAMESUBTYPE_STANDARD)=-2)" : "";
    text += "(($OPS_GAMESUBTYPE_RANDOM)=-1)";
    // The list ends at the first null or empty name, so the scenario numbers must run without a
    // gap.
    for (int32_t n = 0;; ++n) {
        const char* name = TheSetupLinks().GetScenarioName(n);
        if (!name || !*name) break;
        text += "((" + std::string(name) + ")=" + std::to_string(n) + ")";
    }
    SetPromptVarChoices(slot, text.c_str(), setup->scenarioIndex);
    return true;
}

bool GunList(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PulldownMenuControl* menu = Menu(slot);
    const GunDataTable* guns = GetGunTable();
    if (!setup || !menu) return true;
    if (!menu->prompt) return false;
    // Id 135 lists primary guns and 136 secondary ones; a gun whose kind isn't zero counts as
    // primary.
    const bool primary = id == 135;
    const PlayerInfo* gear = GearPlayer(*setup);
    const bool selectable = MayEdit(*setup, gear);
    std::string text;
    for (int32_t i = 0; guns && i < guns->Count(); ++i) {
        const GunData* gun = guns->GetEntry(i);
        if (!gun || !gun->available || (gun->kind != 0) != primary) continue;
        // The value is the row in the gun table, not the place in the list. If row 1 is
        // unavailable, the items carry 0, 2, 3 and so on, which is what the loadout stores.
        text += "((" + std::string(gun->friendlyName.Text()) + ")=" + std::to_string(i) + "," +
                (selectable ? "enable" : "disable") + ")";
    }
    const int32_t value = gear ? gear->loadout[primary ? kPrimaryGun : kSecondaryGun] : 0;
    // A copy is needed, because StoreChoices may replace the text in the menu and the test below
    // compares old with new.
    const std::string before = menu->choiceText.Text();
    StoreChoices(menu, text, value, selectable);
    const OpsSetupScreen* ops = TopOpsSetupScreen();
    // The scroll position is put back only after the text has changed, since doing so on each sync
    // would fight the player's own scrolling. A negative position means there is none to restore.
    if (primary && ops && ops->PrimaryGunScroll() >= 0 && before != menu->choiceText.Text()) {
        menu->SetFirstVisible(ops->PrimaryGunScroll());
        menu->Layout();
    }
    return true;
}

bool SideModels(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    const MPModelDataTable* models = GetMPModelTable();
    if (!setup || !models) return true;
    PlayerInfo* local = setup->GetLocalPlayer();
    if (id == 139 || id == 140) {
        // One team test drives both boxes: with the local player on team 1, id 139 is checked and
        // 140 unchecked, and for another team number the two swap.
        const bool first = setup->GetPlayerTeam(local) == 1;
        SetPromptVarSprite(slot, first == (id == 139) ? "check" : "uncheck", nullptr);
        return true;
    }
    if (!TakePromptAction(slot) || !local) return true;
    const bool police = setup->GetModelTeam(local) == 1;
    // Pressing the button of the side already held does nothing, so the chosen model isn't
    // replaced by the first one of that side.
    if ((id == 137) == police) return true;
    // Changing side means taking the first model in table order that belongs to it: a nonzero
    // teamCode for id 137, zero for 138. If the table has none, the player keeps the present
    // model.
    for (int32_t i = 0; i < models->Count(); ++i) {
        const MPModelData* model = models->GetEntry(i);
        if (model && (model->teamCode != 0) == (id == 137)) {
            local->SetModel(i);
            PostToTopPrompt(kOpsPlayerChanged);
            return true;
        }
    }
    return true;
}

// "clientinfo." -----------------------------------------------------------

void SetLoadoutWord(GameSetup& setup, PlayerInfo& gear, LoadoutWord word, int32_t value) {
    // Each word goes through its own setter rather than being written into the loadout array
    // directly. Words not listed are ignored, with no message and no save.
    switch (word) {
    case kPrimaryGun: gear.SetPrimaryGun(value); break;
    case kSecondaryGun: gear.SetSecondaryGun(value); break;
    case kModel: gear.SetModel(value); break;
    default: return;
    }
    PostToTopPrompt(kOpsPlayerChanged);
    // Preferences belong to the local player, so a leader equipping a computer player must not
    // overwrite them.
    if (&gear == setup.GetLocalPlayer()) SavePromptPrefs();
}

// Ids 141, 142 and 158 work both ways, and the rest only display the selected player's gear. A
// missing table or table entry leads to empty names, while a missing player leaves the cell as it
// was.
bool Loadout(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PlayerInfo* gear = setup ? GearPlayer(*setup) : nullptr;
    if (!gear) return true;
    const GunDataTable* guns = GetGunTable();
    const GunData* primary = guns ? guns->GetEntry(gear->loadout[kPrimaryGun]) : nullptr;
    const GunData* secondary = guns ? guns->GetEntry(gear->loadout[kSecondaryGun]) : nullptr;
    switch (id) {
    case 141:
    case 142:
    case 158: {
        const LoadoutWord word = id == 141 ? kPrimaryGun : id == 142 ? kSecondaryGun : kModel;
        int32_t* cell = IntCell(slot);
        if (direction && cell) {
            // The cell is cut to 16 bits before it is compared and stored, so 65537 counts as 1.
            // An unchanged value or a player who may not be edited stops here, before a message or
            // save.
            if (MayEdit(*setup, gear) && static_cast<uint16_t>(*cell) != gear->loadout[word])
                SetLoadoutWord(*setup, *gear, word, static_cast<uint16_t>(*cell));
        } else if (!direction && id != 158 && cell) {
            *cell = gear->loadout[word];
        } else if (!direction && id == 158) {
            // Id 158 takes a model number in but shows a picture out, so this direction fills a
            // sprite cell. Model A with camouflage B gives the name "A_B_UI".
            const MPModelDataTable* models = GetMPModelTable();
            const CamoDataTable* camos = GetCamoTable();
            const MPModelData* model = models ? models->GetEntry(gear->loadout[kModel]) : nullptr;
            const CamoData* camo = camos ? camos->GetEntry(gear->loadout[kCamo]) : nullptr;
            char name[160];
            // The model name is limited to 63 characters, which leaves room in the buffer for the
            // camouflage name and the ending.
            std::snprintf(name, sizeof name, "%.63s_%s_UI", model ? model->modelName.Text() : "",
                          camo ? camo->name.Text() : "");
            char fallback[160];
            std::snprintf(fallback, sizeof fallback, "%.63s_Def_UI", model ? model->modelName.Text() : "");
            SetPromptVarSprite(slot, name, nullptr);
            // A zero handle left in the cell means the exact picture wasn't found, and the model's
            // default picture is tried next. This check must follow the first attempt, which fills
            // the cell.
            if (slot.cell && *static_cast<uint32_t*>(slot.cell) == 0) SetPromptVarSprite(slot, fallback, "vsk_mod_ui");
        }
        return true;
    }
    case 143:
    case 144: {
        const GunData* gun = id == 143 ? primary : secondary;
        char name[160];
        // Without a gun the name becomes "Wp__preview", and the default passed below differs for
        // primary and secondary guns.
        std::snprintf(name, sizeof name, "Wp_%s_preview", gun ? gun->name.Text() : "");
        SetPromptVarSprite(slot, name, id == 143 ? "WP_Default_preview" : "WP_HGun_Default_preview");
        return true;
    }
    case 145:
    case 146: {
        const GunData* gun = id == 145 ? primary : secondary;
        char key[300];
        // The description key is the gun's internal name plus "_desc", not the friendly name shown
        // in the list. The name is limited to 255 characters so that the ending always fits the
        // buffer.
        std::snprintf(key, sizeof key, "%.255s_desc", gun ? gun->name.Text() : "");
        SetText(slot, LookupString(key));
        return true;
    }
    case 147:
    case 148:
    case 149:
    case 150: {
        const GunData* gun = id <= 148 ? primary : secondary;
        // Ids up to 148 belong to the primary gun, and an odd id asks for a gun's first
        // ammunition. So 147 is the primary gun's first kind, 148 its second, and 149 and 150 the
        // same for the secondary gun. A missing gun gives -1, which shows as empty text.
        const int32_t ammo = !gun ? -1 : id % 2 ? gun->primary.ammo : gun->secondary.ammo;
        const AmmoDataTable* ammunition = GetAmmoTable();
        const AmmoData* entry = ammunition && ammo >= 0 ? ammunition->GetEntry(ammo) : nullptr;
        SetText(slot, entry ? entry->displayName.Text() : "");
        return true;
    }
    case 151: SetNumber(slot, gear->loadout[kPrimaryAmmo1]); return true;
    case 152: SetNumber(slot, gear->loadout[kPrimaryAmmo2]); return true;
    case 153: SetNumber(slot, gear->loadout[kSecondaryAmmo1]); return true;
    case 154: SetNumber(slot, gear->loadout[kSecondaryAmmo2]); return true;
    case 155: SetNumber(slot, gear->loadout[kFlashbangs]); return true;
    case 156: SetNumber(slot, gear->loadout[kC2Charges]); return true;
    case 157: SetNumber(slot, gear->loadout[kGasGrenades]); return true;
    default:
        return true;
    }
}

bool SkinList(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PlayerInfo* gear = setup ? GearPlayer(*setup) : nullptr;
    PulldownMenuControl* menu = Menu(slot);
    const MPModelDataTable* models = GetMPModelTable();
    if (!gear || !menu || !models) return true;
    if (!menu->prompt) return false;
    const int32_t team = setup->GetPlayerTeam(gear);
    const bool selectable = MayEdit(*setup, gear);
    std::string text;
    for (int32_t i = 0; i < models->Count(); ++i) {
        const MPModelData* model = models->GetEntry(i);
        if (!model) continue;
        const bool police = model->teamCode != 0;
        // Cooperative games offer police models only. Team deathmatch offers the models of the
        // player's own team, and both kinds while the team is neither 1 nor 2. Other game types
        // list them all.
        if (setup->gameType == kGameCoop && !police) continue;
        if (setup->gameType == kGameTeamDeathmatch && ((team == 1 && !police) || (team == 2 && police))) continue;
        text += "((" + std::string(model->displayName.Text()) + ")=" + std::to_string(i) +
                (selectable ? "" : ",disable") + ")";
    }
    // The list is passed on even when it can't be used, so the current model of another player
    // still appears as the selected item.
    StoreChoices(menu, text, gear->loadout[kModel], selectable);
    return true;
}

bool CamoList(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PlayerInfo* gear = setup ? GearPlayer(*setup) : nullptr;
    PulldownMenuControl* menu = Menu(slot);
    const CamoDataTable* camos = GetCamoTable();
    const MPModelDataTable* models = GetMPModelTable();
    if (!gear || !menu || !camos || !models) return true;
    if (!menu->prompt) return false;
    const PlayerInfo* local = setup->GetLocalPlayer();
    const bool teams = setup->gameType == kGameCoop || setup->gameType == kGameTeamDeathmatch;
    // In team games camouflage is the side leader's choice, so even a player's own list is
    // disabled unless that player leads. Otherwise it is open to a lone human or for the player's
    // own entry.
    const bool selectable = teams ? local && SideLeader(*setup, *gear) == local
                                  : HumanCount(*setup) == 1 || gear == local;
    const MPModelData* model = models->GetEntry(gear->loadout[kModel]);
    // The side follows the model being worn, not the team number. A missing model counts as side
    // 0, and just the camouflages of that side are listed.
    const int32_t side = model && model->teamCode != 0 ? 1 : 0;
    std::string text;
    for (int32_t i = 0; i < camos->Count(); ++i) {
        const CamoData* camo = camos->GetEntry(i);
        if (!camo || (camo->teamCode != 0 ? 1 : 0) != side) continue;
        text += "((" + std::string(camo->displayName.Text()) + ")=" + std::to_string(i) +
                (selectable ? "" : ",disable") + ")";
    }
    StoreChoices(menu, text, gear->loadout[kCamo], selectable);
    return true;
}

bool Camo(const PromptVarRef&, uint32_t, uint8_t direction, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PlayerInfo* gear = setup ? GearPlayer(*setup) : nullptr;
    if (!gear) return true;
    // Reading shows a picture of the current camouflage; only the other direction checks rights
    // and changes anything.
    if (!direction) {
        const CamoDataTable* camos = GetCamoTable();
        const CamoData* camo = camos ? camos->GetEntry(gear->loadout[kCamo]) : nullptr;
        SetPromptVarSprite(slot, camo ? camo->secondName.Text() : "", "VSK_CAMO_MOD");
        return true;
    }
    PlayerInfo* local = setup->GetLocalPlayer();
    int32_t* cell = IntCell(slot);
    if (!local || !cell) return true;
    const bool teams = setup->gameType == kGameCoop || setup->gameType == kGameTeamDeathmatch;
    // In team games the leader decides, while elsewhere the general rule of MayEdit applies. The
    // check is repeated here because the value arrives separately from the list that disables its
    // items.
    if (teams ? SideLeader(*setup, *gear) != local : !MayEdit(*setup, gear)) return true;
    const int32_t camo = static_cast<uint16_t>(*cell);
    if (camo == gear->loadout[kCamo]) return true;
    PlayerInfo* leader = SideLeader(*setup, *gear);
    // A leader who is missing or seated on the other side can't stand for this side. The first
    // listed player on the same side is used instead: for gear in slot 7, the first one found in
    // slots 5 to 9.
    if (!leader || SideOfSlot(leader->slot) != SideOfSlot(gear->slot)) {
        leader = nullptr;
        for (int32_t i = 0; i < setup->GetPlayerListSize() && !leader; ++i)
            if (PlayerInfo* p = setup->PlayerAt(i); SideOfSlot(p->slot) == SideOfSlot(gear->slot)) leader = p;
    }
    gear->SetCamo(camo);
    // The side's leader is given the same camouflage, and both are changed before the message goes
    // out, so whoever reacts to it sees them in agreement.
    if (leader && leader != gear) leader->SetCamo(camo);
    PostToTopPrompt(kOpsPlayerChanged);
    if (gear == local) SavePromptPrefs();
    return true;
}

// Ids 162 to 166 cover slots 0 to 4. The cell becomes 1 for a seated player whose team isn't 1,
// and an empty slot reads 0 just like team 1.
bool SlotTeams(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    int32_t* cell = IntCell(slot);
    if (!setup || !cell) return true;
    const PlayerInfo* player = setup->FindPlayerBySlot(static_cast<int32_t>(id) - 162);
    *cell = player && setup->GetPlayerTeam(player) != 1 ? 1 : 0;
    return true;
}

// "opsprompt." ------------------------------------------------------------

int32_t SlotOfControlName(const char* name, bool& known) {
    // The place in this table is the roster slot, so a control name ending in B1 means slot 3 and
    // one ending in TL means slot 5. Reordering the entries would tie the menus to the wrong
    // slots.
    static constexpr const char* kEnds[] = {"SL", "R1", "R2", "B1", "B2", "TL", "O1", "O2", "G1", "G2"};
    const size_t length = name ? std::strlen(name) : 0;
    known = false;
    // Names shorter than two characters must stop here, because the unsigned subtraction below
    // would wrap. The returned 0 is also a real slot, so callers have to look at the known flag.
    if (length < 2) return 0;
    for (int32_t i = 0; i < kRosterSlotCount; ++i)
        if (strcasecmp(name + length - 2, kEnds[i]) == 0) {
            known = true;
            return i;
        }
    return 0;
}

// Bytes 1 and 2 take the place of the parentheses used in the other lists, so a player name
// containing parentheses can't be mistaken for the list's own marks.
std::string ChoiceItem(const char* label, int32_t value) {
    return std::string("\x01\x01") + label + "\x02=" + std::to_string(value) + "\x02";
}

bool PlayerPulldown(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PulldownMenuControl* menu = Menu(slot);
    if (!setup || !menu) return true;
    if (!menu->prompt) return false;
    bool known = false;
    // One handler serves the roster menus, and the ending of the control's name tells which slot
    // it is filling.
    const int32_t rosterSlot = SlotOfControlName(menu->name.Text(), known);
    const int32_t state = known ? SlotState(*setup, rosterSlot) : 0;
    const std::string open = ChoiceItem(Cached("OPS_SLOT_OPEN_PICK").Text(), kSlotOpen);
    const std::string closed = ChoiceItem(Cached("OPS_SLOT_CLOSED_PICK").Text(), kSlotClosed);
    const std::string ai = ChoiceItem(Cached("OPS_SLOT_AI_PICK").Text(), kSlotComputer);
    // The current state is placed first: closed leads for a closed slot, and open leads otherwise.
    std::string text = state == kSlotClosed ? closed + open + ai : open + closed + ai;
    const PlayerInfo* local = setup->GetLocalPlayer();
    const PlayerInfo* seated = state >= 0 ? setup->PlayerAt(state) : nullptr;
    // Booting is offered only for a seated player outside the local player's own slot. For a human
    // the item is preceded by a colon, for a computer player it isn't.
    if (local && local->slot != rosterSlot && seated) {
        if (!seated->computer) text += ":";
        text += ChoiceItem(Cached("BOOT").Text(), kSlotBoot);
    }
    for (int32_t i = 0; i < setup->GetPlayerListSize(); ++i) {
        const std::string item = ChoiceItem(std::string(setup->PlayerAt(i)->name.Text()).substr(0, 14).c_str(), i);
        // The seated player moves to the front. With players A and B and B seated, the order is B,
        // open, closed, computer, the boot item if offered, then A.
        if (i == state)
            text = item + text;
        else
            text += item;
    }
    SetPromptVarChoices(slot, text.c_str(), state);
    return true;
}

bool SlotPick(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    int32_t* cell = IntCell(slot);
    if (!setup || !cell) return true;
    // Ids 168 to 177 map to slots 0 to 9.
    const int32_t rosterSlot = static_cast<int32_t>(id) - 168;
    // Only the host can boot, and the request goes through the set-up screen instead of SetSlot,
    // because the boot value isn't a slot state.
    if (*cell == kSlotBoot) {
        OpsSetupScreen* ops = TopOpsSetupScreen();
        if (setup->host && setup->GetLocalPlayer() && ops) ops->BootSlot(rosterSlot);
    } else if (*cell == SlotState(*setup, rosterSlot)) {
        // An unchanged value returns false before the message below, so a plain sync doesn't
        // announce a slot change.
        return false;
    } else {
        setup->SetSlot(rosterSlot, *cell);
    }
    *cell = SlotState(*setup, rosterSlot);
    // The cell has just been refilled from the roster, so it shows what the slot really holds now,
    // even if the pick wasn't taken as asked.
    PostToTopPrompt(kOpsSlotChanged);
    return true;
}

bool ReadyLights(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    int32_t* cell = IntCell(slot);
    if (!setup || !cell) return true;
    // The cell gets 2 for a slot without a player, 3 for a computer player, 1 for a human who is
    // ready and 0 for one who isn't. Id 178 is slot 0.
    const int32_t state = SlotState(*setup, static_cast<int32_t>(id) - 178);
    const PlayerInfo* player = state >= 0 ? setup->PlayerAt(state) : nullptr;
    *cell = !player ? 2 : player->computer ? 3 : player->ready ? 1 : 0;
    return true;
}

// In team deathmatch a side's stealth and entry are hidden from the other side's players.
bool SideHidden(const GameSetup& setup, int32_t side) {
    if (setup.gameType != kGameTeamDeathmatch) return false;
    const PlayerInfo* local = setup.GetLocalPlayer();
    PlayerInfo *first = nullptr, *second = nullptr;
    setup.GetTeamLeaders(first, second);
    const PlayerInfo* leader = side == 0 ? first : second;
    // Teams count from 1 and sides from 0, so side 1 is visible to team 2. Its leader sees it too
    // whatever the team number says, and without a local player both sides are hidden.
    return !(local && (setup.GetPlayerTeam(local) == side + 1 || local == leader));
}

bool SideVars(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    if (!setup) return true;
    // Ids 193 to 197 repeat 188 to 192 for the second side. Id 195 becomes 190 with side 1, so one
    // switch handles both.
    const int32_t side = id >= 193 ? 1 : 0;
    const uint32_t which = id >= 193 ? id - 5 : id;
    const uint32_t changed = side ? kOpsSecondSideChanged : kOpsFirstSideChanged;
    // With a random scenario in team deathmatch the entry point is concealed from both sides and
    // its buttons are ignored.
    const bool randomTeams = setup->gameType == kGameTeamDeathmatch && setup->scenarioIndex == kScenarioRandom;
    switch (which) {
    case 188:
        if (SideHidden(*setup, side))
            SetText(slot, MenuText("StealthObscured").Text());
        else
            SetText(slot, Cached(setup->stealth[side] ? "StealthOn" : "StealthOff").Text());
        break;
    case 189:
        // The action is taken first and the flag flipped after, so one press gives one change and
        // one message for that side.
        if (TakePromptAction(slot)) {
            setup->stealth[side] = setup->stealth[side] ? 0 : 1;
            PostToTopPrompt(changed);
        }
        break;
    case 190:
        if (randomTeams || SideHidden(*setup, side))
            SetText(slot, MenuText("EntryObscured").Text());
        else
            SetText(slot, setup->GetEntryPointName(side));
        break;
    case 191:
    case 192:
        // TakePromptAction stands first in the condition so that a press is taken even when random
        // teams forbid the change.
        if (TakePromptAction(slot) && !randomTeams) {
            if (which == 191)
                setup->NextEntryPoint(side);
            else
                setup->PreviousEntryPoint(side);
            PostToTopPrompt(changed);
        }
        break;
    default:
        break;
    }
    return true;
}

bool TacticalAids(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    OpsSetupScreen* ops = TopOpsSetupScreen();
    if (!setup || !ops) return true;
    const int32_t aid = ops->SelectedTacticalAid();
    if (id == 198) {
        // Id 198 carries the picked aid to the screen, and the equality test keeps an unchanged
        // cell from selecting it again.
        if (int32_t* cell = IntCell(slot); cell && *cell != aid) ops->SelectTacticalAid(*cell);
        return true;
    }
    const PlayerInfo* gear = GearPlayer(*setup);
    // The picture is handled before the check for a player, so with nobody selected an empty name
    // is set rather than leaving the last picture standing.
    if (id == 202) {
        const char* name = !gear                 ? ""
                           : aid == kTacAidC2    ? "WP_C2_Preview"
                           : aid == kTacAidCSGas ? "WP_CSGas_Preview"
                                                 : "WP_Flashbang_Preview";
        SetPromptVarSprite(slot, name, "WP_Default_preview", true);
        return true;
    }
    if (!gear) return true;
    // An aid that is neither C2 nor CS gas is treated as a flashbang in the count, name and
    // description alike, so the three always describe the same item.
    if (id == 199)
        SetNumber(slot, gear->loadout[aid == kTacAidC2      ? kC2Charges
                                      : aid == kTacAidCSGas ? kGasGrenades
                                                            : kFlashbangs]);
    else if (id == 200)
        SetText(slot, Cached(aid == kTacAidC2 ? "C2" : aid == kTacAidCSGas ? "CSGas" : "FLASHBANG").Text());
    else if (id == 201)
        SetText(slot, Cached(aid == kTacAidC2 ? "C2Desc" : aid == kTacAidCSGas ? "CSDesc" : "FlashbangDesc").Text());
    return true;
}

bool Selectable(const GameSetup& setup, const PlayerInfo& player, const PlayerInfo* local) {
    if (setup.gameType == kGameTeamDeathmatch) {
        const int32_t a = setup.GetPlayerTeam(&player), b = setup.GetPlayerTeam(local);
        // A team number of 0 matches nobody, so two players without a team don't count as
        // teammates. Teammates may be looked at here, while MayEdit decides separately what can be
        // changed.
        return &player == local || (a != 0 && a == b) || (local && SideLeader(setup, player) == local);
    }
    if (setup.gameType == kGameCoop) return &player == local || (local && SideLeader(setup, player) == local);
    return HumanCount(setup) <= 1;
}

bool GearPlayerList(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    GameSetup* setup = PromptSetup();
    PulldownMenuControl* menu = Menu(slot);
    if (!setup || !menu) return true;
    if (!menu->prompt) return false;
    // Only a prompt with "gear2" in its name, in either case, limits which players can be picked;
    // elsewhere all seated players stay enabled.
    const bool pageRule = strcasestr(menu->prompt->name.Text(), "gear2") != nullptr;
    const PlayerInfo* local = setup->GetLocalPlayer();
    const int32_t height = menu->rect.bottom - menu->rect.top;
    int32_t gap = 0, written = 0;
    std::string text;
    for (int32_t s = 0; s < kRosterSlotCount; ++s) {
        const int32_t state = setup->roster[s];
        const PlayerInfo* player = state >= 0 ? setup->PlayerAt(state) : nullptr;
        if (!player) {
            // Empty slots add one row height each, so the names line up with their places in the
            // roster. A further 5 after slot 4 separates the two sides.
            gap += height;
        } else {
            // A spacing mark is written only when the spacing changes. With a height of 20 and
            // players in slots 0, 1, 5 and 6, slots 2 to 4 give 60 plus 5, so 65 is written before
            // slot 5 and 0 before slot 6.
            if (gap != written) {
                text += "\x01&" + std::to_string(gap) + "\x02";
                written = gap;
            }
            text += "\x01\x01" + std::string(player->name.Text()) + "\x02=" + std::to_string(state);
            if (pageRule && !Selectable(*setup, *player, local)) text += ",disable";
            text += "\x02";
            gap = 0;
        }
        if (s == 4) gap += 5;
    }
    OpsSetupScreen* ops = TopOpsSetupScreen();
    const PlayerInfo* shown = ops ? setup->PlayerAt(ops->SelectedPlayer()) : nullptr;
    auto sameTeam = [&](const PlayerInfo* a, const PlayerInfo* b) {
        const int32_t ta = setup->GetPlayerTeam(a), tb = setup->GetPlayerTeam(b);
        return ta != 0 && ta == tb;
    };
    // The selection returns to the local player when the selected one is gone or, on the
    // restricted page, is neither a teammate nor led by the local player.
    if (ops && local &&
        (!shown || (pageRule && !sameTeam(shown, local) && SideLeader(*setup, *shown) != local))) {
        for (int32_t i = 0; i < setup->GetPlayerListSize(); ++i)
            if (setup->PlayerAt(i) == local) ops->SelectPlayer(i);
        // The menu takes a new value only when its text differs from the new list, so the stored
        // text is dropped after a forced selection. Otherwise the menu could keep pointing at the
        // former player.
        menu->choiceText.Assign(nullptr);
    }
    if (strcasecmp(menu->choiceText.Text(), text.c_str()) != 0) {
        menu->choiceText.Assign(text.c_str());
        menu->value = ops ? ops->SelectedPlayer() : 0;
        menu->BuildItems();
    }
    return true;
}

bool GearPlayerSelect(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    OpsSetupScreen* ops = TopOpsSetupScreen();
    // The value is the player list index that GearPlayerList wrote into each item, so it goes to
    // the screen unchanged.
    if (int32_t* cell = IntCell(slot); cell && ops) ops->SelectPlayer(*cell);
    return true;
}

} // namespace

// The handlers turn ids into slots by subtracting fixed bases such as 91, 162 and 168, or pick a
// case by number. Moving a range here therefore means changing the arithmetic in its handler as
// well.
void InstallSetupVars() {
    for (uint32_t id = 91; id <= 100; ++id)
        SetPromptVarCase(id, RosterName);
    for (uint32_t id = 101; id <= 104; ++id)
        SetPromptVarCase(id, MissionTexts);
    for (uint32_t id = 105; id <= 114; ++id)
        SetPromptVarCase(id, OptionToggles);
    for (uint32_t id = 115; id <= 132; ++id)
        SetPromptVarCase(id, Limits);
    SetPromptVarCase(133, SubType);
    SetPromptVarCase(134, SubTypeList);
    SetPromptVarCase(135, GunList);
    SetPromptVarCase(136, GunList);
    for (uint32_t id = 137; id <= 140; ++id)
        SetPromptVarCase(id, SideModels);
    for (uint32_t id = 141; id <= 158; ++id)
        SetPromptVarCase(id, Loadout);
    SetPromptVarCase(159, Camo);
    SetPromptVarCase(160, SkinList);
    SetPromptVarCase(161, CamoList);
    for (uint32_t id = 162; id <= 166; ++id)
        SetPromptVarCase(id, SlotTeams);
    SetPromptVarCase(167, PlayerPulldown);
    for (uint32_t id = 168; id <= 177; ++id)
        SetPromptVarCase(id, SlotPick);
    SetPromptVarCase(178, ReadyLights);
    for (uint32_t id = 188; id <= 197; ++id)
        SetPromptVarCase(id, SideVars);
    for (uint32_t id = 198; id <= 202; ++id)
        SetPromptVarCase(id, TacticalAids);
    SetPromptVarCase(203, GearPlayerList);
    SetPromptVarCase(204, GearPlayerSelect);
}
