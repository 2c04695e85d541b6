// The prompt stack as the application drives it: pushing and popping with
// the pause, the quit prompt and taking over an officer.
#include "engine/EngineGlobals.h"
#include "game/app/ClientButtons.h"
#include "game/app/GameApp.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/MenuCommand.h"
#include "game/app/MenuLayer.h"
#include "game/app/PlayerCharacters.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/data/TextLabel.h"
#include "game/entity/HudService.h"

namespace {

// The controller given to the character the player leaves behind.
constexpr int32_t kComputerControl = 10;
// The limit itself does not qualify: a character with 15 is passed over, one with 16 can be taken.
constexpr int32_t kHealthyAbove = 15;
// One row per order, listing roster slots from first to last choice. In each row the first five
// entries hold slots 0 to 4 and the last five 5 to 9, so a search that stops after five stays
// within the first group.
constexpr int32_t kTakeOverOrder[3][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
    {2, 1, 4, 3, 0, 7, 6, 9, 8, 5},
};

} // namespace

// Picks the prompt variant: 0 plain, 1 tutorial, 2 and 3 for a player still up, 4 and 5 for one
// who is down, 6 and 7 when an officer can be taken over, 8 for a career mission with nobody left.
// In the pairs the even number is the host's. Outside multiplayer and single-player mode a downed
// player outside the tutorial gets no prompt; the mission ends at once.
void GameApp::ShowQuitPrompt() {
    const PlayerCharacters* characters = ThePlayerCharacters();
    const bool down = characters && characters->IsLocalPlayerDown();
    const bool host = setup->host != 0;
    int32_t variant = 0;
    if (!IsMultiplayer() && !setup->singlePlayerMode) {
        if (IsTutorial()) {
            variant = 1;
        } else if (down) {
            PostAppEvent(kEventMissionOver);
            return;
        }
    } else if (!down) {
        variant = host ? 2 : 3;
    } else {
        // Asks only, changing no controller. This branch is reached only when down is true, which
        // implies that characters is not null.
        const bool canTakeOver = TakeOverOfficer(false, characters->OrderRow()) == 1;
        if (setup->careerGame && setup->singlePlayerMode && !canTakeOver)
            variant = 8;
        else if (!IsDeathmatchGame() && canTakeOver)
            variant = host ? 6 : 7;
        else
            variant = host ? 4 : 5;
    }
    PushPrompt(MakeQuitPrompt(this, variant));
}

// Finds the first officer in the row's order that can be taken over and returns 1, or 0 if there
// is none; control changes hands only when take is set. Row 1 outside co-op tries slots 1, 2, 3,
// 4, 0.
int32_t GameApp::TakeOverOfficer(bool take, int32_t orderRow) {
    PlayerCharacters* characters = ThePlayerCharacters();
    if (!setup->assumeAI || !characters) return 0;
    if (orderRow < 0 || orderRow > 2) orderRow = 0;
    const int32_t entries = IsCoopGameType() ? 10 : 5;
    for (int32_t e = 0; e < entries; ++e) {
        const int32_t slot = kTakeOverOrder[orderRow][e];
        for (int32_t i = 0; i < characters->Count(); ++i) {
            if (characters->RosterSlot(i) >= 10 || characters->IsPlayerControlled(i) ||
                characters->StandsForSlot(i) != slot || characters->Health(i) <= kHealthyAbove)
                continue;
            if (take) {
                const PlayerInfo* local = setup->GetLocalPlayer();
                // The old character is noted before the new one gets its controller, and handed to
                // the computer afterwards unless both are the same.
                const int32_t previous = characters->LocalCharacter();
                characters->SetController(i, local ? local->clientId : 0);
                if (previous >= 0 && previous != i) characters->SetController(previous, kComputerControl);
            }
            return 1;
        }
    }
    return 0;
}

void GameApp::PauseAllMedia() {
    PauseAllSounds();
    PauseAllMovies();
}

// Resumes in the reverse order of PauseAllMedia.
void GameApp::ResumeAllMedia() {
    ResumeAllMovies();
    ResumeAllSounds();
}

