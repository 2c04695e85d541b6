// The DirectSound stand-in's objects over the mixer.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/detail/Mixer.h"
#include "platform/sound.h"

namespace plat {

namespace {
using detail::Mixer;

// The mixer's lock, with the clock followed first (headless).
struct MixerLock {
    std::lock_guard<std::mutex> lock{Mixer::Get().Mutex()};
    // The lock member is initialised before this body runs, so the clock is followed with the
    // mutex already held. The mutex stays held until the MixerLock goes out of scope.
    MixerLock() { Mixer::Get().FollowClockLocked(); }
};

// avgBytesPerSec and extraSize are not checked here, which is why SetFormat fills them in itself.
// Stereo needs a blockAlign of 4, mono 2.
bool ValidPcm16(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && f.bitsPerSample == 16 && (f.channels == 1 || f.channels == 2) &&
           f.blockAlign == f.channels * 2 && f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX;
}
} // namespace

// Device.

DSResult DirectSoundCreate(const Guid* device, DirectSound** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device) return DSERR_NODRIVER; // only the default output exists
    // Each successful open is paired with the CloseDevice in the destructor, so a DirectSound must
    // exist only after this has succeeded.
    if (!Mixer::Get().OpenDevice()) return DSERR_NODRIVER;
    *out = new DirectSound();
    return DS_OK;
}

DirectSound::~DirectSound() {
    Mixer::Get().CloseDevice();
}

uint32_t DirectSound::AddRef() {
    return ++refs_;
}

uint32_t DirectSound::Release() {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

DSResult DirectSound::SetCooperativeLevel(HWND, uint32_t level) {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    MixerLock lock;
    // The level is stored in the mixer, not in this object, so every DirectSound and buffer sees
    // the same one.
    Mixer::Get().cooperativeLevel = level;
    return DS_OK;
}

DSResult DirectSound::CreateSoundBuffer(const SoundBufferDesc& desc, DSBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    Mixer& mixer = Mixer::Get();
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        // A primary buffer has no memory of its own: its size is 0 and its format is the mixer's
        // output format, so a caller may supply neither.
        if (desc.bufferBytes != 0 || desc.format) return DSERR_INVALIDPARAM;
        MixerLock lock;
        // Zero means SetCooperativeLevel has not yet succeeded; buffers of both kinds are refused
        // until it has.
        if (mixer.cooperativeLevel == 0) return DSERR_PRIOLEVELNEEDED;
        *out = new DSBuffer(true, desc.flags, mixer.OutputFormat(), 0);
        mixer.Add(*out);
        return DS_OK;
    }
    if (!desc.format) return DSERR_INVALIDPARAM;
    if (!ValidPcm16(*desc.format)) return DSERR_BADFORMAT;
    // The size must be a whole number of frames, since the cursors move in steps of blockAlign and
    // wrap at size_.
    if (desc.bufferBytes < DSBSIZE_MIN || desc.bufferBytes > DSBSIZE_MAX ||
        desc.bufferBytes % desc.format->blockAlign != 0)
        return DSERR_INVALIDPARAM;
    // Built before the lock is taken, so allocating and zeroing the samples does not hold up the
    // mixer.
    DSBuffer* buffer = new (std::nothrow) DSBuffer(false, desc.flags, *desc.format, desc.bufferBytes);
    if (!buffer) return DSERR_OUTOFMEMORY;
    MixerLock lock;
    if (mixer.cooperativeLevel == 0) {
        // Deleted directly rather than through Release, because the mixer has not been given this
        // buffer and has nothing to remove.
        delete buffer;
        return DSERR_PRIOLEVELNEEDED;
    }
    mixer.Add(buffer);
    *out = buffer;
    return DS_OK;
}

// Buffers.

DSBuffer::DSBuffer(bool primary, uint32_t flags, const WaveFormat& format, uint32_t bytes)
    : primary_(primary), flags_(flags), format_(format), size_(bytes), memory_(bytes / 2, 0) {}

DSBuffer::~DSBuffer() = default;

uint32_t DSBuffer::AddRef() {
    return ++refs_;
}

uint32_t DSBuffer::Release() {
    const uint32_t left = --refs_;
    if (left == 0) {
        {
            // The mixer holds a plain pointer to the buffer, so it must be taken out under the
            // mutex before the memory goes away.
            std::lock_guard<std::mutex> lock(Mixer::Get().Mutex());
            Mixer::Get().Remove(this);
        }
        delete this;
    }
    return left;
}

