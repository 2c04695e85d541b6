// Speech: a line through the dialog player, heard by the other AI
// characters, the speaker's speech timer blocked until it has ended.
#include "ai/core/AICharacter.h"
#include "ai/nav/AITuning.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"

namespace {

// The pause after every spoken line.
constexpr float kAfterLine = 0.3f;

} // namespace

bool SaySpeech(AICharacter& brain, float time, const char* key, uint8_t urgent) {
    AISpeechTimer& timer = brain.speechTimer;
    const bool override = urgent && (!timer.urgent || time <= timer.lastCheck + kAfterLine);
    if (timer.mode == AITimer::kWaiting && !override) return false;
    if (timer.mode == AITimer::kBlocked && !timer.CheckUntil(time, false) && !override) return false;
    brain.PropagateNoise(gAITuning.Speak, time);
    float end = 0.0f;
    if (brain.character)
        end = SayDialogAs(*brain.character, key, "RANDOM", nullptr, override ? 1 : 0, 1,
                          brain.character->mAIFriendly.value ? 1 : 0);
    timer.urgent = urgent;
    if (end <= 0.0f) return true;
    timer.SetUntil(end + kAfterLine);
    timer.lineCounter = 0;
    return true;
}

void AICharacter::OnSpeechDone(float time, uint32_t code) {
    speechTimer.SetFree(time);
    static const char* const kReplies[] = {"STK_EXT_DOROPEN", "STK_INT_DOROPEN", "STK_EXT_DOR_LCK",
                                           "STK_INT_DOR_LCK", "HOST_RELEASE_NO"};
    if (code >= 1000 && code <= 1004) Say(kReplies[code - 1000], time);
}
