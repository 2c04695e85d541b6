/*
 * Drives skeletal animation through a controller that is made on the first play, once the skin has
 * a skeleton. Each play call resets the speed, starts the named animation and updates at once, so
 * the pose does not wait for the next Update. The queries make no controller: they look at the
 * first player, or the event list, and give zero or an empty string when there is none.
 */
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/anim/GAnimController.h"
#include "game/entity/EntityGames.h"
#include "game/entity/NetVarSkin.h"

namespace {

// Game time in whole milliseconds, fractions dropped: 1.2345 seconds gives 1234.
uint32_t NowMs() {
    return static_cast<uint32_t>(TheEntityApp().GameTime() * 1000.0f);
}

// A missing engine or name gives handle 0, which the play methods pass on unchecked.
ResourceHandle Animation(const char* name) {
    GEngine* engine = gEngineGlobals->game;
    return engine && name ? engine->FindOrCreateSkelAnim(name, true) : 0;
}

} // namespace

NetVarAnim::~NetVarAnim() {
    delete controller_;
}

// Null while the skin has no skeleton, so callers must test the result. Once made, the controller
// is returned without looking at the skeleton again.
GAnimController* NetVarAnim::Controller() {
    if (!controller_ && skin_.skeleton) controller_ = GAnimController::Create(skin_.skeleton);
    return controller_;
}

void NetVarAnim::UpdateNow() {
    if (controller_) controller_->Update(NowMs(), rootMotion, speed);
}

void NetVarAnim::Play(const char* name, int32_t firstKey, int32_t lastKey, uint32_t filter) {
    GAnimController* c = Controller();
    if (!c) return;
    speed = 1.0f;
    c->Play(Animation(name), firstKey, lastKey, filter, nullptr);
    UpdateNow();
}

void NetVarAnim::PlayBlend(const char* name, uint32_t filter, const int32_t keys[4], float u, float v, float seconds,
                           uint32_t flags) {
    GAnimController* c = Controller();
    if (!c) return;
    speed = 1.0f;
    (void)flags;
    // The controller takes the blend time in milliseconds: 0.25 seconds becomes 250.
    c->PlayBlend(Animation(name), keys, u, v, static_cast<uint32_t>(seconds * 1000.0f), filter, nullptr);
    UpdateNow();
}

void NetVarAnim::PlayTimed(const char* name, int32_t targetKey, float seconds, uint32_t flags) {
    GAnimController* c = Controller();
    if (!c) return;
    speed = 1.0f;
    c->PlayTimed(Animation(name), targetKey, static_cast<uint32_t>(seconds * 1000.0f), flags, nullptr);
    UpdateNow();
}

void NetVarAnim::Stop() {
    if (controller_) controller_->Stop();
}

int32_t NetVarAnim::GetPlayerCount() const {
    return controller_ ? controller_->PlayerCount() : 0;
}

const char* NetVarAnim::GetCurrentAnimName() const {
    GAnimPlayer* p = controller_ ? controller_->FirstPlayer() : nullptr;
    const char* name = p ? p->GetAnimName() : nullptr;
    return name ? name : "";
}

float NetVarAnim::GetCurrentTime() const {
    GAnimPlayer* p = controller_ ? controller_->FirstPlayer() : nullptr;
    // A start time of 0 counts as not started.
    if (!p || !p->startTime) return 0.0f;
    // A start at 2000 read at 3500 gives 1.5 seconds.
    return static_cast<float>(NowMs() - p->startTime) * 0.001f;
}

uint32_t NetVarAnim::GetCurrentDistance() const {
    GAnimPlayer* p = controller_ ? controller_->FirstPlayer() : nullptr;
    // Only keyframe players report a distance; other kinds give 0, and the fraction is dropped.
    return p && p->GetKind() == GAnimPlayer::kKeyframe ? static_cast<uint32_t>(p->GetTravel()) : 0;
}

uint32_t NetVarAnim::GetCurrentDuration() const {
    GAnimPlayer* p = controller_ ? controller_->FirstPlayer() : nullptr;
    return p && p->GetKind() == GAnimPlayer::kKeyframe ? p->GetNormalDuration() : 0;
}

uint32_t NetVarAnim::GetEventCount() const {
    return controller_ ? controller_->EventCount() : 0;
}

const char* NetVarAnim::GetEvent(uint32_t n) const {
    return controller_ ? controller_->EventText(n) : "";
}

// Both arguments are ignored, because the controller is given the absolute clock and not a time
// step.
void NetVarAnim::Update(float, bool) {
    UpdateNow();
}
