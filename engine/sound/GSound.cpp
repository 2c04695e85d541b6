/*
 * Plays one sound against a millisecond clock that is separate from the streamer making it
 * audible. Play sets the start and end times and registers with the manager, whose updates then
 * drive Update here: it ends the sound, has Start borrow a streamer, or gives the streamer back
 * when out of range. kPlaying means registered and locked; kWaiting means no streamer is held.
 * Start derives its read position from the clock, so a sound coming back into range joins where it
 * would have been.
 */
#include "engine/sound/GSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/sound/GSoundManager.h"
#include "engine/sound/GSoundRes.h"
#include "engine/sound/GSoundStreamer.h"
#include "platform/clock.h"

namespace {
constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr float kPanScale = 2500.0f;
constexpr float kTwoOverPi = 0.63662f;
} // namespace

GSoundManager* CurrentSoundManager() {
    GEngine* game = gEngineGlobals->game;
    return game ? game->soundManager : nullptr;
}

GSound::GSound(const char* name, GSoundRes* data) : GResource(name), data_(data) {}

GSound::~GSound() {
    lockCount = 0;
    if (IsLoaded()) {
        Stop(false);
        if (data_) data_->Unlock();
        loaded = 0;
    }
    delete endMessage_;
}

void GSound::Load() {
    if (IsLoaded() || !CurrentSoundManager()) return;
    if (data_) data_->Lock();
    GResource::Load();
}

void GSound::Unload() {
    if (!IsLoaded()) return;
    // Stopping comes first because a playing sound holds the lock that Register took, and that one
    // must not count as the game's below.
    Stop(false);
    // Locked by the game: it stays loaded and keeps its lock on the data.
    if (lockCount != 0) return;
    if (data_) data_->Unlock();
    GResource::Unload();
}

uint32_t GSound::MemoryUsage(uint32_t& secondBytes) {
    if (streamer_) {
        secondBytes = GSoundStreamer::kBufferBytes;
        return static_cast<uint32_t>(sizeof(GSound) + sizeof(GSoundStreamer));
    }
    secondBytes = 0;
    return static_cast<uint32_t>(sizeof(GSound));
}

void GSound::SetSoundRes(GSoundRes* data) {
    if (data == data_) return;
    // A loaded sound holds one lock on its data, so the lock moves with the pointer. Stopping
    // first drops the reader opened on the old data.
    if (IsLoaded()) {
        Stop(false);
        if (data_) data_->Unlock();
    }
    data_ = data;
    if (IsLoaded() && data_) data_->Lock();
}

void GSound::SetPositional(bool on) {
    flags_ = on ? flags_ | kPositional : flags_ & ~kPositional;
}

void GSound::SetRange(float inner, float outer) {
    innerDistance_ = inner;
    outerDistance_ = outer;
}

void GSound::GetRange(float* inner, float* outer) const {
    if (inner) *inner = innerDistance_;
    if (outer) *outer = outerDistance_;
}

void GSound::SetVolume(int32_t percent) {
    volume_ = percent;
    GSoundManager* manager = CurrentSoundManager();
    if (streamer_ && manager) streamer_->SetVolume(SoundAttenuation(manager->GetCategoryVolume(category_), percent));
}

void GSound::SetEnvironment(const SoundEnvironment& environment) {
    if (environment == environment_) return;
    environment_ = environment;
    // The open reader was made for the old environment; Stop drops it so that the next Start opens
    // another.
    Stop(false);
}

float GSound::DistanceSquaredToListener(const GSoundManager& manager) const {
    GVector d;
    position_.Subtract(manager.ListenerPosition(), d);
    return d.LengthSquared();
}

bool GSound::InRange(const GSoundManager& manager) const {
    return DistanceSquaredToListener(manager) < outerDistance_ * outerDistance_;
}

void GSound::GiveBackStreamer(GSoundManager* manager) {
    if (!streamer_) return;
    if (manager) manager->ReleaseStreamer(streamer_);
    streamer_ = nullptr;
}

