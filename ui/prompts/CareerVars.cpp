// The career screens' variables (new career, restore, save) and the custom
// mission screen's: choosing a campaign or a saved career, stepping through
// the maps offered as custom missions, and starting either.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/DebugPrint.h"
#include "game/app/CampaignList.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/MenuCommand.h"
#include "game/app/Prompts.h"
#include "game/app/ScenarioList.h"
#include "game/app/SessionStart.h"
#include "game/data/MapDataTable.h"
#include "game/data/StringLookup.h"
#include "ui/prompts/DebriefGame.h"
#include "ui/prompts/DebriefVars.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptVars.h"

namespace {

constexpr uint32_t kEventClosePrompt = 7;
constexpr uint32_t kEventSessionStart = 21;

// Kept for the whole run.
int32_t gCareerPick = -1;
// An index into the list from RestoreList, not a name, so it means something only against that
// list's order.
int32_t gRestorePick = 0;

// Gives null for a slot of another form or without a cell, so callers can test the result and skip
// the access.
int32_t* IntegerCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kInteger && slot.cell ? static_cast<int32_t*>(slot.cell) : nullptr;
}

// Cuts the text to the buffer and always ends it with a NUL; a null text becomes an empty string.
void CopyName(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// A mission that is not in the table falls back to entry 0, so the description and preview have a
// map to show. Callers still test for null.
const MapData* CurrentMapEntry(DebriefGame& game) {
    const int32_t index = game.MapIndexOf(game.MissionName());
    return game.MapAt(index < 0 ? 0 : index);
}

// Steps to the next map offered as a custom mission, wrapping; one turn at most.
void StepCustomMission(DebriefGame& game, int32_t step) {
    const int32_t count = game.MapCount();
    if (count <= 0) return;
    int32_t index = game.MapIndexOf(game.MissionName());
    for (int32_t tries = 0; tries < count; ++tries) {
        // An unknown mission starts from a negative index and still works: from -1, a step forward
        // gives 0, and a step back gives -2, which wraps to the last map. Since count steps are
        // tried, the search may come back to the current map; if no map is playable, the mission
        // stays as it was.
        index += step;
        if (index >= count) index = 0;
        if (index < 0) index = count - 1;
        const MapData* map = game.MapAt(index);
        if (!map || !map->playable) continue;
        game.SetMission(map->name.Text());
        return;
    }
}

// Marks the setup as a single-player game outside any career, then posts two events: the prompt is
// asked to close first, and the session start follows with its own copy of the names.
void StartCustomMission(DebriefGame& game) {
    GameSetup& setup = game.Setup();
    if (CampaignList* campaigns = game.Campaigns()) campaigns->SetCustomCareer(false);
    setup.careerGame = 0;
    setup.singlePlayerMode = 1;
    auto record = std::make_unique<SessionStartParams>();
    record->host = 1;
    record->lan = 0;
    record->singlePlayer = 1;
    CopyName(record->gameName, sizeof record->gameName, "CUSTOMMISSION");
    CopyName(record->mapName, sizeof record->mapName, game.MissionName());
    record->gameType = static_cast<uint32_t>(setup.gameType);
    record->maxPlayers = 1;
    game.PostAppEvent(kEventClosePrompt, nullptr, 0);
    game.PostAppEventRecord(kEventSessionStart, std::move(record), sizeof(SessionStartParams));
}

// A negative pick is the default career, which continues at the player info menu. A pick from 0 up
// is an index into the campaign list, and that campaign is loaded and started directly.
void StartCareer(DebriefGame& game) {
    GameSetup& setup = game.Setup();
    CampaignList* campaigns = game.Campaigns();
    if (gCareerPick < 0) {
        setup.careerGame = 1;
        setup.multiplayer = 0;
        setup.lan = 0;
        if (campaigns) campaigns->SetCustomCareer(false);
        game.GetCareer().StartNewCareer();
        game.SendMenuCommand(new MenuCommand("App", "PlayerInfo", 1, 0, 0), false);
        return;
    }
    setup.host = 1;
    setup.careerGame = 1;
    game.GetCareer().StartNewCareer();
    if (!campaigns) return;
    // The custom flag is set before loading, and a campaign that does not load is never started.
    campaigns->SetCustomCareer(true);
    if (!campaigns->LoadByIndex(gCareerPick)) return;
    DebugPrint("Career: campaign %d started", static_cast<int>(gCareerPick));
    campaigns->StartCampaign();
}

// Both the choices shown and the restore itself use this list, so an index picked in one refers to
// the same ordering in the other. Multiplayer and single-player careers are listed apart.
std::vector<SavedCareer> RestoreList(DebriefGame& game) {
    return Career::ListSaves(game.Setup().multiplayer != 0);
}

void RestoreCareer(DebriefGame& game) {
    const std::vector<SavedCareer> saves = RestoreList(game);
    // The saves are listed afresh here and may be fewer than when the choice was made, so an index
    // past the end does nothing.
    if (gRestorePick < 0 || gRestorePick >= static_cast<int32_t>(saves.size())) return;
    const SavedCareer& save = saves[static_cast<size_t>(gRestorePick)];
    // Only a result of 1 counts as loaded. On failure an error prompt is pushed and the function
    // returns before the close event is posted, so the restore screen is not asked to close.
    if (game.GetCareer().Load(save.name.Text()) != 1) {
        ThePromptHost().PushPrompt(
            new OkayPrompt(nullptr, LookupString("prompt_LoadCareerError"), 0, kPromptOkayCode, nullptr));
        return;
    }
    DebugPrint("Career: restored '%s'", save.name.Text());
    game.PostAppEvent(kEventClosePrompt, nullptr, 0);
    CampaignList* campaigns = game.Campaigns();
    // A single-player career goes on through the menu command; a multiplayer one skips the menus
    // and starts a session straight away.
    if (!save.multiplayer) {
        if (campaigns) campaigns->SetCustomCareer(false);
        game.SendMenuCommand(new MenuCommand("Load", "CareerMission", 1, 0, 1), true);
        return;
    }
    if (campaigns) campaigns->SetCustomCareer(true);
    game.HideMenus();
    GameSetup& setup = game.Setup();
    auto record = std::make_unique<SessionStartParams>();
    // Host, LAN and single-player flags come from the current setup, not from the save.
    record->host = static_cast<uint32_t>(setup.host);
    record->lan = static_cast<uint32_t>(setup.lan);
    record->singlePlayer = static_cast<uint32_t>(setup.singlePlayerMode);
    TakePendingTransports(*record);
    CopyName(record->gameName, sizeof record->gameName, "CUSTOMCAREER");
    CopyName(record->mapName, sizeof record->mapName, game.MissionName());
    record->gameType = 0;
    record->maxPlayers = 1;
    game.PostAppEventRecord(kEventSessionStart, std::move(record), sizeof(SessionStartParams));
}

// Serves all the ids installed below. For the two lists, a nonzero direction stores the user's
// pick and zero fills in the choices; for the action ids, work is done only when TakePromptAction
// accepts the slot.
bool CareerCase(const PromptVarRef&, uint32_t id, uint8_t direction, PromptVarSlot slot) {
    DebriefGame& game = TheDebriefGame();
    switch (id) {
    case 21029:
        if (int32_t* value = IntegerCell(slot)) game.Setup().SetGameType(*value);
        break;
    case 21030:
    case 21031:
        if (TakePromptAction(slot)) StepCustomMission(game, id == 21030 ? 1 : -1);
        break;
    case 21032:
        if (slot.form == PromptVarSlot::kText && slot.cell)
            if (const MapData* map = CurrentMapEntry(game)) static_cast<Str*>(slot.cell)->Assign(map->description.Text());
        break;
    case 21033: {
        const MapData* map = CurrentMapEntry(game);
        std::string picture = map ? map->previewPicture.Text() : "";
        // Cuts the extension at the last dot, so "ridge.tga" becomes "ridge"; a name without a dot
        // is used whole.
        if (const size_t dot = picture.rfind('.'); dot != std::string::npos) picture.resize(dot);
        SetPromptVarSprite(slot, picture.c_str(), "MC_Default_preview");
        break;
    }
    case 21034:
        if (TakePromptAction(slot)) StartCustomMission(game);
        break;
    case 21045:
        if (direction) {
            if (int32_t* value = IntegerCell(slot)) gCareerPick = *value;
        } else {
            const bool multiplayer = game.Setup().multiplayer != 0;
            // Each entry is "((name)=value)". With one campaign named Alpha, single player gets
            // "(($CAREER_DEFAULT)=-1)((Alpha)=0)"; multiplayer has no default entry, so its list
            // begins at value 0.
            std::string choices = multiplayer ? "" : "(($CAREER_DEFAULT)=-1)";
            if (CampaignList* campaigns = game.Campaigns())
                for (size_t i = 0; i < campaigns->Names().size(); ++i)
                    choices += "((" + campaigns->Names()[i] + ")=" + std::to_string(i) + ")";
            SetPromptVarChoices(slot, choices.c_str(), multiplayer ? 0 : -1);
        }
        break;
    case 21046:
        if (TakePromptAction(slot)) StartCareer(game);
        break;
    case 21047:
        if (direction) {
            if (int32_t* value = IntegerCell(slot)) gRestorePick = *value;
        } else {
            std::string choices;
            const std::vector<SavedCareer> saves = RestoreList(game);
            // Same shape as the campaign list, but with the bytes 1 and 2 in place of the opening
            // and closing parentheses. The value is the save's position in the list, which
            // RestoreCareer uses as its index.
            for (size_t i = 0; i < saves.size(); ++i)
                choices += std::string("\x01\x01") + saves[i].display.Text() + "\x02=" + std::to_string(i) + "\x02";
            SetPromptVarChoices(slot, choices.c_str(), 0);
        }
        break;
    case 21048:
        if (TakePromptAction(slot)) RestoreCareer(game);
        break;
    case 21049:
        if (TakePromptAction(slot))
            if (PromptBase* prompt = MakeSavePrompt(nullptr, 0, 0)) ThePromptHost().PushPrompt(prompt);
        break;
    case 21050: {
        CampaignList* campaigns = game.Campaigns();
        const CampaignRecord* current = campaigns ? campaigns->Current() : nullptr;
        // Fills in the campaign's name only while the cell is empty, so a name already there is
        // not overwritten.
        if (Str* cell = slot.form == PromptVarSlot::kText ? static_cast<Str*>(slot.cell) : nullptr;
            cell && current && cell->IsEmpty())
            cell->Assign(current->name.Text());
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace

void InstallCareerVars() {
    // Two separate ranges: ids 21035 to 21044 lie between them and are not touched here.
    for (uint32_t id = 21029; id <= 21034; ++id)
        SetPromptVarCase(id, CareerCase);
    for (uint32_t id = 21045; id <= 21051; ++id)
        SetPromptVarCase(id, CareerCase);
}

// For tests: the picks back to their start.
void ResetCareerPicks() {
    gCareerPick = -1;
    gRestorePick = 0;
}
