#pragma once
// Internal to the platform layer: the one mixer behind every DirectSound
// object. Its lock guards the state of every buffer. The output is 16-bit
// PCM in the primary buffer's format; a backend with an audio device pulls it
// from its own thread, otherwise (headless) the mixer follows the clock and
// keeps what it mixed for the tests.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace plat::detail {

class Mixer {
public:
    // Frames mixed in one pass of the hot loop.
    static constexpr uint32_t kChunkFrames = 1024;
    // A clock that jumps further than this is followed by moving the cursors without mixing.
    static constexpr uint32_t kCatchUpLimitMs = 10000;
    // What the headless backend keeps of the output; older frames are dropped.
    static constexpr uint32_t kCaptureLimitSeconds = 60;

    static Mixer& Get();
    std::mutex& Mutex() { return mutex_; }

    // The first device object opens the output, the last one closes it. False
    // when the headless backend was told there is no device.
    bool OpenDevice();
    void CloseDevice();

    // Under the lock.
    void Add(DSBuffer* buffer);
    void Remove(DSBuffer* buffer);
    // Headless: mixes up to the clock. Every buffer call starts with it.
    void FollowClockLocked();
    uint32_t cooperativeLevel = 0;
    int32_t masterVolume = 0;
    WaveFormat OutputFormat() const { return output_; }
    // Takes the lock itself (a pulling device restarts in the new format).
    void SetOutputFormat(const WaveFormat& format);

    // The device's callback: frames of the output format.
    void Pull(int16_t* out, uint32_t frames);

    // Headless control.
    std::vector<int16_t> TakeCaptured();
    void LoseBuffers();
    void SetDeviceFails(bool fails);

    // Hundredths of a decibel to a gain in 1/65536 (0 dB is exactly 65536, -10000 and below silence).
    static int32_t Gain(int32_t hundredthsDb);

private:
    Mixer();
    void RenderLocked(int16_t* out, uint32_t frames);
    // Moves the cursors on as mixing would, without output.
    void SkipLocked(uint64_t frames);
    // The hot loop: adds frames of the buffer, resampled to the output rate, into stereo accumulators.
    void MixBuffer(DSBuffer& b, int32_t* acc, uint32_t frames);
    uint64_t StepOf(const DSBuffer& b) const;
    void RebaseClockLocked();

    std::mutex mutex_;
    std::mutex deviceMutex_; // open and close; never taken by the device's callback
    std::vector<DSBuffer*> buffers_;
    WaveFormat output_;
    int devices_ = 0;
    bool pulled_ = false;
    bool deviceFails_ = false;
    uint32_t lastMs_ = 0;
    uint64_t pendingMsRate_ = 0; // remainder of ms x rate not yet a whole frame (in 1/1000 frames)
    std::vector<int32_t> acc_;
    std::vector<int16_t> chunk_;
    std::vector<int16_t> captured_;
};

} // namespace plat::detail