void GSound::Play(bool loop, GameMessage* endMessage) {
    GSoundManager* manager = CurrentSoundManager();
    if (!manager) {
        delete endMessage;
        return;
    }
    if (loop && endMessage) {
        delete endMessage;
        GEngine::Error(nullptr, "Cannot send notifications for looping sound");
        return;
    }
    if (!IsLoaded()) Load();
    Touch();
    Stop(false);
    if (!data_) {
        delete endMessage;
        return;
    }
    startTime_ = plat::timeGetTime();
    endTime_ = startTime_ + static_cast<uint32_t>(std::trunc(data_->GetLength() * 1000.0f));
    pauseTime_ = 0;
    endMessage_ = endMessage;
    flags_ = (loop ? flags_ | kLooping : flags_ & ~kLooping) | kWaiting | kPlaying;
    // Registration precedes Update because Update may already end the sound: with data of zero
    // length now >= endTime_ holds, and Stop unregisters it.
    manager->Register(this);
    Update(startTime_);
    // Opening the data is not playing time.
    const uint32_t spent = plat::timeGetTime() - startTime_;
    startTime_ += spent;
    endTime_ += spent;
}

void GSound::Start() {
    GSoundManager* manager = CurrentSoundManager();
    if (!manager || !data_ || !(flags_ & kWaiting) || (flags_ & kPaused) || !manager->IsEnabled()) return;
    GSoundStreamer* streamer = manager->AcquireStreamer(category_ == GSoundManager::kHighRateCategory);
    if (!streamer) return; // tried again at the next update
    streamer_ = streamer;
    flags_ &= ~kWaiting;
    // The reader survives pauses and spells out of range, so the end time is extended only when it
    // is opened. With 2 s of data and a 3.5 s echoed stream, the end moves 1500 ms later.
    if (!reader_) {
        float seconds = 0.0f;
        reader_ = data_->OpenPlayStream(environment_, &seconds, &dataStart_, &dataLength_);
        const float own = data_->GetLength();
        if (seconds > own) endTime_ += static_cast<uint32_t>(std::trunc((seconds - own) * 1000.0f));
    }
    // 576 is 24 squared: a one-shot under 2 s, started within 24 units, loses its positional flag,
    // which stays off until SetPositional sets it again.
    if ((flags_ & kPositional) && !(flags_ & kLooping) && data_->GetLength() < 2.0f &&
        DistanceSquaredToListener(*manager) < kFlatDistanceSquared)
        flags_ &= ~kPositional;
    if (!(flags_ & kPositional)) {
        streamer->SetPan(0);
        streamer->SetVolume(SoundAttenuation(manager->GetCategoryVolume(category_), volume_));
    }
    if (!reader_) return; // nothing to read: silent until its end time
    const uint32_t now = plat::timeGetTime();
    uint32_t t = now - startTime_;
    // A loop wraps the elapsed time: 4000 ms into a 1500 ms span is 1000 ms.
    if (flags_ & kLooping) {
        const uint32_t span = endTime_ - startTime_;
        t = span ? t % span : 0;
    }
    // 1000 ms is 44100 bytes; 10 ms is 441, masked to 440 so that reading begins on a whole 16-bit
    // sample. The product is 64-bit because 32 bits would overflow after about 97 s.
    const uint32_t b = static_cast<uint32_t>(static_cast<uint64_t>(t) * 44100 / 1000) & ~1u;
    if (b >= dataLength_) return;
    reader_->Seek(dataStart_ + b);
    // Gives a positional sound its volume and pan before anything is heard. kWaiting is already
    // clear, so this does not come back into Start.
    Update(now);
    // The update may have ended the sound (its end time passed during a pause) or sent it out of range.
    if (streamer_ != streamer || !reader_ || !(flags_ & kPlaying)) return;
    streamer->Play(reader_.get(), dataStart_ + b, dataStart_, dataLength_, (flags_ & kLooping) != 0);
}

void GSound::Stop(bool notify) {
    GSoundManager* manager = CurrentSoundManager();
    if (flags_ & kPlaying) {
        flags_ &= ~kPlaying;
        if (manager)
            manager->Unregister(this);
        else
            Unlock();
        // The streamer was handed a raw pointer to the reader, so it is given back before the
        // reader is deleted below.
        GiveBackStreamer(manager);
        if (endMessage_) {
            MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
            if (notify && dispatcher)
                dispatcher->PostObjectMessage(endMessage_);
            else
                delete endMessage_;
            endMessage_ = nullptr;
        }
    }
    reader_.reset();
    dataStart_ = 0;
    dataLength_ = 0;
    flags_ &= ~(kWaiting | kPaused);
}

