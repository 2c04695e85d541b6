/*
 * Shows the briefing prompt in two forms: a plain text that a key dismisses, and a mission result
 * with a voice line and, for the host, two buttons. Buttons, network codes and the host's Space
 * and Return keys meet in HandleMessage, where the host acts locally and then broadcasts a code
 * for the clients to follow. The field closeAt_ governs the ending: 0 means no deadline, kClosed
 * means the closing events were posted, and other values are a clock time that Update waits for.
 * Game services go through a replaceable BriefingGame, and events go through the prompt host.
 */
#include "ui/prompts/BriefingPrompt.h"

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/BriefingPromptMaker.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameServices.h"
#include "game/app/KeyNameTable.h"
#include "game/data/CheckedFormat.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/DialogDataTable.h"
#include "game/data/GameFont.h"
#include "game/data/GameFontMarkup.h"
#include "game/data/StringLookup.h"
#include "game/data/TextLabel.h"
#include "game/data/UIElementHost.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"

namespace {

constexpr uint32_t kEventEndMission = 1;
constexpr uint32_t kEventQuitProgram = 2;
constexpr uint32_t kEventClosePrompt = 7;
// The comparison is strict: health 16 gets the spoken line, 15 does not.
constexpr int32_t kHealthyAbove = 15;
constexpr uint32_t kNoVoiceWait = 500;
constexpr GameSize kNoSize{0, 0};
constexpr PromptButtonSpec kHostButtons[] = {{kBriefingContinue, "brf_continue_button", 173, 316},
                                             {kBriefingDebrief, "brf_debrief_button", 264, 316}};
constexpr plat::Point kHintAt{210, 340};
constexpr const char* kHintFont = "Hel_11pt_blue";

class AppBriefingGame : public BriefingGame {
public:
    bool IsHost() override { return ::IsHost(); }
    bool IsMultiplayer() override { return ::IsMultiplayer(); }
    // Plays only the first line of the matching dialog entry. A failed lookup returns 0 and leaves
    // seconds at 0, so a caller adding it to the clock gets no extra wait.
    ResourceHandle StartVoice(const char* speaker, const char* event, const char* line, float& seconds) override {
        seconds = 0.0f;
        DialogDataTable* table = GetDialogTable();
        GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
        int32_t index = 0;
        const DialogEntry* entry = table ? table->Find(speaker, event, line, &index) : nullptr;
        if (!engine || !entry || index == 0 || entry->lines.empty()) return 0;
        const DialogLine& first = *entry->lines.front();
        // Uses the sound handle already stored in the line, and looks the sound up by name only
        // when there is none.
        const ResourceHandle data = first.sound ? first.sound : engine->FindOrCreateSoundRes(first.soundName.Text(), true);
        if (!data) return 0;
        seconds = engine->GetSoundResLength(data);
        return PlaySoundAt(first.soundName.Text(), data, nullptr, 0.0f, 0.0f, 0, 100, true);
    }
    void StopVoice(ResourceHandle voice) override { ::StopSound(voice); }
    void BroadcastPromptCode(uint32_t code) override {
        if (auto* server = dynamic_cast<GameServer*>(TheServerGame())) server->BroadcastPromptMessage(code);
    }
    int32_t PlayerHealth() override {
        EntityClientGame* client = TheClientGame();
        GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
        // The -1 for a missing player fails the health test in PlayPlayerLine, so that case takes
        // the short silent wait.
        return player ? player->GetHealth() : -1;
    }
    uint32_t DismissKey() override {
        GameApp* app = TheGameApp();
        ConsoleWindow* console = app ? app->GetConsole() : nullptr;
        const int32_t key = console ? console->Interpreter().FindKeyForCommand("btn +mstatusprompt", 0) : -1;
        // Both -1 and 0 become 0, which the prompt reads as having no dismiss key and therefore no
        // hint.
        return key > 0 ? static_cast<uint32_t>(key) : 0;
    }
    const char* KeyName(uint32_t key) override {
        GameApp* app = TheGameApp();
        return app && app->keyNames ? app->keyNames->KeyText(key) : "";
    }
    const char* StringText(const char* key) override {
        int32_t index = 0;
        const char* text = LookupString(key, &index);
        // The index decides whether the key was found; text that comes with an index of 0 or less
        // is replaced by an empty string.
        return index > 0 && text ? text : "";
    }
    void HidePointer() override {
        if (GameApp* app = TheGameApp(); app && app->statusLabel) app->statusLabel->Hide();
    }
    void ShowPointer() override {
        if (GameApp* app = TheGameApp(); app && app->statusLabel) app->statusLabel->Show();
    }
};

AppBriefingGame sAppGame;
BriefingGame* sGame = nullptr;

} // namespace

