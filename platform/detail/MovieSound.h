#pragma once
// Internal to the platform layer: a movie's sound track, decoded whole when the
// movie opens and played from one secondary buffer of the mixer, placed at the
// time of the video frame the movie is at.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound.h"

namespace plat::detail {

class MovieSound {
public:
    // Longer tracks are cut here; the rest of the movie plays silent.
    static constexpr uint32_t kMaxSeconds = 600;

    // The AVI's first sound track at its own rate, at most two channels; null
    // when it has none, it cannot be decoded or there is no sound device.
    // framesPerSecond is the video's rate as a fraction.
    static std::unique_ptr<MovieSound> Open(const std::string& nativePath, int64_t framesNum, int64_t framesDen);
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Plays from the start of the video frame; past the end of the track, stays silent.
    void PlayFrom(int64_t frame);
    void Stop();

private:
    MovieSound() = default;
    DirectSound* device_ = nullptr;
    DSBuffer* buffer_ = nullptr;
    uint32_t bytes_ = 0;
    uint32_t rate_ = 0, blockAlign_ = 0;
    int64_t framesNum_ = 1, framesDen_ = 1;
};

} // namespace plat::detail
