/*
 * Runs two effects that follow one pattern: Start reads the optional parameters and sets the
 * effect going, then Update returns 1 while it still has work and 0 once it is over. The decal
 * effect measures its end against fx::Now, while the sound effect counts its duration down by the
 * elapsed time.
 */
#include "game/level/DecalSoundEffects.h"

#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"
#include "game/level/EffectSupport.h"

namespace {

PluginRegistration<Effect, DecalEffect> gDecalEffect(kPluginEffect, "DecalEffect", 1007);
PluginRegistration<Effect, SoundEffect> gSoundEffect(kPluginEffect, "SoundEffect", 1006);

} // namespace

void DecalEffect::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    const GVector point = position ? *position : GVector{0, 0, 0};
    const GVector normal = direction ? *direction : GVector{0, 0, 0};
    int found = 0;
    float depth = 16.0f, bank = 0.0f, life = 0.0f;
    GVector up{0, 1, 0};
    int32_t locked = 0, mat = 0;
    const char* sprite = "";
    EntityHandle target;
    bool targeted = false;
    if (parameters) {
        const float d = parameters->GetFloat("depth", &found);
        if (found) depth = d;
        // Read into a spare vector, so the default up of +y stays when the key is missing.
        GVector u{0, 0, 0};
        parameters->GetVector(u, "up", &found);
        if (found) up = u;
        bank = parameters->GetAngle("bank");
        locked = parameters->GetInt("locked");
        autoDelete_ = parameters->GetInt("auto_delete");
        mat = parameters->GetInt("mat");
        const char* text = parameters->GetString("target", &found);
        if (found && text && *text) {
            // A text that is no handle leaves the target empty: the decal goes onto the world.
            target.ParseShortText(text);
            targeted = target.magic != 0;
        }
        sprite = parameters->GetString("sprite");
        // This must stay the last read: the test of found after Apply asks whether "life" was
        // given. Without parameters found is still 0.
        life = parameters->GetFloat("life", &found);
    }
    decal_.Apply(targeted ? &target : nullptr, sprite ? sprite : "", point, normal, up, depth, bank, locked,
                 static_cast<uint32_t>(mat));
    if (found) {
        endTime_ = fx::Now() + life;
    } else {
        // Without a life the end comes a quarter second after one run of the frames: 8 frames of
        // 0.1 seconds give 1.05. A missing sprite row counts as no frames.
        const SpriteData* row = decal_.row;
        const float run = row ? static_cast<float>(row->frames.size()) * row->frameTime : 0.0f;
        endTime_ = fx::Now() + run + 0.25f;
    }
}

int32_t DecalEffect::Update(float elapsed) {
    decal_.Update(elapsed, false);
    const bool done = fx::Now() >= endTime_ || decal_.frame >= decal_.GetFrameCount() - 1;
    if (done && autoDelete_) decal_.Remove();
    return done ? 0 : 1;
}

SoundEffect::~SoundEffect() = default;

void SoundEffect::Start(const GVector* position, const GVector*, const EntityParams* parameters) {
    if (!parameters) return;
    int found = 0;
    const char* name = parameters->GetString("sound", &found);
    if (found && name) {
        int32_t index = 0;
        const SoundData* row = GetSoundData(name, &index);
        sound_.SetPosition(position ? *position : GVector{0, 0, 0});
        sound_.PlayLocal(static_cast<uint16_t>(index));
        lasting_ = row && row->loop;
    }
    duration_ = parameters->GetFloat("duration");
    // A positive duration ends even a looping sound, so the effect no longer counts as lasting.
    if (duration_ > 0.0f) lasting_ = false;
}

int32_t SoundEffect::Update(float elapsed) {
    if (duration_ > 0.0f) {
        if (duration_ <= elapsed) {
            sound_.StopPlaying();
            return 0;
        }
        duration_ -= elapsed;
    }
    // Without a duration the sound's own end finishes the effect.
    return sound_.IsPlaying() ? 1 : 0;
}