void SetBriefingGame(BriefingGame* game) {
    sGame = game;
}

BriefingGame& TheBriefingGame() {
    return sGame ? *sGame : sAppGame;
}

// Only the host gets the two buttons; a client's form has none and waits for the host's codes.
BriefingPrompt::BriefingPrompt(const RegisteredObject*, uint32_t result, const char* text, bool isHost,
                               bool networkGame)
    : PromptBase(kHostButtons, isHost ? 2 : 0, "briefing_background", kNoSize, 0, isHost && !networkGame ? 1 : 0),
      resultCode_(result), isResultForm_(1), text_(text), hasButtons_(isHost ? 1 : 0),
      isNetworkGame_(networkGame ? 1 : 0) {}

BriefingPrompt::BriefingPrompt(const RegisteredObject*, const char* text)
    : PromptBase(nullptr, 0, "briefing_background", kNoSize, 0, TheBriefingGame().IsMultiplayer() ? 0 : 1),
      text_(text) {
    dismissKey_ = TheBriefingGame().DismissKey();
    // Paired with ShowPointer in the destructor, which runs it only for this form.
    TheBriefingGame().HidePointer();
}

BriefingPrompt::~BriefingPrompt() {
    // Needed for endings that don't pass through Close(), such as the deadline in Update, which
    // posts its events without stopping the voice.
    StopVoice();
    if (!isResultForm_) TheBriefingGame().ShowPointer();
}

void BriefingPrompt::OnPushed() {
    if (isResultForm_) DebugPrint("Briefing: the result form, result %u\n", resultCode_);
    // Only results 1 and 2 have a spoken line, success and failure; other codes open the form
    // silently.
    if (!isResultForm_ || (resultCode_ != 1 && resultCode_ != 2)) return;
    float seconds = 0.0f;
    voice_ = TheBriefingGame().StartVoice("TRIGGER", "COMPLETE", resultCode_ == 1 ? "SUCCESS_2" : "FAILURE_2", seconds);
}

void BriefingPrompt::StopVoice() {
    if (voice_) TheBriefingGame().StopVoice(voice_);
    // Clearing the handle makes a second call do nothing, as when Close() is followed by the
    // destructor.
    voice_ = 0;
}

// Callers go on using the prompt after this returns, so the close event has to be posted and not
// carried out on the spot.
void BriefingPrompt::Close() {
    StopVoice();
    ThePromptHost().PostAppEvent(kEventClosePrompt);
}

void BriefingPrompt::PlayPlayerLine() {
    BriefingGame& game = TheBriefingGame();
    StopVoice();
    const uint32_t now = plat::timeGetTime();
    if (game.PlayerHealth() > kHealthyAbove) {
        float seconds = 0.0f;
        voice_ = game.StartVoice("PLAYER", resultCode_ == 1 ? "COMPLETE" : "INCOMPLETE", "DYNAMIC", seconds);
        // The deadline is the clock at the start plus the line's length: 2.5 seconds from 10000
        // gives 12500. If no voice starts, the length is 0 and the prompt ends as soon as the
        // clock moves on.
        closeAt_ = now + static_cast<uint32_t>(seconds * 1000.0f);
    } else {
        closeAt_ = now + kNoVoiceWait;
    }
    // The deadline is a live one even when the clock reads those values.
    if (closeAt_ == 0 || closeAt_ == kClosed) closeAt_ = 1;
}

void BriefingPrompt::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    // Once a deadline is running or the prompt has closed, further messages are dropped, so a
    // second press can't restart the line or post the events twice.
    if (closeAt_ != 0 || code > 7000) return;
    // The host may only close the form, play the result line or move on; the
    // quit answer and the question come only from this machine.
    const bool fromHost = argument1 == kPromptCodeFromHost;
    // This range test depends on how the codes are numbered: a new code placed between these two
    // would also be accepted from the host.
    if (fromHost && (code < kBriefingClose || code > kBriefingNext)) return;
    BriefingGame& game = TheBriefingGame();
    switch (code) {
    case kPromptYesCode:
        Close();
        ThePromptHost().PostAppEvent(kEventQuitProgram);
        break;
    case kBriefingContinue:
        Close();
        if (OnNetworkHost()) game.BroadcastPromptCode(kBriefingClose);
        break;
    case kBriefingDebrief:
        PlayPlayerLine();
        if (OnNetworkHost()) game.BroadcastPromptCode(kBriefingPlayResult);
        break;
    case kBriefingPlayResult:
        // Plays the line as the host does, but must then clear the deadline. If it stayed, the
        // check at the top would drop the host's close message, and Update would end the mission
        // from the client's side.
        PlayPlayerLine();
        // The client waits for the host's close.
        closeAt_ = 0;
        break;
    case kBriefingQuit:
        // A yes comes back to this prompt as kPromptYesCode, handled above; a no falls through to
        // the default and leaves the form open.
        ThePromptHost().PushPrompt(
            new YesNoPrompt(this, game.StringText("quitprompt_confirm_quit"), 1, kPromptYesCode, kPromptNoCode));
        break;
    case kBriefingClose:
        Close();
        break;
    case kBriefingNext:
        Close();
        ThePromptHost().PostAppEvent(kEventEndMission);
        break;
    default:
        break;
    }
}

