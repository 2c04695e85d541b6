/*
 * Carries a mission from its deciding moment to its result through a small state machine driven by
 * game time. Update first drains the game events, then runs CheckStatus, which moves at most from
 * one timed state to the next using the shared deadline_. A co-op mission passes through waiting,
 * announcing and done on the host; a deathmatch skips announcing. The end of the announcement sets
 * resultShown_, which ShowBriefing later reads to choose the prompt.
 */
#include "ui/hud/UIMissionStatus.h"

#include <string>

#include "engine/DebugPrint.h"
#include "game/characters/Char.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr int32_t kButtonMissionStatus = 6;
constexpr int32_t kButtonQuitPrompt = 50;
constexpr uint32_t kEventEndMission = 1;
constexpr uint32_t kCheatAlwaysCheck = 0x1000;
constexpr float kCheckInterval = 1.0f;
constexpr float kMatchEndDelay = 2.0f;
constexpr float kGameOverDelay = 5.0f;
// The closing line takes precedence over every character's line.
constexpr int32_t kClosingLineSpeaker = 1001;

enum GameEventCode : uint32_t {
    kDownedThreat = 3,
    kKilledNonThreat = 6,
    kUsedFlashbang = 11,
    kBombExploded = 19,
    kBlownUpSelf = 20,
};

UIViewElement* MainView(HudRoot& root) {
    return dynamic_cast<UIViewElement*>(root.FindHudElement(0));
}

} // namespace

UIMissionStatus::UIMissionStatus(HudRoot& root, int32_t id) : HudElement(root, id) {
    SetAnchor(kAnchorCentre);
}

void UIMissionStatus::TakeGameEvents(bool& counted) {
    HudGame& game = TheHudGame();
    HudRoot& root = Root();
    // A zero word ends the queue. Only the low byte is the event code, and codes not handled below
    // are dropped here.
    while (const uint32_t word = game.PollGameEvent()) {
        const uint32_t code = word & 0xFF;
        // Codes 3 to 6 may have decided the mission, so Update checks the status in this same
        // frame.
        if (code >= kDownedThreat && code <= kKilledNonThreat) {
            counted = true;
        } else if (code == kUsedFlashbang) {
            Char* player = root.PlayerChar();
            if (!root.PlayerIsDown() && player)
                if (UIViewElement* view = MainView(root))
                    view->AddEffect(1, static_cast<int32_t>(player->mFlashbangLevel.value));
        } else if ((code == kBombExploded || code == kBlownUpSelf) && !game.IsDeathmatchGame()) {
            if (!root.PlayerIsDown())
                if (UIViewElement* view = MainView(root)) view->AddEffect(3, 0);
            if (game.IsHost()) game.PostAppEvent(kEventEndMission);
        }
    }
}

void UIMissionStatus::Update() {
    HudGame& game = TheHudGame();
    bool counted = false;
    TakeGameEvents(counted);
    const float now = game.GameTime();
    // An idle mission is checked about once a second. In any other state the check runs on each
    // update, or a deadline could be noticed up to a second late.
    if (game.IsCheatOn(kCheatAlwaysCheck) || counted || state_ != kIdle || now - lastCheck_ > kCheckInterval) {
        lastCheck_ = now;
        CheckStatus();
    }
}

void UIMissionStatus::CheckStatus() {
    HudGame& game = TheHudGame();
    const float now = game.GameTime();
    const bool deathmatch = game.IsDeathmatchGame();
    if (!deathmatch && game.IsHost()) {
        const int32_t status = game.MissionResult();
        // Comparing with lastStatus_ lets one result start only one announcement. If the result
        // changes from 1 to 2 while waiting, the deadline stays but the line played will be the
        // failure one; a change after kDone starts a new wait.
        if ((status == 1 || status == 2) && status != lastStatus_ && !game.IsTutorial()) {
            lastStatus_ = status;
            if (state_ == kIdle || state_ == kDone) {
                state_ = kWaiting;
                deadline_ = now + game.ConfigFloat("BriefingPromptDelay", 15.0f);
            }
        }
    }
    if (deathmatch && game.CheckMatchOver() && state_ == kIdle) {
        state_ = kWaiting;
        // When the time has run out the deadline is now, and since the test below is strict, the
        // closing sound comes on a later check, once game time has moved on.
        deadline_ = game.MatchTimeRanOut() ? now : now + kMatchEndDelay;
    }
    if (state_ == kWaiting && now > deadline_) {
        if (deathmatch) {
            deadline_ = now + kGameOverDelay;
            game.PlayNamedSound("endgamegoober", "A5EG0B1S041");
            state_ = kDone;
        } else {
            const char* line = lastStatus_ == 1 ? "SUCCESS_1" : "FAILURE_1";
            DebugPrint("Mission decided: TRIGGER.COMPLETE.%s\n", line);
            // The value PlayDialog returns becomes the next deadline, so the scores wait until
            // game time has passed it.
            deadline_ = game.PlayDialog("TRIGGER", "COMPLETE", line, kClosingLineSpeaker, 0, 1, 1,
                                        Root().Player().IsAIFriendly());
            state_ = kAnnouncing;
        }
        return;
    }
    if (state_ == kAnnouncing && now > deadline_) {
        state_ = kDone;
        // Set before any result prompt has opened: it marks the next mission text as the result.
        resultShown_ = 1;
        game.BroadcastScores();
        return;
    }
    if (state_ == kDone && deathmatch && now > deadline_) game.PostAppEvent(kEventEndMission);
}

int32_t UIMissionStatus::OnGameButton(int32_t button, int32_t state) {
    if (state != 1) return 0;
    HudGame& game = TheHudGame();
    HudRoot& root = Root();
    if (button == kButtonMissionStatus && !root.PlayerIsDown()) {
        if (game.IsDeathmatchGame())
            game.RunConsoleScript("deathmatch.con");
        else
            game.RequestMissionText();
    } else if (button == kButtonQuitPrompt) {
        if (game.IsDeathmatchGame()) {
            const int32_t limit = game.RespawnLimit();
            const Char* player = root.PlayerChar();
            // A limit of -1 means no limit. With a limit of 3, a downed player who has died twice
            // gets no quit prompt, while one who has died three times does, unless the match is
            // over.
            const bool respawnsLeft = limit == -1 || (player && player->mTimesDied.value < limit);
            if (root.PlayerIsDown() && respawnsLeft) return 0;
            if (game.IsMatchOver()) return 0;
        }
        game.ShowQuitPrompt();
    }
    return 0;
}

void UIMissionStatus::ShowBriefing(const uint8_t* message, const uint8_t* payload, uint32_t word, int32_t flag) {
    HudGame& game = TheHudGame();
    // Worked out before the text is built, because MissionText needs to know which of the two it
    // is making.
    const bool result = resultShown_ || flag != 0;
    const std::string text = game.MissionText(message, payload, word, result);
    if (!result) {
        game.OpenObjectivesPrompt(text.c_str());
        return;
    }
    game.OpenResultPrompt(message ? message[0] : 0, text.c_str(), game.IsHost(), game.IsMultiplayer());
    // The mark serves one result prompt; the next text with flag 0 opens the objectives again.
    resultShown_ = 0;
}
