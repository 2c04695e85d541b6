/*
 * Connects the named controls of the loading screen to the players of the game setup and to the
 * mission loader. AddControl sorts each control by its name, hides those that do not apply to this
 * game type or machine, and stores the progress and reject controls by roster slot. Update then
 * copies the loader's figures into the stored progress controls, while HandleNotify turns the
 * cancel and reject codes into network messages and loader calls. An empty slot pointer means
 * there is nothing to refresh or reject.
 */
#include "ui/prompts/ML_Prompt.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/MissionLoader.h"
#include "platform/constants.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/SpriteControl.h"

namespace {

constexpr uint32_t kMessageGiveUp = 14, kMessageAbort = 22;

// The roster slot that the digits of a control's name give; -1 without digits or past the slots.
int32_t SlotInName(const char* name) {
    const char* digits = name;
    while (*digits && !std::isdigit(static_cast<unsigned char>(*digits)))
        ++digits;
    if (!*digits) return -1;
    int32_t slot = 0;
    // Stops once the value reaches 10, so a long run of digits cannot overflow: "105" stops at 10
    // and gives -1, while "07" gives 7.
    for (; std::isdigit(static_cast<unsigned char>(*digits)) && slot < ML_Prompt::kSlots; ++digits)
        slot = slot * 10 + (*digits - '0');
    return slot < ML_Prompt::kSlots ? slot : -1;
}

bool Contains(const char* name, const char* part) {
    return strcasestr(name, part) != nullptr;
}

// Also returns null for a negative slot, so callers may index the slot arrays with a SlotInName
// result once this has found a player.
const PlayerInfo* HumanInSlot(int32_t slot) {
    GameApp* app = TheGameApp();
    const PlayerInfo* player = app && slot >= 0 ? app->GetSetup().FindPlayerBySlot(slot) : nullptr;
    return player && !player->computer ? player : nullptr;
}

} // namespace

int32_t ML_Prompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    const char* name = control->name.Text();
    GameApp* app = TheGameApp();
    // Without an app the cooperative layout is assumed.
    const int32_t gameType = app ? app->GetSetup().gameType : kGameCoop;
    // The first matching part decides, so a name holding two of them is handled by the earlier
    // branch only.
    if (Contains(name, "_reject")) {
        const int32_t slot = SlotInName(name);
        const PlayerInfo* player = HumanInSlot(slot);
        // The host rejects the others, never itself.
        if (player && app && app->IsHost() && !player->local)
            reject_[slot] = control;
        else
            control->Hide();
    } else if (Contains(name, "_progress")) {
        const int32_t slot = SlotInName(name);
        auto* progress = dynamic_cast<ProgressControl*>(control);
        if (progress && HumanInSlot(slot)) {
            progress_[slot] = progress;
        } else if (progress) {
            // No human holds this slot, so the control stays out of progress_ and rests at 0 of
            // 100; Update skips it.
            progress->value = 0;
            progress->maximum = 100;
        }
    } else if (Contains(name, "_coop")) {
        if (gameType != kGameCoop) control->Hide();
    } else if (Contains(name, "_freeforall")) {
        // Stays visible for every game type other than cooperative and team deathmatch.
        if (gameType == kGameCoop || gameType == kGameTeamDeathmatch) control->Hide();
    } else if (Contains(name, "_tdm")) {
        if (gameType != kGameTeamDeathmatch) control->Hide();
    } else if (strcasecmp(name, "loading_cancel") == 0) {
        cancel_ = control;
        // Counts only what was added before the cancel control, so the figures are complete only
        // if that comes last.
        int32_t lines = 0, rejects = 0;
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            lines += progress_[slot] != nullptr;
            rejects += reject_[slot] != nullptr;
        }
        DebugPrint("Loading prompt: %d players, %d to reject", lines, rejects);
    }
    return index;
}

// Copies the figures before the base update runs. Without a loader the controls keep their last
// values.
void ML_Prompt::Update() {
    if (MissionLoader* loader = TheMissionLoader()) {
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            if (!progress_[slot]) continue;
            const LoadingLine& line = loader->Loading().Line(slot);
            progress_[slot]->value = static_cast<int32_t>(line.value);
            progress_[slot]->maximum = static_cast<int32_t>(line.scale);
        }
    }
    EPrompt::Update();
}

int32_t ML_Prompt::OnKeyDown(uint32_t key, uint32_t flags) {
    // In a network game only cancel leaves: the other machines must hear of it.
    GameApp* app = TheGameApp();
    if (key == plat::VK_ESCAPE && app && app->IsMultiplayer()) return 1;
    return EPrompt::OnKeyDown(key, flags);
}

void ML_Prompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    GameApp* app = TheGameApp();
    MissionLoader* loader = TheMissionLoader();
    if (code == kCancel && app && loader) {
        // The host tells every client, a client tells only the server; either message is sent
        // before this machine's own loading is aborted.
        if (app->IsHost())
            app->SendToAllClients(kMessageAbort, nullptr, 0);
        else
            app->SendToServer(kMessageGiveUp, nullptr, 0);
        DebugPrint("Loading cancelled");
        loader->Abort();
    } else if (code >= kRejectSlot0 && code < kRejectSlot0 + kSlots && loader) {
        // Code 23004, for example, gives slot 3.
        const auto slot = static_cast<int32_t>(code - kRejectSlot0);
        // The player is looked up again because the roster may have changed since the control was
        // added. A reject control is stored only on the host, so other machines do nothing here.
        if (const PlayerInfo* player = HumanInSlot(slot); player && reject_[slot]) {
            reject_[slot]->Hide();
            // Clearing both pointers makes a repeated code for this slot do nothing and stops
            // Update from refreshing its line.
            reject_[slot] = nullptr;
            progress_[slot] = nullptr;
            DebugPrint("Rejecting client %d", player->clientId);
            loader->RejectPlayer(player->clientId);
        }
    }
    EPrompt::HandleNotify(code, argument1, argument2);
}

void RegisterMLPrompt() {
    RegisterPromptClass("ML_Prompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        // Starts with no built-in buttons, since the controls arrive through AddControl; the last
        // argument makes the prompt pause the game.
        return new ML_Prompt(nullptr, 0, background, size, fill, 1);
    });
}
