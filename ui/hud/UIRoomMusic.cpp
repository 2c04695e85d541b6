/*
 * Runs two independent channels, music and ambience, through the same cross-fade code. UpdateView
 * only stores the room; Update then derives the two track numbers from it and hands each to
 * Follow. Follow starts a switch when the wanted sound differs from the current one, and on each
 * later update moves the volumes by the time since that switch. A channel has just two slots, so a
 * third sound pushes out the oldest.
 */
#include "ui/hud/UIRoomMusic.h"

#include <algorithm>

#include "game/characters/RoomView.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/Indicators.h"

namespace {

constexpr float kDefaultFadeOut = 3.0f;
constexpr float kAmbienceFadeIn = 1.5f;
constexpr float kMusicStopMargin = 5.0f;
constexpr float kAmbienceStopMargin = 1.5f;
constexpr int32_t kMusicCategory = 1, kEffectCategory = 0;

} // namespace

UIRoomMusic::UIRoomMusic(HudRoot& root, int32_t id) : HudElement(root, id) {
    // The loading screen's music plays on into the mission as the current music, and fades out
    // as the first room's comes in.
    HudGame& game = TheHudGame();
    uint32_t sound = 0;
    int32_t track = 0;
    if (!game.TakePendingMusic(sound, track) || !sound) return;
    music_.sound = sound;
    music_.track = track;
    game.SetSoundCategory(sound, kMusicCategory);
    // fading stays false, so the volume is left alone until the first switch moves this sound to
    // the old slot.
    music_.startVolume = game.SoundVolumeIfPlaying(sound);
}

UIRoomMusic::~UIRoomMusic() {
    HudGame& game = TheHudGame();
    for (uint32_t sound : {music_.sound, music_.oldSound, ambience_.sound, ambience_.oldSound})
        if (sound) game.StopSound(sound);
}

void UIRoomMusic::UpdateView(GameEntity* room, const GVector&, float, float, int32_t, int32_t, int32_t) {
    room_ = room;
}

void UIRoomMusic::Update() {
    const auto* mode = dynamic_cast<UIModeIndicator*>(Root().FindHudElement(7));
    // Without a mode indicator the mode counts as 2, which selects the dynamic track.
    dynamic_ = (mode ? mode->Mode() : 2) >= 2 ? 1 : 0;
    // The rooms are cells, which answer as room views.
    const RoomView* room = AsRoomView(room_);
    const int32_t track =
        room ? static_cast<int32_t>(dynamic_ ? room->GetDynamicMusicIndex() : room->GetStealthMusicIndex()) : 0;
    Follow(music_, track, 0.0f, false, kMusicCategory, kMusicStopMargin);
    const int32_t ambient = room ? static_cast<int32_t>(room->GetAmbientIndex()) : 0;
    Follow(ambience_, ambient, kAmbienceFadeIn, true, kEffectCategory, kAmbienceStopMargin);
}

void UIRoomMusic::Follow(Channel& c, int32_t track, float defaultFadeIn, bool keepInAnyMode, int32_t category,
                         float stopMargin) {
    HudGame& game = TheHudGame();
    const float now = game.GameTime();
    HudGame::SoundEntry entry;
    uint32_t wanted = 0;
    int32_t target = 0;
    float fadeIn = room_ ? defaultFadeIn : (category == kMusicCategory ? 0.0f : kAmbienceFadeIn);
    if (track > 0 && game.FindSoundEntry(track, entry)) {
        wanted = game.BindSound(entry.data, entry.name.c_str());
        target = entry.volume;
        fadeIn = std::max(0.0f, entry.fadeIn);
    }
    // Sounds are compared, not track numbers. A track of 0 or one with no entry leaves wanted at
    // 0, so the current sound fades to silence.
    if (wanted != c.sound) {
        // The fade-out comes from the track in the old slot, the one that went out at the last switch.
        float fadeOut = kDefaultFadeOut;
        HudGame::SoundEntry old;
        if (track > 0 && c.oldTrack > 0 && game.FindSoundEntry(c.oldTrack, old) && old.fadeOut >= 0.0f)
            fadeOut = old.fadeOut;
        // Going back to a sound that is still fading out picks it up where it is instead of
        // restarting it. Music does this only outside dynamic mode, ambience in either.
        const bool kept = (keepInAnyMode || !dynamic_) && wanted && track == c.oldTrack && c.oldSound &&
                          game.IsSoundPlaying(c.oldSound);
        c.switchTime = now;
        c.fading = true;
        if (!kept && c.oldSound) game.StopSound(c.oldSound);
        // The outgoing sound's volume, handle and track must be saved before the current slot is
        // overwritten below.
        c.oldVolume = game.SoundVolumeIfPlaying(c.sound);
        c.oldSound = c.sound;
        c.oldTrack = c.track;
        c.sound = wanted;
        c.track = wanted ? track : 0;
        c.fadeIn = fadeIn;
        c.fadeOut = fadeOut;
        if (wanted) {
            c.targetVolume = target;
            // A kept sound rises from its present volume; the minimum stops it from starting above
            // its new target.
            c.startVolume = std::min(game.SoundVolumeIfPlaying(wanted), target);
            if (!kept) game.PlayLooped(wanted, category, c.startVolume);
        }
    }
    if (!c.fading) return;
    const float t = now - c.switchTime;
    if (c.sound) {
        // From 20 to 80 over 2 seconds, the volume after 0.5 seconds is 20 + 15 = 35. A fade-in of
        // 0 takes the first branch, which avoids a division by zero.
        const int32_t volume =
            t >= c.fadeIn ? c.targetVolume
                          : c.startVolume + static_cast<int32_t>(static_cast<float>(c.targetVolume - c.startVolume) *
                                                                 t / c.fadeIn);
        game.SetSoundVolume(c.sound, volume);
    }
    if (c.oldSound) {
        if (t < c.fadeOut) {
            game.SetSoundVolume(c.oldSound,
                                c.oldVolume - static_cast<int32_t>(static_cast<float>(c.oldVolume) * t / c.fadeOut));
        } else if (t > c.fadeOut + stopMargin) {
            game.StopSound(c.oldSound);
            c.oldSound = 0;
            c.oldTrack = 0;
        } else {
            game.SetSoundVolume(c.oldSound, 0);
        }
    }
    // The steps run on until the outgoing sound is stopped.
    if (t >= c.fadeIn && t >= c.fadeOut && !c.oldSound) c.fading = false;
}
