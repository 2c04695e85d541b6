// The mixer: playing secondary buffers, resampled to the output rate, scaled
// by volume and pan and added into the output.
#include "platform/detail/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/detail/Core.h"

namespace plat::detail {

namespace {
// Gains are 16.16 fixed point, and this is a gain of one.
constexpr int32_t kUnity = 65536;

WaveFormat DefaultOutput() {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = 2;
    f.samplesPerSec = 22050;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = 22050 * 4;
    return f;
}
} // namespace

Mixer& Mixer::Get() {
    static Mixer* m = new Mixer; // never destroyed: a device thread may still call in at exit
    return *m;
}

Mixer::Mixer() : output_(DefaultOutput()) {}

// Turns hundredths of a decibel into a fixed-point gain. Positive values never amplify, and the
// minimum is full silence instead of a tiny remainder. For example, -600 gives 65536 * 10^-0.3,
// about 32846.
int32_t Mixer::Gain(int32_t hundredthsDb) {
    if (hundredthsDb >= 0) return kUnity;
    if (hundredthsDb <= DSBVOLUME_MIN) return 0;
    return static_cast<int32_t>(std::lround(kUnity * std::pow(10.0, hundredthsDb / 2000.0)));
}

bool Mixer::OpenDevice() {
    // Lock order is deviceMutex_, then mutex_. The first keeps opening, closing and format changes
    // apart. The second is let go around OpenAudio, because Pull needs it too and could otherwise
    // block against a device call that waits for it.
    std::lock_guard<std::mutex> device(deviceMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (deviceFails_) return false;
        // Only the first of several opens touches the device; the others just raise the count that
        // CloseDevice lowers.
        if (devices_++ > 0) return true;
        RebaseClockLocked();
    }
    const WaveFormat f = OutputFormat();
    const bool pulled = Svc().OpenAudio(f.samplesPerSec, f.channels);
    std::lock_guard<std::mutex> lock(mutex_);
    // A refused OpenAudio is not a failure for the caller: with pulled_ false, FollowClockLocked
    // renders by the clock instead.
    pulled_ = pulled;
    return true;
}

void Mixer::CloseDevice() {
    std::lock_guard<std::mutex> device(deviceMutex_);
    bool close = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (devices_ > 0 && --devices_ == 0) {
            // The decision is taken under mutex_, but CloseAudio is called after its release, for
            // the same reason as in OpenDevice.
            close = pulled_;
            pulled_ = false;
            RebaseClockLocked();
        }
    }
    if (close) {
        if (Service* svc = SvcIfStarted()) svc->CloseAudio();
    }
}

void Mixer::SetOutputFormat(const WaveFormat& format) {
    std::lock_guard<std::mutex> device(deviceMutex_);
    bool reopen = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Time already elapsed has to be rendered at the old rate before output_ changes.
        FollowClockLocked();
        if (format.samplesPerSec == output_.samplesPerSec && format.channels == output_.channels) return;
        output_ = format;
        // Samples captured so far have the old rate and channel layout and cannot be joined to new
        // ones; the leftover fraction was measured in the old rate as well.
        captured_.clear();
        pendingMsRate_ = 0;
        reopen = pulled_;
        pulled_ = false;
    }
    if (!reopen) return;
    Service& svc = Svc();
    svc.CloseAudio();
    const bool pulled = svc.OpenAudio(format.samplesPerSec, format.channels);
    std::lock_guard<std::mutex> lock(mutex_);
    RebaseClockLocked();
    pulled_ = pulled;
}

// The list holds bare pointers, so a buffer must be taken out with Remove before it is destroyed.
void Mixer::Add(DSBuffer* buffer) {
    buffers_.push_back(buffer);
}