void BriefingPrompt::Update() {
    PromptBase::Update();
    if (closeAt_ == 0 || closeAt_ == kClosed) return;
    // The signed difference survives the wrap of the 32-bit clock: with a deadline of 0xFFFFFFF0
    // and a clock of 0x10 it is 32, so the time has passed. A plain comparison would call it
    // early.
    if (static_cast<int32_t>(plat::timeGetTime() - closeAt_) > 0) {
        ThePromptHost().PostAppEvent(kEventClosePrompt);
        ThePromptHost().PostAppEvent(kEventEndMission);
        // Keeps later updates from posting the two events again while the prompt is still there.
        closeAt_ = kClosed;
    }
}

int32_t BriefingPrompt::OnKeyDown(uint32_t key, uint32_t) {
    const bool goOn = key == plat::VK_SPACE || key == plat::VK_RETURN;
    // Return counts only on the result form; on the text form it is left unhandled, while Space
    // and Escape work on both.
    const bool handled = key == plat::VK_ESCAPE || key == plat::VK_SPACE || (dismissKey_ && key == dismissKey_) ||
                         (goOn && isResultForm_);
    if (!handled) return 0;
    // The closing events are already out, so the key is swallowed without posting more.
    if (closeAt_ == kClosed) return 1;
    if (closeAt_ != 0) {
        // The next update closes.
        closeAt_ = plat::timeGetTime() - 1;
        // A clock of 1 would give 0 here, which means no deadline, and the prompt would stay open.
        if (closeAt_ == 0 || closeAt_ == kClosed) closeAt_ = 1;
        return 1;
    }
    // A client can't dismiss the result form itself: its keys are swallowed until the host's
    // message arrives.
    if (isResultForm_ && !hasButtons_) return 1;
    // The host's default button: a finished mission goes on to its next screen.
    if (isResultForm_ && goOn) {
        HandleMessage(kBriefingDebrief, 0, 0);
        return 1;
    }
    // Reached by Escape on the host's result form, or by an accepted key on the text form. This
    // closes without the player's line and without the end-of-mission event.
    Close();
    if (OnNetworkHost()) TheBriefingGame().BroadcastPromptCode(kBriefingClose);
    return 1;
}

Str BriefingPrompt::HintText() const {
    if (!dismissKey_) return Str("");
    BriefingGame& game = TheBriefingGame();
    char line[256];
    // The key's name fills the place in the "CancelPrompt" text, and the buffer size passed along
    // bounds the result at 256 bytes.
    CheckedFormat(line, sizeof line, game.StringText("CancelPrompt"), {game.KeyName(dismissKey_)});
    return Str(line);
}

void BriefingPrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    const plat::Point corner{panel.left, panel.top};
    DrawMarkupText(PromptScreen(), text_.Text(), &corner, nullptr);
    if (!dismissKey_) return;
    UIElementHost* host = GetUIElementHost();
    Font* font = host ? host->GetFont(kHintFont) : nullptr;
    if (!font) return;
    const Str hint = HintText();
    const plat::Point origin{0, 0};
    // The hint is placed relative to the panel: with a corner at (100, 50) it starts at (310, 390)
    // and may run to the panel's right and bottom edges.
    const plat::Rect box{panel.left + kHintAt.x, panel.top + kHintAt.y, panel.right, panel.bottom};
    font->DrawTextBox(hint.Text(), PromptScreen(), &origin, &box, 0, 0, 0, nullptr);
}

// Hands the game side two functions that build these prompts, so it can ask for one without
// knowing this class. Each call returns a new object that the receiver must own.
void InstallBriefingPrompt() {
    SetBriefingPromptMakers(
        [](const char* text) -> PromptBase* { return new BriefingPrompt(nullptr, text); },
        [](uint32_t result, const char* text, bool host, bool network) -> PromptBase* {
            return new BriefingPrompt(nullptr, result, text, host, network);
        });
}
