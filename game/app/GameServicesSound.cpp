/*
 * Plays sounds and controls them through the engine. Table sounds and named sounds are both
 * resolved to an engine handle, then started through PlaySoundInstance, which hands over to the
 * variable services. The handle from PlaySoundAt is what the stop, volume and query calls take.
 * gEngineGlobals must be set before any call; its game pointer may be null, and the calls that
 * need the engine then do nothing or return 0 or false.
 */
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/GameServices.h"
#include "game/data/ConfigLookup.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/VarServices.h"

namespace {

GEngine* Engine() {
    return gEngineGlobals->game;
}

// Footsteps carry this much further in deathmatch unless the configuration says otherwise.
constexpr int32_t kDefaultFootstepMult = 3;

} // namespace

void PlayTableSound(int32_t soundIndex, const GVector* position, bool footstep) {
    SoundDataTable* table = GetSoundTable();
    GEngine* engine = Engine();
    if (!table || !engine || table->Count() == 0) return;
    // An index out of range plays entry 0: with 40 entries, index 57 becomes 0. The empty table
    // was turned away above, so entry 0 is within range.
    if (soundIndex < 0 || soundIndex >= table->Count()) soundIndex = 0;
    const SoundData* entry = table->GetEntry(soundIndex);
    if (!entry) return;
    const ResourceHandle sound = engine->FindOrCreateSound(entry->handle, entry->name.Text());
    const float volume = static_cast<float>(entry->volume);
    // A sound is placed in the world only with both a position and a positive outer range;
    // otherwise it plays without a position.
    if (position && entry->outerRange > 0.0f) {
        float inner = entry->innerRange, outer = entry->outerRange;
        if (footstep) {
            // The footstep flag alone decides; the game type is not tested here, so that is up to
            // the caller. With the default of 3, ranges of 200 and 1000 become 600 and 3000.
            const float mult = static_cast<float>(GetConfigInt("DMFootstepMult", kDefaultFootstepMult));
            inner *= mult;
            outer *= mult;
        }
        PlaySoundInstance(sound, position, inner, outer, entry->loop, volume, false);
        return;
    }
    PlaySoundInstance(sound, nullptr, 0.0f, 0.0f, entry->loop, volume, false);
}

ResourceHandle PlaySoundAt(const char* soundName, ResourceHandle soundResource, const GVector* position, float inner,
                           float outer, int32_t loop, int32_t volumePercent, bool noEnvironment) {
    GEngine* engine = Engine();
    if (!engine) return 0;
    const ResourceHandle sound = engine->FindOrCreateSound(soundResource, soundName);
    const float volume = static_cast<float>(volumePercent);
    if (position && outer > 0.0f)
        PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
    else
        PlaySoundInstance(sound, nullptr, 0.0f, 0.0f, loop, volume, true);
    return sound;
}

void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int32_t loop,
                       float volume, bool noEnvironment) {
    TheVarServices().PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment ? 1 : 0);
}

void StopSound(ResourceHandle sound) {
    if (sound && Engine()) Engine()->StopSound(sound, 0);
}

bool IsSoundPlaying(ResourceHandle sound) {
    return sound && Engine() && !Engine()->IsSoundDone(sound);
}

void SetSoundVolume(ResourceHandle sound, int32_t percent) {
    if (Engine()) Engine()->SetSoundVolume(sound, percent);
}

int32_t GetSoundVolumeIfPlaying(ResourceHandle sound) {
    // IsSoundPlaying has already checked the engine, so it can be used here without another test.
    return IsSoundPlaying(sound) ? Engine()->GetSoundVolume(sound) : 0;
}

float AnimDurationSeconds(ResourceHandle animation, float rate) {
    GEngine* engine = Engine();
    // The factor 0.001 turns milliseconds into seconds: 1500 gives 1.5.
    return engine ? static_cast<float>(engine->GetSkelAnimDuration(animation, rate)) * 0.001f : 0.0f;
}