DSResult DSBuffer::GetFormat(WaveFormat* out) const {
    if (!out) return DSERR_INVALIDPARAM;
    // For the primary buffer the answer is the mixer's current output format, not the one copied
    // at creation.
    MixerLock lock;
    *out = primary_ ? Mixer::Get().OutputFormat() : format_;
    return DS_OK;
}

DSResult DSBuffer::SetFormat(const WaveFormat& format) {
    if (!primary_) return DSERR_INVALIDCALL;
    if (!ValidPcm16(format)) return DSERR_BADFORMAT;
    {
        // The lock covers only the level check; the inner block ends it so that SetOutputFormat is
        // called with the mutex free.
        MixerLock lock;
        if (Mixer::Get().cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    }
    WaveFormat f = format;
    // Derived rather than taken from the caller: 44100 Hz stereo gives 44100 * 4 = 176400.
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.extraSize = 0;
    Mixer::Get().SetOutputFormat(f);
    return DS_OK;
}

DSResult DSBuffer::GetStatus(uint32_t* out) const {
    if (!out) return DSERR_INVALIDPARAM;
    // Looping is reported only while playing, since looping_ keeps its last value after Stop.
    MixerLock lock;
    *out = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0) |
           (lost_ ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

uint32_t DSBuffer::PlayCursorLocked() const {
    // position_ is 32.32 fixed point, counted in frames: the high half is the whole frame, the low
    // half the fraction. At 100.5 frames of stereo the cursor is byte 400.
    return static_cast<uint32_t>(position_ >> 32) * format_.blockAlign;
}

uint32_t DSBuffer::WriteCursorLocked() const {
    if (!playing_) return PlayCursorLocked();
    // About 10 ms: what a mixer working ahead has already taken.
    const uint32_t rate = frequency_ ? frequency_ : format_.samplesPerSec;
    // At 22050 Hz mono the lead is 220 frames, or 440 bytes. The cap of one frame less than the
    // buffer keeps the lead from going full circle and landing on the play cursor again. With
    // size_ 1000 and play at 800, the write cursor wraps to 240.
    const uint32_t lead = std::min(size_ - format_.blockAlign, (rate / 100) * format_.blockAlign);
    return (PlayCursorLocked() + lead) % size_;
}

DSResult DSBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    if (primary_) return DSERR_UNSUPPORTED;
    // Both cursors are read under one lock, so they belong to the same moment. Either pointer may
    // be null.
    MixerLock lock;
    if (play) *play = PlayCursorLocked();
    if (write) *write = WriteCursorLocked();
    return DS_OK;
}

DSResult DSBuffer::SetCurrentPosition(uint32_t position) {
    if (primary_) return DSERR_INVALIDCALL;
    if (position >= size_) return DSERR_INVALIDPARAM;
    MixerLock lock;
    // Rounds down to a whole frame and clears the fraction: byte 10 of a stereo buffer becomes
    // frame 2, byte 8. The cast comes before the shift so the frame number is not lost.
    position_ = static_cast<uint64_t>(position / format_.blockAlign) << 32;
    return DS_OK;
}

DSResult DSBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                        uint32_t* secondBytes, uint32_t flags) {
    if (!first || !firstBytes) return DSERR_INVALIDPARAM;
    *first = nullptr;
    *firstBytes = 0;
    if (second) *second = nullptr;
    if (secondBytes) *secondBytes = 0;
    if (primary_) return DSERR_INVALIDCALL;
    MixerLock lock;
    if (lost_) return DSERR_BUFFERLOST;
    // One lock at a time, because lockScratch_ and the saved offsets describe a single region.
    if (locked_) return DSERR_INVALIDCALL;
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = WriteCursorLocked();
    // The offset still applies, so the whole ring is handed out starting there, usually in two
    // parts.
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size_;
    if (offset >= size_ || bytes == 0 || bytes > size_) return DSERR_INVALIDPARAM;
    // The region is split where the ring ends: with size_ 1000, offset 800 and 300 bytes, a is 200
    // and b is 100, the latter going to the start of the ring.
    const uint32_t a = std::min(bytes, size_ - offset);
    const uint32_t b = bytes - a;
    if (b > 0 && (!second || !secondBytes)) return DSERR_INVALIDPARAM;
    // The caller writes into a copy, so the mixer never reads bytes being written.
    lockScratch_.resize(bytes);
    const auto* ring = reinterpret_cast<const uint8_t*>(memory_.data());
    // The copy starts with the present contents, so bytes the caller leaves alone go back
    // unchanged.
    std::memcpy(lockScratch_.data(), ring + offset, a);
    if (b > 0) std::memcpy(lockScratch_.data() + a, ring, b);
    locked_ = true;
    lockOffset_ = offset;
    lockFirst_ = a;
    lockSecond_ = b;
    *first = lockScratch_.data();
    *firstBytes = a;
    if (b > 0) {
        *second = lockScratch_.data() + a;
        *secondBytes = b;
    }
    return DS_OK;
}

