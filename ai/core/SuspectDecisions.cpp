// The suspect's turn, its reaction to shots and the weighted draw of its state.
#include "ai/core/AICharacter.h"

void AISuspect::Think(float now) {
    KeepMoving(now);
}

void AISuspect::OnShot(AICharacter*, float) {}

void AISuspect::ChooseState(float) {}

int32_t AISuspect::ComputeStateWeights(float, int32_t (&weights)[kStateCount]) {
    for (int32_t& w : weights) w = 0;
    return 0;
}

bool AISuspect::IsSeenLately(float) const {
    return false;
}

bool AISuspect::HasWayOut() const {
    return false;
}
