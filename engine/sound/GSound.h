#pragma once
// A playable instance of sound data, of type "sound": its own position,
// volume, range, loop flag and end notification. It holds a streamer only
// while audible; its clock runs whether or not it is heard.
#include <cstdint>
#include <memory>

#include "engine/GResource.h"
#include "engine/math/GVector.h"
#include "engine/sound/SoundEnvironment.h"

class GameMessage;
class GSoundManager;
class GSoundRes;
class GSoundStreamer;
class GStream;

class GSound : public GResource {
public:
    static constexpr uint32_t kPositional = 1;
    static constexpr uint32_t kLooping = 2;
    static constexpr uint32_t kWaiting = 4; // should play but holds no streamer
    static constexpr uint32_t kPaused = 8;
    static constexpr uint32_t kPlaying = 16;
    // Positional sounds closer than this (squared) and shorter than 2 s play flat.
    static constexpr float kFlatDistanceSquared = 576.0f;

    GSound(const char* name, GSoundRes* data);
    ~GSound() override;

    // Locks the data; only while the engine has a sound manager.
    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "sound"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    void SetSoundRes(GSoundRes* data);
    // Takes the end message; a loop flag with one is fatal.
    void Play(bool loop, GameMessage* endMessage);
    // The end message is posted when notify is set, else deleted.
    void Stop(bool notify);
    void Pause();
    void Resume();
    void Update(uint32_t now);

    void SetPositional(bool on);
    void SetPosition(const GVector& point) { position_ = point; }
    void SetRange(float inner, float outer);
    void GetRange(float* inner, float* outer) const;
    void SetCategory(uint32_t category) { category_ = category; }
    uint32_t Category() const { return category_; }
    void SetVolume(int32_t percent);
    int32_t GetVolume() const { return volume_; }
    // A different record stops the sound (no notice); it plays with the new echo next time.
    void SetEnvironment(const SoundEnvironment& environment);
    // Neither playing nor paused.
    bool IsDone() const { return (flags_ & (kPlaying | kPaused)) == 0; }

    uint32_t Flags() const { return flags_; }
    GSoundRes* SoundRes() const { return data_; }
    GSoundStreamer* Streamer() const { return streamer_; }
    GStream* Reader() const { return reader_.get(); }
    uint32_t StartTime() const { return startTime_; }
    uint32_t EndTime() const { return endTime_; }
    float DistanceSquaredToListener(const GSoundManager& manager) const;
    bool InRange(const GSoundManager& manager) const;

private:
    // Gives a waiting sound a streamer and plays it from where its clock is.
    void Start();
    void UpdatePosition(GSoundManager& manager);
    void GiveBackStreamer(GSoundManager* manager);

    GSoundRes* data_;
    GSoundStreamer* streamer_ = nullptr;
    GVector position_{0.0f, 0.0f, 0.0f};
    int32_t volume_ = 100;
    float innerDistance_ = 1e9f, outerDistance_ = 1e9f;
    GameMessage* endMessage_ = nullptr; // owned
    uint32_t flags_ = 0;
    std::unique_ptr<GStream> reader_;
    uint32_t dataStart_ = 0;
    // What the reader yields: the data, or its echoed copy.
    uint32_t dataLength_ = 0;
    SoundEnvironment environment_;
    uint32_t startTime_ = 0, pauseTime_ = 0, endTime_ = 0;
    uint32_t category_ = 0;
};

// The engine's sound manager, or null without one.
GSoundManager* CurrentSoundManager();
