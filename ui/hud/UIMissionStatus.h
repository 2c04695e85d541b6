#pragma once
// Element 12: no picture of its own. It watches the client's game events for
// what concerns the whole mission (flashbangs, bombs, the mission decided),
// announces a decided co-op mission after a delay with the closing radio line
// and has the host send the scores, ends a deathmatch with its sound, answers
// the mission-status and quit buttons, and turns the mission text the server
// sends into the briefing prompt or, after the end, the result prompt.
#include <cstdint>

#include "ui/hud/HudElement.h"

class UIMissionStatus : public HudElement {
public:
    enum State : int32_t { kIdle = 0, kWaiting = 1, kAnnouncing = 2, kDone = 3 };

    UIMissionStatus(HudRoot& root, int32_t id);

    void Update() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    // The mission text: its summary header, the objectives' summaries and
    // their count; flag 1 when it came with the results.
    void ShowBriefing(const uint8_t* message, const uint8_t* payload, uint32_t word, int32_t flag);

    int32_t LastMissionStatus() const { return lastStatus_; }
    int32_t StatusState() const { return state_; }
    float Deadline() const { return deadline_; }
    bool ResultShown() const { return resultShown_ != 0; }

private:
    void TakeGameEvents(bool& counted);
    void CheckStatus();

    int32_t lastStatus_ = 0;
    int32_t state_ = kIdle;
    float deadline_ = 0.0f;
    float lastCheck_ = 0.0f;
    uint8_t resultShown_ = 0;
};