void GameApp::ReleaseHeldButtons() {
    ClientButtons* buttons = TheClientButtons();
    if (!buttons) return;
    // Only buttons in state 1 are let go, through SetButtonState, so that the HUD hears of it too.
    for (int32_t b = 0; b < kGameButtonCount; ++b)
        if (buttons->GetButtonState(b) == 1) buttons->SetButtonState(b, 0);
}

void GameApp::PauseGame() {
    // Pausing prompts nest, and only the outermost acts: two pushes count 1, 2 and pause once, two
    // pops count 1, 0 and resume once. GameClient::Update stands still while the count is not 0.
    if (++openPromptCount == 1) {
        if (appScreen == kScreenGame) PauseAllMedia();
        ReleaseHeldButtons();
    }
}

void GameApp::ResumeGame() {
    // The first test keeps the count from dropping below zero on a resume without a pause.
    if (openPromptCount > 0 && --openPromptCount == 0) ResumeAllMedia();
}

// Counts the hides it needed, so that ShowPointer can undo them.
void GameApp::HidePointer() {
    pointerHides_ = 0;
    if (!statusLabel) return;
    while (statusLabel->ShowCount() > 0) {
        statusLabel->Hide();
        ++pointerHides_;
    }
}

void GameApp::ShowPointer() {
    if (!statusLabel) return;
    // Runs once more than the hides counted: after 2 hides come 3 shows. The extra one belongs to
    // the new prompt and is taken back by the Hide in PopPrompt.
    for (int32_t i = 0; i <= pointerHides_; ++i)
        statusLabel->Show();
    pointerHides_ = 0;
}

// Takes the prompt over in every case; without a stack it is deleted here, so the caller must not
// use it afterwards.
void GameApp::PushPrompt(PromptBase* prompt) {
    if (!prompt) return;
    if (!promptStack) {
        delete prompt;
        return;
    }
    if (prompt->IsPausing())
        PauseGame();
    else
        ReleaseHeldButtons();
    // Hidden before the drawing below, so that the pointer does not end up in the picture under
    // the prompt.
    HidePointer();
    const bool ready = IsWindowReady() && backBuffer;
    if (ready && (threeDMode == 1 || prefs.adapter == 3)) {
        // The picture under the prompt, without the pointer but with the HUD.
        TheHudService().Show();
        layers.DrawAll();
        TheHudService().Hide();
    }
    // Read before the push, which makes the new prompt the top. The old one is drawn first and
    // hidden only after the new one is in place.
    PromptBase* below = promptStack->Top();
    if (ready) {
        if (below) {
            below->Draw();
        } else if (!client && menuDialog) {
            menuDialog->Show();
            menuDialog->Draw();
        }
    }
    promptStack->Push(prompt);
    promptStack->Show();
    if (below) below->Hide();
    ShowPointer();
    if (menuDialog && menuDialog->IsVisible()) menuDialog->Hide();
    prompt->OnPushed();
}

void GameApp::PopPrompt() {
    PromptBase* top = promptStack ? promptStack->Top() : nullptr;
    if (!top) return;
    // Read now because the prompt may no longer exist after Pop; the resume itself waits until the
    // screen below is restored.
    const bool pausing = top->IsPausing();
    if (statusLabel) statusLabel->Hide();
    top->OnClose();
    promptStack->Pop(appScreen == kScreenGame);
    if (PromptBase* next = promptStack->Top()) {
        promptStack->Show();
        next->Show();
    } else {
        promptStack->Hide();
        if (client) {
            TheHudService().Show();
            // Control is back in the 3-D view, which has no pointer, whatever the prompts left of its count.
            HidePointer();
        } else if (appScreen == kScreenMenus) {
            MenuLayer* menu = OpenMenuScreen();
            if (!menu->IsVisible()) menu->Show();
        }
    }
    if (pausing) ResumeGame();
}

void GameApp::PopAllPrompts() {
    while (promptStack && promptStack->Top())
        PopPrompt();
}
