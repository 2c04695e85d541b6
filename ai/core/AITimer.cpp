/*
 * Keeps one mode with two times: until ends a block, and since is where elapsed time is counted
 * from. A block that has run out stays in its mode until CheckUntil with reset, or another setter,
 * changes it. MaySpeak adds a random throttle on top without altering the mode.
 */
#include "ai/core/AITimer.h"

#include <cmath>

#include "ai/nav/AITuning.h"
#include "game/data/Random.h"

void AITimer::Init() {
    mode = kIdle;
    message = 0;
    until = 0.0f;
    since = 0.0f;
}

void AITimer::SetFree(float time) {
    mode = kFree;
    message = 0;
    until = 0.0f;
    since = time;
}

void AITimer::SetUntil(float time) {
    mode = kBlocked;
    // With since at the block's end, MaySpeak counts from there: blocked until 12.5, a check at
    // 15.0 sees 2 whole seconds.
    until = since = time;
}

void AITimer::BeginWait(float time, uint32_t serial) {
    const bool continues = mode == kWaiting || (mode == kBlocked && time <= until);
    since = continues ? 2.0f * time - until : time;
    mode = kWaiting;
    message = serial;
    until = 0.0f;
}

bool AITimer::CheckUntil(float time, bool reset) {
    if (mode != kBlocked || !(time > until)) return false;
    if (reset) SetFree(time);
    return true;
}

bool AITimer::IsOver(float time) const {
    if (mode == kWaiting) return false;
    if (mode == kBlocked) return time > until;
    return true;
}

void AISpeechTimer::Init() {
    AITimer::Init();
    lastCheck = -999.0f;
    urgent = 0;
    lineCounter = 0;
}

bool AISpeechTimer::MaySpeak(float time, int8_t frequencyClass) {
    const float elapsed = std::trunc(time - since);
    if (mode == kWaiting) return false;
    if (mode == kBlocked && time <= until) return false;
    if (time - lastCheck <= 1.0f && time != lastCheck) return false;
    // Stored before the draw, so a refused draw also uses up the second.
    lastCheck = time;
    float interval = 0.0f;
    switch (frequencyClass) {
    case 0: interval = gAITuning.VeryRareSpeach; break;
    case 1: interval = gAITuning.RareSpeach; break;
    case 2: interval = gAITuning.AverageSpeach; break;
    case 3: interval = gAITuning.OftenSpeach; break;
    case 4: interval = gAITuning.VeryOftenSpeach; break;
    default: return false;
    }
    if (elapsed >= interval) return true;
    // With an interval of 10 and 7 seconds elapsed, odds is 3 and a draw divisible by 3 passes.
    const int32_t odds = static_cast<int32_t>(std::trunc(interval - elapsed));
    // Under one second left always passes; the draw is taken all the same.
    const int32_t draw = GameRand();
    return odds <= 1 || draw % odds == 0;
}
