// The light stick's keys, its glow on the server and its light on clients.
#include "game/level/Chemlite.h"

#include <cmath>

#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, chemlite> gChemlitePlugin(kPluginEntity, "chemlite", kChemliteClassId);

const GVector kGreen{0, 1, 0.25f};

// Floats near 1e8 lie 8 apart, so the tolerance in effect asks for exactly kEndlessGlow.
bool Endless(float duration) {
    return std::fabs(duration - kEndlessGlow) <= 0.001f;
}

} // namespace

chemlite::chemlite() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&chemlite::mLight>(*this, "mLight", kModeListed, 0);
        f.Add<&chemlite::mLightOn>(*this, "mLightOn", kModeServerToClient, 0);
        f.Add<&chemlite::mColor>(*this, "mColor", kModeServerToClient, 0);
        f.Add<&chemlite::mRange>(*this, "mRange", kModeServerToClient, 0);
        f.Add<&chemlite::mDuration>(*this, "mDuration", kModeListed, 0);
    });
    mColor.value = kGreen;
    mRange.value = 48.0f;
    mDuration.value = kEndlessGlow;
    mLightOn.value = 0;
}

void chemlite::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    throwable::ParseSpawnKeys(solidHandle, sceneArgument, params);
    int found = 0;
    GVector colour;
    params.GetVector(colour, "color", &found);
    mColor.value = found ? colour : kGreen;
    float v = params.GetFloat("range", &found);
    mRange.value = found ? v : 48.0f;
    v = params.GetFloat("duration", &found);
    // A NaN or infinite duration would never count down to the end, so it is replaced by the
    // endless value that Update knows.
    mDuration.value = found && std::isfinite(v) ? v : kEndlessGlow;
    mLightOn.value = params.GetInt("starton") ? 1 : 0;
}

// Glow time runs only while the light is on. With 0.05 left and a step of 0.1 the stick is hidden
// and the time set to -1; the next update finds the negative time and removes it.
void chemlite::Update(float dt) {
    throwable::Update(dt);
    if (!mLightOn.value) return;
    if (mDuration.value <= dt) {
        if (mDuration.value < 0.0f) {
            Remove();
            return;
        }
        // One step dark, so that every client sees it and puts its light out.
        SetCharVisible(false);
        mDuration.value = -1.0f;
    } else if (!Endless(mDuration.value)) {
        mDuration.value -= dt;
    }
}

void chemlite::PlayBounceSound() {
    throwable::PlayBounceSound();
    // Only a bounce in the dark switches the light on and reports a change; later bounces leave it
    // as it is.
    if (mLightOn.value) return;
    mLightOn.value = 1;
    mLightOn.NoticeChange();
}

void chemlite::ClientStart() {
    throwable::ClientStart();
    mRender.value = kLookSkins;
    mRenderOffset.value = {0, -0.5f, 0};
}

void chemlite::UpdateRenderObject(float dt) {
    throwable::UpdateRenderObject(dt);
    if (!mLightOn.value) return;
    if (mVisible.value) {
        // The light is placed anew on each update so that it follows the stick, and its values are
        // set before it is enabled.
        mLight.Set(mPos.value, mColor.value, mRange.value, {0, 0, 0});
        mLight.SetEnabled(1);
    } else {
        mSkins[0].SetRenderFlag24(false);
        mLight.SetEnabled(0);
    }
}
