/*
 * Turns spawn keys, text commands and triggers into calls on one sound channel. The stored name is
 * looked up afresh for each play or queue, so a rename takes effect at the next one. Update
 * performs the optional automatic start and Triggered goes through HandleCommand. On clients,
 * ClientStart and UpdateRenderObject keep the channel at the source's position.
 */
#include "game/level/SoundEnt.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, soundent> gSoundEntPlugin(kPluginEntity, "soundent", 1014);

// Compares axis by axis, not by distance. The caller compares with the last position handed to the
// channel, so small drifts add up: three steps of 0.0004 on one axis make 0.0012 and count as a
// move.
bool Moved(const GVector& a, const GVector& b) {
    return std::fabs(a.x - b.x) >= 0.001f || std::fabs(a.y - b.y) >= 0.001f || std::fabs(a.z - b.z) >= 0.001f;
}

} // namespace

soundent::soundent() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&soundent::mFlags>(*this, "mFlags", kModeListed, 0);
        f.Add<&soundent::mState>(*this, "mState", kModeListed, 0);
        f.Add<&soundent::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&soundent::mLastPos>(*this, "mLastPos", kModeListed, 0);
        f.Add<&soundent::mSoundName>(*this, "mSoundName", kModeListed, 0);
        f.Add<&soundent::mChannel>(*this, "mChannel", kModeServerToClient, 0);
    });
}

void soundent::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    SetName(params.GetString("SoundName"));
    mFlags.value = static_cast<uint8_t>(params.GetInt("spawnflags") & 0xFF);
}

uint16_t soundent::CurrentIndex() const {
    return NetVarSound::LookupIndex(mSoundName.value.Text());
}

void soundent::SetName(const char* name) {
    mSoundName.value.Assign(name);
}

void soundent::Update(float) {
    if ((mFlags.value & 1) == 0) return;
    mChannel.Play(CurrentIndex());
    mState.value = 1;
    // Bit 0 is known to be set here, so subtracting 1 clears just that bit: 5 becomes 4.
    mFlags.value = static_cast<uint8_t>(mFlags.value - 1);
}

int soundent::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1) return GameEntity::HandleCommand(words, count, reply);
    const char* word = words[0];
    if (StrEqualNoCase(word, "Play") || StrEqualNoCase(word, "On")) {
        // The given name stays stored, so a later bare "Play" repeats it.
        if (count > 1) SetName(words[1]);
        mChannel.Play(CurrentIndex());
        mState.value = 1;
        return 1;
    }
    if (StrEqualNoCase(word, "StopPlay")) {
        if (count > 1) SetName(words[1]);
        mChannel.StopAndPlay(CurrentIndex());
        mState.value = 1;
        return 1;
    }
    if (StrEqualNoCase(word, "Stop") || StrEqualNoCase(word, "Off")) {
        mChannel.Stop();
        mState.value = 0;
        return 1;
    }
    if (StrEqualNoCase(word, "Queue")) {
        if (count == 1) mChannel.Queue(CurrentIndex());
        // Each name replaces the stored one, so the last name queued is what a later bare command
        // uses.
        for (int i = 1; i < count; ++i) {
            SetName(words[i]);
            mChannel.Queue(CurrentIndex());
        }
        mState.value = 1;
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void soundent::Triggered() {
    const char* stop[] = {"Stop"};
    const char* play[] = {"Play"};
    // mState can still be 1 after a sound has run out; the next trigger then sends Stop, and the
    // one after it Play.
    HandleCommand(mState.value ? stop : play, 1, nullptr);
}

void soundent::ClientStart() {
    mChannel.SetPosition(mPos.value);
    mLastPos.value = mPos.value;
}

void soundent::UpdateRenderObject(float) {
    if (!Moved(mPos.value, mLastPos.value)) return;
    mLastPos.value = mPos.value;
    mChannel.SetPosition(mPos.value);
}
