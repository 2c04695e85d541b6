/*
 * Runs the in-game quit menu: a variant number picks a row of button codes, each code gets a
 * sprite and a fixed place, and HandleMessage acts on the code of the pressed button. Choices that
 * end or leave the game first store their event in pendingEvent_ and then ask a yes/no question;
 * the answer comes back as another code, and Close posts the stored event only for yes. The event
 * must therefore be stored before Ask or Close runs.
 */
#include "ui/prompts/QuitPrompt.h"

#include <vector>

#include "game/app/Prompts.h"
#include "game/data/StringLookup.h"
#include "platform/constants.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/PromptHost.h"

namespace {

enum : uint32_t {
    kResume = 1000,
    kRestart = 1001,
    kQuitMetro = 1002,
    kQuitProgram = 1003,
    kOptions = 1004,
    kObserver = 1005,
    kAbort = 1006,
    kTakeOver = 1007,
    kLeave = 1008,
};

constexpr uint32_t kEventMissionOver = 1;
constexpr uint32_t kEventQuit = 2;
constexpr uint32_t kEventRestartMap = 3;
constexpr uint32_t kEventQuitPrompt = 19;
constexpr uint32_t kEventLanLobby = 29;
constexpr uint32_t kEventOnlineLobby = 30;
constexpr uint32_t kEventCustomMission = 33;
constexpr uint32_t kPanelColour = 0x808080;

// The same place for a code in every set.
PromptButtonSpec Button(uint32_t code, const char* sprite) {
    // Codes that share a place never occur in the same row of kSets: restart, take over and leave
    // all land on 29, 112 through the default case, so a new row must not combine two of them.
    switch (code) {
    case kAbort:
    case kQuitMetro:
        return {static_cast<int32_t>(code), sprite, 29, 33};
    case kResume:
    case kObserver:
        return {static_cast<int32_t>(code), sprite, 29, 70};
    case kQuitProgram:
        return {static_cast<int32_t>(code), sprite, 29, 150};
    case kOptions:
        return {static_cast<int32_t>(code), sprite, 155, 56};
    default:
        return {static_cast<int32_t>(code), sprite, 29, 112};
    }
}

const char* SpriteOf(uint32_t code) {
    switch (code) {
    case kResume: return "resume_button";
    case kRestart: return "restart_button";
    case kQuitMetro: return "quit_metro_button";
    case kQuitProgram: return "quit_button";
    case kOptions: return "options_button";
    case kObserver: return "observer_button";
    case kAbort: return "abort_button";
    case kTakeOver: return "assumai_button";
    default: return "quit_hq_button";
    }
}

const std::vector<uint32_t> kSets[QuitPrompt::kVariants] = {
    {kAbort, kResume, kRestart, kQuitProgram, kOptions},
    {kQuitMetro, kResume, kRestart, kQuitProgram, kOptions},
    {kAbort, kResume, kLeave, kQuitProgram, kOptions},
    {kResume, kLeave, kQuitProgram, kOptions},
    {kAbort, kObserver, kLeave, kQuitProgram, kOptions},
    {kObserver, kLeave, kQuitProgram, kOptions},
    {kAbort, kObserver, kTakeOver, kQuitProgram, kOptions},
    {kObserver, kTakeOver, kQuitProgram, kOptions},
    {kAbort, kResume, kQuitProgram, kOptions},
};

// A number out of range falls back to set 0 rather than to the nearest one, so 9 gives 0, not 8.
int32_t ClampVariant(int32_t variant) {
    return variant < 0 || variant >= QuitPrompt::kVariants ? 0 : variant;
}

std::vector<PromptButtonSpec> Buttons(int32_t variant) {
    FixedPromptGame& game = TheFixedPromptGame();
    return QuitPrompt::ButtonsFor(variant, game.IsLanGame(), game.IsSinglePlayerMode());
}

} // namespace

