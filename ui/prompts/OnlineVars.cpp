// The variables of the game-creation prompts and of the online service's prompts.
#include <strings.h>

#include "game/app/GameSetup.h"
#include "game/app/LobbyClient.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/OpsSetupScreen.h"
#include "ui/prompts/PasswordPrompt.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/PromptVarGroups.h"
#include "ui/prompts/PromptVars.h"

namespace {

// Gives the slot's Str when the slot holds text and has a cell, else null; LobbyTexts tests the
// result before it writes.
Str* TextCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kText && slot.cell ? static_cast<Str*>(slot.cell) : nullptr;
}

// The LAN prompt is looked for first, then the online one, and both are driven through
// LanCreateGame. With neither on top nothing is created, though the action has been taken.
bool CreateButton(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    if (!TakePromptAction(slot)) return true;
    if (auto* prompt = dynamic_cast<LanCreateGame*>(TopPromptOfClass("LanCreateGame")))
        prompt->Create();
    else if (auto* online = dynamic_cast<LanCreateGame*>(TopPromptOfClass("QenCreateGame")))
        online->Create();
    return true;
}

// Copies one way, from the integer cell into the gameType of the create prompt on top. The
// direction argument is ignored, so the cell is not refreshed from the prompt here.
bool SetGameType(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    if (slot.form != PromptVarSlot::kInteger || !slot.cell) return true;
    auto* prompt = dynamic_cast<LanCreateGame*>(TopPromptOfClass("LanCreateGame"));
    if (!prompt) prompt = dynamic_cast<LanCreateGame*>(TopPromptOfClass("QenCreateGame"));
    if (prompt) prompt->gameType = static_cast<uint32_t>(*static_cast<int32_t*>(slot.cell));
    return true;
}

bool PasswordButton(const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot slot) {
    if (!TakePromptAction(slot)) return true;
    if (auto* prompt = dynamic_cast<PasswordPrompt*>(TopPromptOfClass("PasswordPrompt"))) prompt->Submit();
    return true;
}

bool OnlineSubmit(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    if (!TakePromptAction(slot)) return true;
    // Ids 67, 68 and 69 have their own class names; the last name serves 76, the one other id
    // InstallOnlineVars gives this handler. A further id added there needs its own branch here.
    const char* className = id == 67   ? "QenRoomPasswordPrompt"
                            : id == 68 ? "QenLoginPrompt"
                            : id == 69 ? "QenCreateRoomPrompt"
                                       : "QenChgPassPrompt";
    SubmitTopPrompt(className);
    return true;
}

bool LobbyTexts(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    LobbyClient* lobby = TheLobbyClient();
    // Id 71 reads the game setup and not the lobby, so it is answered before the lobby test and
    // works without a lobby.
    if (id == 71) {
        GameSetup* setup = PromptSetup();
        if (Str* cell = TextCell(slot); cell && setup) *cell = setup->gameName;
        return true;
    }
    if (!lobby) {
        // Without a lobby there is no patch address: the text is empty, not the last one shown.
        if (Str* cell = id == 74 ? TextCell(slot) : nullptr) *cell = Str();
        return true;
    }
    if (id == 73) {
        if (slot.form == PromptVarSlot::kInteger && slot.cell)
            lobby->SetChosenServer(*static_cast<int32_t*>(slot.cell));
        return true;
    }
    if (id == 72 && slot.form == PromptVarSlot::kChoice && slot.cell) {
        // The server picker's list: the menu's own choices are the text built once per screen.
        auto* menu = static_cast<PulldownMenuControl*>(slot.cell);
        // FormatPingServerText changes the text it is given, so it works on a copy and not on the
        // menu's choiceText itself.
        Str choices(menu->choiceText.Text());
        lobby->FormatPingServerText(choices);
        SetPromptVarChoices(slot, choices.Text(), menu->value);
        return true;
    }
    // With a lobby, ids 70, 72 and 74 reach this point; 71 and 73 have returned above. A slot
    // without a text cell is left alone.
    Str* cell = TextCell(slot);
    if (!cell) return true;
    if (id == 70) cell->Assign(lobby->ChatRoomName());
    if (id == 72) lobby->FormatPingServerText(*cell);
    if (id == 74) cell->Assign(lobby->DownloadAddress());
    return true;
}

} // namespace

void InstallOnlineVars() {
    SetPromptVarCase(64, CreateButton);
    SetPromptVarCase(65, SetGameType);
    SetPromptVarCase(66, PasswordButton);
    for (uint32_t id : {67u, 68u, 69u, 76u})
        SetPromptVarCase(id, OnlineSubmit);
    for (uint32_t id : {70u, 71u, 72u, 73u, 74u})
        SetPromptVarCase(id, LobbyTexts);
}