DSResult DSBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    MixerLock lock;
    if (!locked_) return DSERR_INVALIDCALL;
    // The pointers must be the ones Lock returned, but the counts may be smaller; only that many
    // bytes are copied back. A refusal leaves the buffer locked, so the call can be repeated.
    if (first != lockScratch_.data() || firstBytes > lockFirst_) return DSERR_INVALIDPARAM;
    if (second && (lockSecond_ == 0 || second != lockScratch_.data() + lockFirst_ || secondBytes > lockSecond_))
        return DSERR_INVALIDPARAM;
    auto* ring = reinterpret_cast<uint8_t*>(memory_.data());
    std::memcpy(ring + lockOffset_, lockScratch_.data(), firstBytes);
    if (second) std::memcpy(ring, lockScratch_.data() + lockFirst_, secondBytes);
    locked_ = false;
    return DS_OK;
}

DSResult DSBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
    MixerLock lock;
    if (lost_) return DSERR_BUFFERLOST;
    // position_ is left alone, so playback goes on from where Stop or SetCurrentPosition left it.
    // Calling this while already playing only updates the looping choice.
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

DSResult DSBuffer::Stop() {
    MixerLock lock;
    playing_ = false;
    return DS_OK;
}

DSResult DSBuffer::SetVolume(int32_t hundredthsDb) {
    // The primary buffer needs no control flag for volume; it sets the mixer's master volume
    // instead of a volume of its own.
    if (!(flags_ & DSBCAPS_CTRLVOLUME) && !primary_) return DSERR_CONTROLUNAVAIL;
    if (hundredthsDb < DSBVOLUME_MIN || hundredthsDb > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    MixerLock lock;
    if (primary_)
        Mixer::Get().masterVolume = hundredthsDb;
    else
        volume_ = hundredthsDb;
    return DS_OK;
}

DSResult DSBuffer::GetVolume(int32_t* out) const {
    if (!out) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME) && !primary_) return DSERR_CONTROLUNAVAIL;
    MixerLock lock;
    *out = primary_ ? Mixer::Get().masterVolume : volume_;
    return DS_OK;
}

DSResult DSBuffer::SetPan(int32_t pan) {
    if (!(flags_ & DSBCAPS_CTRLPAN) || primary_) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    MixerLock lock;
    pan_ = pan;
    return DS_OK;
}

DSResult DSBuffer::GetPan(int32_t* out) const {
    if (!out) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN) || primary_) return DSERR_CONTROLUNAVAIL;
    MixerLock lock;
    *out = pan_;
    return DS_OK;
}

DSResult DSBuffer::SetFrequency(uint32_t hz) {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY) || primary_) return DSERR_CONTROLUNAVAIL;
    if (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
    MixerLock lock;
    frequency_ = hz;
    return DS_OK;
}

DSResult DSBuffer::GetFrequency(uint32_t* out) const {
    if (!out) return DSERR_INVALIDPARAM;
    // A frequency_ of zero stands for the format's own rate, so that rate is reported instead of
    // zero.
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY) || primary_) return DSERR_CONTROLUNAVAIL;
    MixerLock lock;
    *out = frequency_ ? frequency_ : format_.samplesPerSec;
    return DS_OK;
}

DSResult DSBuffer::Restore() {
    MixerLock lock;
    // A lost buffer comes back silent and its sound must be written again; one that was not lost
    // keeps its samples.
    if (lost_) {
        lost_ = false;
        std::fill(memory_.begin(), memory_.end(), int16_t{0});
    }
    return DS_OK;
}

} // namespace plat
