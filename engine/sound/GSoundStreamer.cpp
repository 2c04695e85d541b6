/*
 * Keeps a looping DirectSound buffer supplied with samples from a reader. Play fills two of the
 * three blocks and starts the buffer; after that the worker's Tick compares the play cursor with
 * writeOffset_ and calls Refill, which writes one block through FillLocked. The caller's thread
 * and the worker share the reader, flags and offsets under lock_, which is taken again by nested
 * calls and so must be recursive. Start has to succeed before Play has any effect.
 */
#include "engine/sound/GSoundStreamer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "platform/constants.h"
#include "platform/sound.h"

GSoundStreamer::GSoundStreamer(plat::Event& wake) : wake_(wake) {}

GSoundStreamer::~GSoundStreamer() {
    // No worker may touch the streamer once it is gone.
    stop_.Set();
    // Joined before the lock is taken: Tick needs the same lock, so joining while holding it could
    // wait forever.
    worker_.Join();
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (engine_) Stop();
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

bool GSoundStreamer::Start(bool highRate) {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    GEngine* engine = gEngineGlobals->game;
    if (!engine || !engine->directSound || buffer_) return false;
    highRate_ = highRate;
    const uint32_t rate = highRate ? kHighRate : kRate;
    plat::WaveFormat format;
    format.formatTag = plat::WAVE_FORMAT_PCM;
    format.channels = 1;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = 2 * rate;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    plat::SoundBufferDesc desc;
    desc.flags = kBufferFlags;
    desc.bufferBytes = kBufferBytes;
    desc.format = &format;
    if (engine->directSound->CreateSoundBuffer(desc, &buffer_) != plat::DS_OK) {
        buffer_ = nullptr;
        return false;
    }
    // Set before the thread starts, because Tick reads it without the lock. The fields set after
    // the start are covered by the lock still held here.
    engine_ = engine;
    if (!worker_.Start([this] { WorkerLoop(); })) return false;
    writeOffset_ = 0;
    flags_ = 0;
    reader_ = nullptr;
    return true;
}

void GSoundStreamer::WorkerLoop() {
    plat::Event* events[2] = {&wake_, &stop_};
    // The timeout is the normal case and drives the tick; either event, or a failed wait, ends the
    // thread.
    while (plat::WaitForMultipleEvents(events, 2, false, kTickMs) == plat::WAIT_TIMEOUT)
        Tick();
}

void GSoundStreamer::Tick() {
    if (!engine_ || engine_->closing.load() != 0) return;
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (!(flags_ & kPlaying) || !buffer_) return;
    uint32_t play = 0, write = 0;
    if (buffer_->GetCurrentPosition(&play, &write) != plat::DS_OK) return;
    // Bytes written but not yet played, around the ring. With the write offset at 0 and the cursor
    // at 100000 it is 32300, less than a block, so a refill is due; at 88200 and 40000 it is
    // 48200, and nothing happens.
    const uint32_t ahead = (writeOffset_ + kBufferBytes - play) % kBufferBytes;
    if (ahead < kBlockBytes) Refill();
}

void GSoundStreamer::Play(GStream* reader, uint32_t position, uint32_t dataStart, uint32_t dataLength, bool loop) {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (!buffer_) return;
    reader_ = reader;
    dataLength_ = dataLength;
    dataStart_ = dataStart;
    // Only the count is set here, without a seek: the reader must already stand at position. A
    // start of 44 and a position of 1044 give 1000 bytes consumed.
    consumed_ = std::min(position >= dataStart ? position - dataStart : 0, dataLength);
    flags_ = loop ? kLooping : 0;
    writeOffset_ = 0;
    // Two blocks are ready before the sound starts, which leaves the write offset at 88200 and the
    // third block free for the first tick.
    Refill();
    Refill();
    // The ring loops whether or not the sound does; kLooping only decides what FillLocked does at
    // the end of the data.
    plat::DSResult r = buffer_->Play(0, 0, plat::DSBPLAY_LOOPING);
    if (r == plat::DSERR_BUFFERLOST) {
        buffer_->Restore();
        r = buffer_->Play(0, 0, plat::DSBPLAY_LOOPING);
    }
    if (r == plat::DS_OK) {
        flags_ |= kPlaying;
    } else {
        reader_ = nullptr; // not playing: Stop would not let go of it
    }
}

void GSoundStreamer::Stop() {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (!(flags_ & kPlaying)) return;
    if (buffer_ && engine_) {
        buffer_->Stop();
        // Play writes from offset 0 again, so the cursor has to return there too.
        buffer_->SetCurrentPosition(0);
    }
    if (reader_) reader_->Seek(dataStart_);
    // The lock keeps the worker out of a read meanwhile, so the reader is no longer used once Stop
    // returns.
    reader_ = nullptr;
    consumed_ = 0;
    writeOffset_ = 0;
    flags_ &= ~kPlaying;
}

void GSoundStreamer::SetVolume(int32_t hundredthsDb) {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (buffer_) buffer_->SetVolume(hundredthsDb);
}

void GSoundStreamer::SetPan(int32_t pan) {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (buffer_) buffer_->SetPan(pan);
}

bool GSoundStreamer::IsPlaying() {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    // Stays true after a sound that does not loop has run out: the buffer plays silence until Stop
    // is called.
    return (flags_ & kPlaying) != 0;
}

uint32_t GSoundStreamer::WriteOffset() {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    return writeOffset_;
}

void GSoundStreamer::Refill() {
    std::lock_guard<plat::CriticalSection> lock(lock_);
    if (!buffer_) return;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    plat::DSResult r = buffer_->Lock(writeOffset_, kBlockBytes, &first, &firstBytes, &second, &secondBytes, 0);
    if (r == plat::DSERR_BUFFERLOST) {
        buffer_->Restore();
        r = buffer_->Lock(writeOffset_, kBlockBytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    // Another failure ("DirectSound lock failed. rc=%d") would only reach the game's
    // empty debug print, which a worker must not call: the block is skipped.
    if (r != plat::DS_OK) return;
    FillLocked(static_cast<uint8_t*>(first), firstBytes);
    if (second) FillLocked(static_cast<uint8_t*>(second), secondBytes);
    buffer_->Unlock(first, firstBytes, second, secondBytes);
    // The offset takes the values 0, 44100 and 88200, so a block never crosses the buffer's end.
    writeOffset_ += kBlockBytes;
    if (writeOffset_ >= kBufferBytes) writeOffset_ = 0;
}

void GSoundStreamer::FillLocked(uint8_t* out, uint32_t bytes) {
    // A looping reader that yields nothing right after a rewind would loop forever: silence then.
    bool justRewound = false;
    while (bytes > 0) {
        // The inner minimum keeps the unsigned difference from wrapping.
        const uint32_t want = std::min(dataLength_ - std::min(consumed_, dataLength_), bytes);
        uint32_t got = want > 0 && reader_ ? reader_->Read(out, want) : 0;
        got = std::min(got, want);
        consumed_ += got;
        out += got;
        bytes -= got;
        if (got > 0) justRewound = false;
        if (bytes == 0) break;
        // With 30000 bytes left for a 44100-byte block, the other 14100 are silence, or the
        // sound's beginning if it loops. A short read counts as the end of the data as well.
        if (!(flags_ & kLooping) || !reader_ || justRewound) {
            std::memset(out, 0, bytes);
            break;
        }
        reader_->Seek(dataStart_);
        consumed_ = 0;
        justRewound = true;
    }
}
