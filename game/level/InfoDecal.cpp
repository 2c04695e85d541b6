/*
 * Keeps a placed decal in step with values sent from the server. Spawn keys, commands and triggers
 * only change those values; UpdateRenderObject compares them on the client with what it last
 * placed, and places, removes or re-frames the scene decal to match. Sprite and cel numbers are
 * stored one higher than their table positions, so that 0 can mean none. A decal marked as
 * one-shot by ClientStart skips all this: its first frame starts a decal effect and removes the
 * entity.
 */
#include "game/level/InfoDecal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/EngineUtils.h"
#include "game/characters/EffectsView.h"
#include "game/data/EffectDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"

namespace {

// The name and number are the same as those given to sClass in the header.
PluginRegistration<GameEntity, InfoDecal> gInfoDecalPlugin(kPluginEntity, "InfoDecal", 1031);

constexpr float kDegToRadF = 3.14159265f / 180.0f;

// Gives the stored form of a sprite index, one higher than its row: row 4 becomes 5. Code that
// reads the table must subtract 1 again.
uint16_t SpriteNumber(const char* name) {
    int32_t index = 0;
    GetSpriteData(name, &index);
    return static_cast<uint16_t>(index + 1);
}

} // namespace

InfoDecal::InfoDecal() {
    // The ten fields added here match the 10 in the header's EntityClass<10>. The last sprite, the
    // decal and the initialized mark are not sent from the server, because each client tracks its
    // own placement.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&InfoDecal::mPos>(*this, "mPos", kModeServerToClient, 1);
        f.Add<&InfoDecal::mSpriteIndex>(*this, "mSpriteIndex", kModeServerToClient, 1);
        f.Add<&InfoDecal::mLastIndex>(*this, "mLastIndex", kModeListed, 0);
        f.Add<&InfoDecal::mTexIndex>(*this, "mTexIndex", kModeServerToClient, 0);
        f.Add<&InfoDecal::mAnimEnabled>(*this, "mAnimEnabled", kModeServerToClient, 0);
        f.Add<&InfoDecal::mDepth>(*this, "mDepth", kModeServerToClient, 0);
        f.Add<&InfoDecal::mBank>(*this, "mBank", kModeServerToClient, 0);
        f.Add<&InfoDecal::mVisible>(*this, "mVisible", kModeServerToClient, 0);
        f.Add<&InfoDecal::mDecal>(*this, "mDecal", kModeListed, 0);
        f.Add<&InfoDecal::mInitialized>(*this, "mInitialized", kModeListed, 0);
    });
    mVisible.value = 1;
    mDepth.value = 16;
}

void InfoDecal::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    int found = 0;
    const int32_t visible = params.GetInt("Visible", &found);
    // A missing key means visible. When the key is present only 1 shows the decal, so 2 hides it
    // just as 0 does.
    mVisible.value = !found || visible == 1 ? 1 : 0;
    const int32_t depth = params.GetInt("Depth", &found);
    mDepth.value = static_cast<uint16_t>(found ? depth : 16);
    mBank.value = static_cast<uint16_t>(params.GetInt("Angle"));
    mSpriteIndex.value = SpriteNumber(params.GetString("Sprite"));
    mAnimEnabled.value = static_cast<uint8_t>(params.GetInt("Enabled"));
    // It starts at its first cel.
    ++mTexIndex.value;
}

int32_t InfoDecal::CelCount() const {
    const SpriteData* row = mSpriteIndex.value ? GetSpriteDataByIndex(mSpriteIndex.value - 1) : nullptr;
    return row ? static_cast<int32_t>(row->frames.size()) : 0;
}

void InfoDecal::ClientStart() {
    // Nothing could address a nameless, still decal later: it becomes a one-shot decal.
    if (!GetName()[0] && mAnimEnabled.value == 0) oneShot_ = true;
}

