// The character's server update, its reaction to bullets, the firing gate,
// automatic crouching, the fall, the deathmatch respawn and life support.
#include "game/characters/Char.h"

void Char::Update(float dt) {
    body_->Update(dt);
    const bool moves = mState.value <= kCharComplying || !mIsClientControlled.value;
    ProcessActions(moves);
    mServerAimHeading.value = mAimHeading.value;
    mServerAimHeading.NoticeChange();
    mCharPos.value = mPos.value;
    mCharPos.NoticeChange();
}

void Char::MoveBy(const GVector& position) {
    actor::MoveBy(position);
}

void Char::Shot(const TraceResult& hit, ShotPath& shot) {
    actor::Shot(hit, shot);
}

int Char::CanShoot() {
    return 1;
}

int Char::IsActiveThreat() const {
    return 0;
}

void Char::Respawn(const GVector&, float) {}

void Char::AutoCrouchCheck() {}

int Char::NeedsCrouchAt(const GVector&) {
    return 0;
}

void Char::FallDown(const char*) {}

void Char::HDowned(const char*) {}

void Char::HKilled(const char*) {}
