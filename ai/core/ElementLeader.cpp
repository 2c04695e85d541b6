// The side leader's turn as the officer brain calls it, and his radio line.
#include "ai/core/ElementLeader.h"

#include <algorithm>

#include "ai/core/AICharacter.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"

namespace {

ElementLeaderTurn gTurn = nullptr;
// The pause after every line.
constexpr float kAfterLine = 0.3f;

} // namespace

void SetElementLeaderTurn(ElementLeaderTurn turn) {
    gTurn = turn;
}

ElementLeaderTurn GetElementLeaderTurn() {
    return gTurn;
}

void AIOfficer::RunElementLeader(float now) {
    if (gTurn) gTurn(*this, now);
}

float AIOfficer::SayElementLine(const char* group, const char* key, const char* mode, float now) {
    if (!character) return 0.0f;
    const int32_t channel = character->mCurCharRole.value >= 5 ? 7 : 2;
    const float end = PlayDialog(group, key, mode, character->mCharID.value, nullptr, 0, static_cast<uint8_t>(channel),
                                 character->mAIFriendly.value == 1 ? 1 : 0);
    speechTimer.SetUntil(end + kAfterLine);
    speechTimer.lineCounter = 0;
    // No line played (end 0) must not give a delay in the past.
    return std::max(0.0f, end - now);
}
