#pragma once
// Element 13 plays the music and the ambient sound of the room the camera is
// in: the room's stealth or dynamic track by the squad's mode, cross-faded
// whenever the room or the mode changes. It draws nothing.
#include <cstdint>

#include "ui/hud/HudElement.h"

class UIRoomMusic : public HudElement {
public:
    // One of the two: the current sound fading in, the old one fading out.
    struct Channel {
        uint32_t sound = 0;
        int32_t track = 0;
        int32_t startVolume = 0, targetVolume = 0;
        uint32_t oldSound = 0;
        int32_t oldTrack = 0;
        int32_t oldVolume = 0;
        float switchTime = 0.0f;
        bool fading = false;
        float fadeIn = 0.0f, fadeOut = 0.0f;
    };

    UIRoomMusic(HudRoot& root, int32_t id);
    ~UIRoomMusic() override;

    void Update() override;
    void Draw() override {}
    void UpdateView(GameEntity* room, const GVector& eye, float heading, float pitch, int32_t aim, int32_t use,
                    int32_t exit) override;

    const Channel& Music() const { return music_; }
    const Channel& Ambience() const { return ambience_; }
    bool Dynamic() const { return dynamic_ != 0; }

private:
    // The channel towards the track of the room (0 none); the old sound stops that long after its fade-out.
    void Follow(Channel& channel, int32_t track, float defaultFadeIn, bool keepInAnyMode, int32_t category,
                float stopMargin);

    Channel music_;
    Channel ambience_;
    GameEntity* room_ = nullptr;
    uint8_t dynamic_ = 1;
};
