#pragma once
// The DirectSound stand-in: a device object, its primary buffer (the output
// format) and secondary buffers of 16-bit PCM, mono or stereo, with lock and
// unlock (two regions across the ring end), play, stop, cursors, volume in
// hundredths of a decibel, pan and frequency. Our own mixer adds the playing
// secondary buffers into the output. Under SDL the audio callback pulls it;
// headless, the play cursors follow the virtual clock and tests take what was
// mixed (headless.h).
//
// Objects are reference counted like the DirectDraw stand-in's: each creator
// returns one reference, Release frees at zero. Every call answers a DSResult.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace plat {

struct Guid;
using DSResult = uint32_t;

// Result codes (the DirectSound facility's numbers and the COM codes it shares).
constexpr DSResult DS_OK = 0;
constexpr DSResult DSERR_GENERIC = 0x80004005u;
constexpr DSResult DSERR_UNSUPPORTED = 0x80004001u;
constexpr DSResult DSERR_INVALIDPARAM = 0x80070057u;
constexpr DSResult DSERR_OUTOFMEMORY = 0x8007000Eu;
constexpr DSResult DSERR_ALLOCATED = 0x8878000Au;
constexpr DSResult DSERR_CONTROLUNAVAIL = 0x8878001Eu;
constexpr DSResult DSERR_INVALIDCALL = 0x88780032u;
constexpr DSResult DSERR_PRIOLEVELNEEDED = 0x88780046u;
constexpr DSResult DSERR_BADFORMAT = 0x88780064u;
constexpr DSResult DSERR_NODRIVER = 0x88780078u;
constexpr DSResult DSERR_BUFFERLOST = 0x88780096u;

// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;
// Buffer capabilities.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x4;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
// Play, lock and status flags.
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
// Ranges.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    uint16_t formatTag = 0; // WAVE_FORMAT_PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct SoundBufferDesc {
    uint32_t flags = 0;                 // DSBCAPS_*
    uint32_t bufferBytes = 0;           // 0 for the primary buffer
    const WaveFormat* format = nullptr; // null for the primary buffer
};

class DirectSound;
namespace detail {
class Mixer;
}

class DSBuffer {
public:
    uint32_t AddRef();
    uint32_t Release();

    DSResult GetFormat(WaveFormat* out) const;
    // Primary buffer only; needs DSSCL_PRIORITY or above. Sets the output format (16-bit PCM).
    DSResult SetFormat(const WaveFormat& format);
    DSResult GetStatus(uint32_t* out) const;
    // Byte offsets; the write cursor runs a short lead ahead of the play cursor.
    DSResult GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    DSResult SetCurrentPosition(uint32_t position);
    // bytes at offset, split in two regions where they cross the end of the ring
    // (second null and 0 otherwise). One lock at a time; the data reaches the
    // buffer at Unlock, which takes the byte counts written.
    DSResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                  uint32_t* secondBytes, uint32_t flags);
    DSResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
    // reserved and priority must be 0; DSBPLAY_LOOPING plays the ring in a loop,
    // otherwise the buffer stops at its end.
    DSResult Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    DSResult Stop();
    // Each needs its DSBCAPS_CTRL* flag (the primary buffer's volume is the master volume).
    DSResult SetVolume(int32_t hundredthsDb);
    DSResult GetVolume(int32_t* out) const;
    DSResult SetPan(int32_t pan);
    DSResult GetPan(int32_t* out) const;
    // Samples per second; DSBFREQUENCY_ORIGINAL goes back to the format's rate.
    DSResult SetFrequency(uint32_t hz);
    DSResult GetFrequency(uint32_t* out) const;
    // A lost buffer (headless.h) answers DSERR_BUFFERLOST to Lock and Play until
    // restored; its contents are silence afterwards.
    DSResult Restore();

    ~DSBuffer();

private:
    friend class DirectSound;
    friend class detail::Mixer;
    DSBuffer(bool primary, uint32_t flags, const WaveFormat& format, uint32_t bytes);
    uint32_t FrameCount() const { return size_ / format_.blockAlign; }
    uint32_t PlayCursorLocked() const;
    uint32_t WriteCursorLocked() const;

    std::atomic<uint32_t> refs_{1};
    // The rest is guarded by the mixer's lock.
    bool primary_;
    uint32_t flags_;
    WaveFormat format_;
    uint32_t size_;
    std::vector<int16_t> memory_;
    std::vector<uint8_t> lockScratch_;
    bool locked_ = false;
    uint32_t lockOffset_ = 0, lockFirst_ = 0, lockSecond_ = 0;
    uint64_t position_ = 0; // in frames, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    uint32_t frequency_ = 0;
};

class DirectSound {
public:
    uint32_t AddRef();
    uint32_t Release();

    DSResult SetCooperativeLevel(HWND hwnd, uint32_t level);
    // The primary buffer (DSBCAPS_PRIMARYBUFFER, no size or format) or a
    // secondary one: 16-bit PCM, 1 or 2 channels, 100 to 100000 samples per
    // second, a size of whole frames within DSBSIZE_MIN..DSBSIZE_MAX.
    DSResult CreateSoundBuffer(const SoundBufferDesc& desc, DSBuffer** out);

    ~DirectSound();

private:
    friend DSResult DirectSoundCreate(const Guid* device, DirectSound** out);
    DirectSound() = default;
    std::atomic<uint32_t> refs_{1};
};

// device null: the default output. DSERR_NODRIVER when there is none (headless.h).
DSResult DirectSoundCreate(const Guid* device, DirectSound** out);

} // namespace plat