void Mixer::Remove(DSBuffer* buffer) {
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

// Makes the present the new starting point: time before it is never rendered, and the fraction of
// a frame still owed is dropped.
void Mixer::RebaseClockLocked() {
    Service* svc = SvcIfStarted();
    lastMs_ = svc ? svc->Time() : 0;
    pendingMsRate_ = 0;
}

// Stands in for the device when none pulls: renders the frames due since lastMs_ into captured_.
// Callers run it before changing playback state, so that the change applies from now and not from
// the last call.
void Mixer::FollowClockLocked() {
    if (pulled_ || devices_ == 0) return;
    Service* svc = SvcIfStarted();
    if (!svc) return;
    const uint32_t now = svc->Time();
    // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    const uint32_t elapsed = now - lastMs_;
    // A clock set back (a reset) starts again from there.
    if (elapsed >= 0x80000000u) {
        RebaseClockLocked();
        return;
    }
    lastMs_ = now;
    if (elapsed > kCatchUpLimitMs) {
        // After a long gap only the last kCatchUpLimitMs are rendered. The excess just moves the
        // cursors, and must do so first, since it is the older part.
        SkipLocked(static_cast<uint64_t>(elapsed - kCatchUpLimitMs) * output_.samplesPerSec / 1000);
        pendingMsRate_ += static_cast<uint64_t>(kCatchUpLimitMs) * output_.samplesPerSec;
    } else {
        pendingMsRate_ += static_cast<uint64_t>(elapsed) * output_.samplesPerSec;
    }
    // pendingMsRate_ counts milliseconds times rate, so remainders are not lost. At 22050 Hz, 1 ms
    // gives 22 frames and leaves 50; after twenty such calls the remainders add up to one more
    // frame.
    uint64_t frames = pendingMsRate_ / 1000;
    pendingMsRate_ %= 1000;
    const uint32_t channels = output_.channels;
    while (frames > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, kChunkFrames));
        chunk_.resize(static_cast<size_t>(n) * channels);
        RenderLocked(chunk_.data(), n);
        captured_.insert(captured_.end(), chunk_.begin(), chunk_.end());
        frames -= n;
    }
    const size_t limit = static_cast<size_t>(kCaptureLimitSeconds) * output_.samplesPerSec * channels;
    // The oldest samples go first. The limit is a multiple of the channel count, so the cut falls
    // between whole frames.
    if (captured_.size() > limit) captured_.erase(captured_.begin(), captured_.end() - static_cast<ptrdiff_t>(limit));
}

void Mixer::Pull(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (frames > 0) {
        // Working in chunks bounds the size of acc_, whatever the device asks for. The cursors
        // carry over from one chunk to the next.
        const uint32_t n = std::min(frames, kChunkFrames);
        RenderLocked(out, n);
        out += static_cast<size_t>(n) * output_.channels;
        frames -= n;
    }
}

std::vector<int16_t> Mixer::TakeCaptured() {
    std::lock_guard<std::mutex> lock(mutex_);
    FollowClockLocked();
    std::vector<int16_t> taken;
    taken.swap(captured_);
    return taken;
}

void Mixer::LoseBuffers() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sound due up to this moment is rendered before the buffers stop.
    FollowClockLocked();
    for (DSBuffer* b : buffers_) {
        if (b->primary_) continue;
        b->lost_ = true;
        b->playing_ = false;
    }
}

void Mixer::SetDeviceFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceFails_ = fails;
}

// The cursor's advance per output frame in 32.32 fixed point. A buffer at 11025 Hz played into
// 22050 Hz gives 0x80000000, half a source frame. A frequency of 0 means the format's own rate.
uint64_t Mixer::StepOf(const DSBuffer& b) const {
    const uint64_t rate = b.frequency_ ? b.frequency_ : b.format_.samplesPerSec;
    // Rounded up: the cursor never falls behind the clock (drift under a frame an hour).
    return ((rate << 32) + output_.samplesPerSec - 1) / output_.samplesPerSec;
}

void Mixer::RenderLocked(int16_t* out, uint32_t frames) {
    // The accumulator holds stereo pairs even for mono output, and is wider than a sample so that
    // clamping waits until all buffers are summed.
    acc_.assign(static_cast<size_t>(frames) * 2, 0);
    for (DSBuffer* b : buffers_)
        if (b->playing_ && !b->primary_) MixBuffer(*b, acc_.data(), frames);
    if (output_.channels == 1) {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = static_cast<int16_t>(std::clamp((acc_[2 * i] + acc_[2 * i + 1]) / 2, -32768, 32767));
    } else {
        for (size_t i = 0; i < acc_.size(); ++i)
            out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
    }
}