void GSound::Pause() {
    if (flags_ & kPaused) return;
    flags_ |= kPaused;
    pauseTime_ = plat::timeGetTime();
    // Waiting without a streamer lets Resume or a later Update start the sound again; the reader
    // stays open.
    if (!(flags_ & kWaiting)) {
        flags_ |= kWaiting;
        GiveBackStreamer(CurrentSoundManager());
    }
}

void GSound::Resume() {
    if (!(flags_ & kPaused)) return;
    flags_ &= ~kPaused;
    const uint32_t paused = plat::timeGetTime() - pauseTime_;
    // Moving both times by the length of the pause keeps now - startTime_ as it was when pausing,
    // so Start seeks to the same spot.
    startTime_ += paused;
    endTime_ += paused;
    GSoundManager* manager = CurrentSoundManager();
    if (!(flags_ & kWaiting) || !manager) return;
    if (!(flags_ & kPositional) || ((flags_ & kPlaying) && InRange(*manager))) Start();
}

void GSound::Update(uint32_t now) {
    if (!(flags_ & kPlaying) || (flags_ & kPaused)) return;
    if (!(flags_ & kLooping) && now >= endTime_) {
        Stop(true);
        return;
    }
    GSoundManager* manager = CurrentSoundManager();
    if (!manager) return;
    if ((flags_ & kWaiting) && (!(flags_ & kPositional) || InRange(*manager))) Start();
    // The flags are read afresh: Start may have found no streamer, made the sound flat or ended
    // it.
    if (!(flags_ & kPositional) || (flags_ & kWaiting) || !(flags_ & kPlaying)) return;
    if (!InRange(*manager)) {
        // The clock keeps running: back in range, the sound resumes where it would be by then.
        flags_ |= kWaiting;
        GiveBackStreamer(manager);
        return;
    }
    UpdatePosition(*manager);
}

void GSound::UpdatePosition(GSoundManager& manager) {
    if (!streamer_) return;
    const GVector& listener = manager.ListenerPosition();
    float y = position_.y;
    // Height counts for more in category 2: with a difference of 2, y rises by 10, so a listener
    // below is 12 away vertically and one above 8.
    if (category_ == 2) y += 5.0f * std::fabs(listener.y - position_.y);
    const GVector heard{position_.x, y, position_.z};
    const float d = listener.Distance(heard);
    int32_t q;
    if (d < innerDistance_) {
        q = 100;
    } else if (d > outerDistance_) {
        q = 0;
    } else if (outerDistance_ - innerDistance_ <= 0.0f) {
        q = 100; // no span to fade over (inner = outer = d)
    } else {
        // With inner 10, outer 50 and d 20, fade is 25 and q is 75; a volume of 80 is then heard
        // as 60.
        const float fade = (d - innerDistance_) / (outerDistance_ - innerDistance_) * 100.0f;
        q = std::clamp(100 - static_cast<int32_t>(std::trunc(fade)), 0, 100);
    }
    const int32_t heardVolume = static_cast<int32_t>(static_cast<int64_t>(volume_) * q / 100);
    streamer_->SetVolume(SoundAttenuation(manager.GetCategoryVolume(category_), heardVolume));

    GVector h{position_.x - listener.x, 0.0f, position_.z - listener.z};
    if (h.Length() != 0.0f) h.Normalize();
    float a = h.YawAngle() - manager.ListenerOrientation().y;
    if (!std::isfinite(a)) a = 0.0f;
    // Within one turn either way (a loop of single turns would never end for a huge heading).
    a = std::fmod(a, 2 * kHalfTurn);
    // fmod leaves less than one turn either way, so one correction is enough: 3 pi / 2 becomes -pi
    // / 2.
    if (a > kHalfTurn) a -= 2 * kHalfTurn;
    if (a < -kHalfTurn) a += 2 * kHalfTurn;
    // Front and back are not told apart: the back half folds onto the front.
    if (a > kHalfTurn / 2) a = kHalfTurn - a;
    if (a < -kHalfTurn / 2) a = -kHalfTurn - a;
    // A quarter turn to either side gives about 2500 or -2500; straight ahead or behind gives
    // about 0.
    streamer_->SetPan(static_cast<int32_t>(std::trunc(a * kPanScale * kTwoOverPi)));
}