std::vector<PromptButtonSpec> QuitPrompt::ButtonsFor(int32_t variant, bool lan, bool singlePlayer) {
    // Clamping comes first because the number indexes kSets below. In single-player mode without
    // LAN, variant 2 gets callup_button while variant 3, which has no abort button, keeps
    // quit_hq_button.
    variant = ClampVariant(variant);
    // The leave button goes back to the set-up screens in a LAN game, and in single-player mode where it is offered
    // beside the abort button; otherwise to the headquarters.
    const bool callup = (lan && variant >= 2 && variant <= 5) || (singlePlayer && (variant == 2 || variant == 4));
    std::vector<PromptButtonSpec> specs;
    for (const uint32_t code : kSets[variant])
        specs.push_back(Button(code, code == kLeave && callup ? "callup_button" : SpriteOf(code)));
    return specs;
}

// Each Buttons call makes its own temporary list with the same contents; the pointer handed to the
// base is valid only until its constructor returns.
QuitPrompt::QuitPrompt(const RegisteredObject* owner, int32_t variant)
    : PromptBase(Buttons(variant).data(), static_cast<int32_t>(Buttons(variant).size()), "Quit_Background",
                 GameSize{0, 0}, kPanelColour, TheFixedPromptGame().IsNetworkGame() ? 0 : 1),
      owner_(PromptOwner::Of(owner)), variant_(ClampVariant(variant)) {}

void QuitPrompt::Ask(const char* key) {
    ThePromptHost().PushPrompt(MakeYesNoPrompt(this, LookupString(key), 1, kPromptYesCode, kPromptNoCode));
}

// Any code but yes, a refusal included, closes the menu without posting the event.
void QuitPrompt::Close(uint32_t code) {
    FixedPromptGame& game = TheFixedPromptGame();
    if (game.IsDeathmatchGame()) game.RebuildScoreTable();
    ClosePromptLater();
    if (code == kPromptYesCode) owner_.Post(pendingEvent_);
}

void QuitPrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    FixedPromptGame& game = TheFixedPromptGame();
    switch (code) {
    case kRestart:
        pendingEvent_ = kEventRestartMap;
        Ask("quitprompt_confirm_restart");
        return;
    case kQuitMetro:
    case kAbort:
        pendingEvent_ = kEventMissionOver;
        // With the objectives met, the event goes out at once, as if the question had been
        // answered yes.
        if (game.ObjectivesMet())
            Close(kPromptYesCode);
        else
            Ask("quitprompt_confirm_abort");
        return;
    case kQuitProgram:
        pendingEvent_ = kEventQuit;
        Ask("quitprompt_confirm_quit");
        return;
    case kOptions:
        pendingEvent_ = 0;
        game.RunScript("options.con");
        return;
    case kObserver:
        pendingEvent_ = 0;
        game.PressObserverView();
        Close(code);
        return;
    case kTakeOver:
        if (game.TakeOverOfficer()) {
            Close(code);
        } else {
            // A failed take-over skips Close, so the score table is not rebuilt, and event 19 goes
            // to the application instead of the owner.
            ClosePromptLater();
            ThePromptHost().PostAppEvent(kEventQuitPrompt);
        }
        return;
    case kLeave: {
        const bool network = game.IsNetworkGame(), lan = game.IsLanGame(), single = game.IsSinglePlayerMode();
        // Single-player mode is tested before LAN: a game with both flags posts 33, LAN alone 29,
        // and neither 30.
        pendingEvent_ = single ? kEventCustomMission : lan ? kEventLanLobby : kEventOnlineLobby;
        Ask(!network || lan || single ? "quitprompt_confirm_mp_restart" : "quitprompt_confirm_mp_hq");
        return;
    }
    default:
        Close(code);
        return;
    }
}

int32_t QuitPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key != plat::VK_ESCAPE && key != plat::VK_RETURN && key != plat::VK_SPACE) return 0;
    // Goes straight to the resume code, so the keys also work in sets that show no resume button.
    HandleMessage(kResume, 0, 0);
    return 1;
}