void Mixer::MixBuffer(DSBuffer& b, int32_t* acc, uint32_t frames) {
    const int32_t master = Gain(masterVolume);
    // The product is taken in 64 bits because two full gains, 65536 * 65536, overflow 32.
    const int32_t volume = static_cast<int32_t>(static_cast<int64_t>(Gain(b.volume_)) * master / kUnity);
    // Pan only attenuates: a positive value lowers the left side, a negative one the right, and
    // the other side keeps its volume.
    const int32_t left =
        b.pan_ > 0 ? static_cast<int32_t>(static_cast<int64_t>(volume) * Gain(-b.pan_) / kUnity) : volume;
    const int32_t right =
        b.pan_ < 0 ? static_cast<int32_t>(static_cast<int64_t>(volume) * Gain(b.pan_) / kUnity) : volume;
    const uint32_t count = b.FrameCount();
    const uint64_t end = static_cast<uint64_t>(count) << 32;
    const uint64_t step = StepOf(b);
    const int16_t* s = b.memory_.data();
    const bool stereo = b.format_.channels == 2;
    const bool loop = b.looping_;
    uint64_t pos = b.position_;
    // Linear interpolation in 15-bit fractions, so the products stay within 32 bits.
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t idx = static_cast<uint32_t>(pos >> 32);
        // The top 15 bits of the fraction. With pos at 1.5, idx is 1 and frac 16384, so samples
        // 100 and 200 give 150. The largest product, 65535 * 32767, just fits a signed 32-bit
        // integer.
        const int32_t frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);
        const uint32_t next = idx + 1 < count ? idx + 1 : 0;
        // The last frame blends into the first when looping and towards silence otherwise, so
        // nothing past the buffer is read.
        const bool hasNext = idx + 1 < count || loop;
        int32_t l, r;
        if (stereo) {
            const int32_t l0 = s[2 * idx], r0 = s[2 * idx + 1];
            const int32_t l1 = hasNext ? s[2 * next] : 0, r1 = hasNext ? s[2 * next + 1] : 0;
            l = l0 + (((l1 - l0) * frac) >> 15);
            r = r0 + (((r1 - r0) * frac) >> 15);
        } else {
            const int32_t v0 = s[idx];
            const int32_t v1 = hasNext ? s[next] : 0;
            l = r = v0 + (((v1 - v0) * frac) >> 15);
        }
        acc[2 * i] += (l * left) >> 16;
        acc[2 * i + 1] += (r * right) >> 16;
        pos += step;
        if (pos >= end) {
            // A finished one-shot buffer stops and rewinds, adding nothing to the remaining
            // frames.
            if (!loop) {
                b.playing_ = false;
                pos = 0;
                break;
            }
            // A remainder, not one subtraction, because a step may be longer than a very short
            // loop.
            pos %= end;
        }
    }
    b.position_ = pos;
}

// Moves the cursors as MixBuffer would, without making sound. The sum needs 128 bits since step
// times frames can pass 64 after a long gap. In a 10-frame loop at step one, 8 plus 5 lands on 3.
void Mixer::SkipLocked(uint64_t frames) {
    for (DSBuffer* b : buffers_) {
        if (!b->playing_ || b->primary_) continue;
        const unsigned __int128 end = static_cast<unsigned __int128>(b->FrameCount()) << 32;
        const unsigned __int128 pos =
            static_cast<unsigned __int128>(b->position_) + static_cast<unsigned __int128>(StepOf(*b)) * frames;
        if (pos < end) {
            b->position_ = static_cast<uint64_t>(pos);
        } else if (b->looping_) {
            b->position_ = static_cast<uint64_t>(pos % end);
        } else {
            b->playing_ = false;
            b->position_ = 0;
        }
    }
}

} // namespace plat::detail
