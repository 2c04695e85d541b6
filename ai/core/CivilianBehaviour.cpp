// The hostage and civilian brain: its turn, the draw of its state and the workers.
#include "ai/core/AICharacter.h"

void AICivilian::Update(float now) {
    KeepMoving(now);
}

void AICivilian::OnShot(AICharacter*, float) {}
void AICivilian::ChooseState(float) {}

int32_t AICivilian::ComputeStateWeights(float, int32_t (&weights)[kStateCount]) {
    for (int32_t& w : weights) w = 0;
    return 0;
}

void AICivilian::RunComply(float, bool) {}
void AICivilian::RunFlee(float, bool) {}
void AICivilian::RunHide(float, bool, bool) {}
void AICivilian::RunWait(float, bool) {}
void AICivilian::RunWander(float) {}
void AICivilian::RunTakeCover(float, bool) {}
void AICivilian::RunSeekOfficers(float, bool) {}
void AICivilian::RunHeldHostage(float) {}

bool AICivilian::IsSeenLately(float) const {
    return false;
}

bool AICivilian::HasWayOut() const {
    return false;
}