// The decal's own words return 1 even when their arguments are refused with a debug message. Other
// words, and an empty command, go to the base class.
int InfoDecal::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1) {
        const char* w = words[0];
        if (StrEqualNoCase(w, "settex")) return SetTexture(words, count), 1;
        if (StrEqualNoCase(w, "setcel")) return SetCel(words, count), 1;
        if (StrEqualNoCase(w, "start")) return Start(), 1;
        if (StrEqualNoCase(w, "stop")) return Stop(), 1;
        if (StrEqualNoCase(w, "show")) return Show(), 1;
        if (StrEqualNoCase(w, "hide")) return Hide(), 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void InfoDecal::SetTexture(const char* const* words, int count) {
    if (count != 2) {
        EntityDebugPrint("SETTEX cmd format: SETTEX <texture name>");
        return;
    }
    mSpriteIndex.value = SpriteNumber(words[1]);
    mSpriteIndex.NoticeChange();
    // Back to the first cel, since the old number may lie beyond the new sprite's last one.
    mTexIndex.value = 1;
    mTexIndex.NoticeChange();
}

void InfoDecal::SetCel(const char* const* words, int count) {
    if (count != 2) {
        EntityDebugPrint("SETCEL cmd format: SETCEL <cel number>");
        return;
    }
    if (mSpriteIndex.value == 0) return;
    // Read as an unsigned 16-bit number: a negative cel selects the last.
    const uint16_t n = static_cast<uint16_t>(std::strtol(words[1], nullptr, 10));
    const int32_t cels = CelCount();
    // The word counts cels from 0 and the stored number from 1. With 5 cels, 0 is stored as 1, and
    // both 4 and 9 as 5. The sum is made in 32 bits, so 65535 becomes 65536 and is capped instead
    // of wrapping to 0.
    mTexIndex.value = static_cast<uint16_t>(std::min<int32_t>(static_cast<int32_t>(n) + 1, cels));
    mTexIndex.NoticeChange();
}

void InfoDecal::Start() {
    mAnimEnabled.value = 1;
    mAnimEnabled.NoticeChange();
}

void InfoDecal::Stop() {
    mAnimEnabled.value = 0;
    mAnimEnabled.NoticeChange();
}

void InfoDecal::Show() {
    mVisible.value = 1;
    mVisible.NoticeChange();
}

void InfoDecal::Hide() {
    mVisible.value = 0;
    mVisible.NoticeChange();
}

// Steps to the next cel and wraps after the last: with 3 cels the stored number goes 1, 2, 3, 1.
// Resetting to 0 before the increment keeps it from ever landing on 0, which would select no cel.
void InfoDecal::Triggered() {
    if (mSpriteIndex.value < 1) return;
    if (mTexIndex.value >= CelCount()) mTexIndex.value = 0;
    ++mTexIndex.value;
    mTexIndex.NoticeChange();
}

void InfoDecal::UpdateRenderObject(float) {
    if (oneShot_) {
        oneShot_ = false;
        const SpriteData* row = GetSpriteDataByIndex(mSpriteIndex.value ? mSpriteIndex.value - 1 : 0);
        int32_t effect = 0;
        if (EffectDataTable* effects = GetEffectTable()) effects->GetEffectData("decal", &effect);
        char extra[160];
        std::snprintf(extra, sizeof extra, "sprite=%s,depth=%d,bank=%d,locked=1", row ? row->name.Text() : "",
                      mDepth.value, mBank.value);
        StartEffectOnClient(effect, mPos.value, {0, 0, 0}, extra);
        mSpriteIndex.value = 0;
        // Last: the copy goes with this call.
        Remove();
        return;
    }
    mInitialized.value = 1;
    // A later show or sprite change places the decal again (a failed placement waits for the next one).
    const bool shown = mVisible.value != 0;
    // True on the first visible frame after a hidden one. lastVisible_ starts at 0, so a decal
    // visible from the start counts as reshown too.
    const bool reshown = shown && !lastVisible_;
    lastVisible_ = mVisible.value;
    if (!shown) {
        mDecal.Remove();
        return;
    }
    // A new sprite replaces the old decal. With the same sprite and no decal in place, an earlier
    // placement failed, and returning here avoids trying it again every frame. A sprite changed
    // while hidden is noticed here once the decal is shown, because the hidden path leaves
    // mLastIndex alone.
    if (mSpriteIndex.value != mLastIndex.value) {
        mDecal.Remove();
        mLastIndex.value = mSpriteIndex.value;
    } else if (!reshown && mDecal.decal == 0) {
        return;
    }
    if (mSpriteIndex.value == 0) return;
    // Reached with a decal already in place on ordinary frames, which then only update its
    // animation. The bank is held in degrees and converted here: 90 becomes about 1.571.
    if (mDecal.decal == 0)
        mDecal.ApplyToTarget(nullptr, mSpriteIndex.value - 1, mPos.value, {0, 0, 0}, {0, 1, 0},
                             static_cast<float>(mDepth.value), static_cast<float>(mBank.value) * kDegToRadF, 1, 0);
    mDecal.SetAnimation(mAnimEnabled.value != 0, -1.0f);
    // The stored cel is applied only while the animation is off, so stopping returns the decal to
    // that cel and not to the one the animation had reached.
    if (!mAnimEnabled.value && mTexIndex.value > 0) mDecal.SetFrame(mTexIndex.value - 1);
}
