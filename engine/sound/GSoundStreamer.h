#pragma once
// One streamed DirectSound buffer: a ring of three one-second blocks that a
// worker thread keeps filled from a sound's reader while the buffer plays in
// a loop. Every audible sound plays through one; the sound manager lends them.
#include <cstdint>

#include "engine/Memory.h"
#include "platform/threads.h"

class GEngine;
class GStream;
namespace plat {
class DSBuffer;
}

class GSoundStreamer : public TrackedObject {
public:
    static constexpr uint32_t kLooping = 2;
    static constexpr uint32_t kPlaying = 4;
    static constexpr uint32_t kBlockBytes = 44100;
    static constexpr uint32_t kBufferBytes = 3 * kBlockBytes;
    static constexpr uint32_t kRate = 22050;
    static constexpr uint32_t kHighRate = 23000;
    // Software buffer with pan, volume, position notification and the accurate play cursor.
    static constexpr uint32_t kBufferFlags = 0x101C8;
    // The worker looks at the play cursor this often.
    static constexpr uint32_t kTickMs = 100;

    // The worker ends when wake is set (the manager's shutdown) or the streamer is deleted.
    explicit GSoundStreamer(plat::Event& wake);
    // Ends and joins the worker, then stops and releases the buffer.
    virtual ~GSoundStreamer();
    GSoundStreamer(const GSoundStreamer&) = delete;
    GSoundStreamer& operator=(const GSoundStreamer&) = delete;

    // Makes the buffer through the engine's DirectSound object and starts the
    // worker; false without DirectSound, buffer or thread. Called once.
    bool Start(bool highRate);
    // Plays the reader from position (at or after dataStart) on a stopped streamer;
    // the reader stays the caller's and is used until Stop.
    void Play(GStream* reader, uint32_t position, uint32_t dataStart, uint32_t dataLength, bool loop);
    // Stops the buffer and rewinds the reader to the data start, then forgets it.
    void Stop();
    void SetVolume(int32_t hundredthsDb);
    void SetPan(int32_t pan);
    // Writes the next block at the write offset.
    void Refill();
    // The worker's step: a refill once the play cursor has entered the last written block.
    void Tick();

    bool HighRate() const { return highRate_; }
    bool IsPlaying();
    uint32_t WriteOffset();
    plat::DSBuffer* Buffer() const { return buffer_; }

private:
    void FillLocked(uint8_t* out, uint32_t bytes);
    void WorkerLoop();

    plat::CriticalSection lock_;
    // Guarded by the lock.
    uint32_t flags_ = 0;
    plat::DSBuffer* buffer_ = nullptr;
    uint32_t writeOffset_ = 0;
    uint32_t dataLength_ = 0;
    uint32_t consumed_ = 0;
    uint32_t dataStart_ = 0;
    GStream* reader_ = nullptr;
    // Set at Start, before the worker runs.
    bool highRate_ = false;
    GEngine* engine_ = nullptr;
    plat::Event& wake_;
    plat::Event stop_{true, false};
    plat::Thread worker_;
};
