/*
 * Builds a fresh sound device and primary buffer for each test and takes them down afterwards.
 * Headless state lives outside the fixture, so it is reset at both ends to keep one test's
 * switches and clock from reaching the next. Make creates secondary buffers and records them in a
 * list, which TearDown releases before the primary and the device. Write fills them through the
 * same Lock and Unlock calls that the tests check.
 */
#pragma once
// A DirectSound device on the headless backend with a frozen clock, its
// primary buffer at 22050 Hz stereo, and helpers to fill and make buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless.h"
#include "platform/sound.h"

namespace plat {

inline WaveFormat Pcm16(uint32_t rate, uint16_t channels = 1) {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    // For 22050 Hz stereo this gives 2 * 2 = 4 bytes a frame and 22050 * 4 = 88200 bytes a second.
    f.blockAlign = static_cast<uint16_t>(2 * channels);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

class SoundTest : public ::testing::Test {
protected:
    static constexpr uint32_t kAllControls =
        DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;

    void SetUp() override {
        headless::Reset();
        headless::SetNoSoundDevice(false);
        headless::FreezeClock(1000);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds), DS_OK);
        // This must come before SetFormat, which returns DSERR_PRIOLEVELNEEDED at the normal
        // level.
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        SoundBufferDesc desc;
        desc.flags = DSBCAPS_PRIMARYBUFFER;
        ASSERT_EQ(ds->CreateSoundBuffer(desc, &primary), DS_OK);
        ASSERT_EQ(primary->SetFormat(Pcm16(22050, 2)), DS_OK);
        ASSERT_EQ(primary->SetVolume(0), DS_OK);
        // The result is thrown away, so audio mixed during setup does not turn up in a test's
        // first take.
        headless::TakeMixedAudio();
    }
    void TearDown() override {
        for (DSBuffer* b : made)
            b->Release();
        primary->Release();
        ds->Release();
        headless::Reset();
    }

    // The fixture keeps the reference and releases it in TearDown, so a test must not release the
    // buffer it gets.
    DSBuffer* Make(uint32_t bytes, uint32_t rate = 22050, uint16_t channels = 1, uint32_t flags = kAllControls) {
        const WaveFormat f = Pcm16(rate, channels);
        SoundBufferDesc desc;
        desc.flags = flags;
        desc.bufferBytes = bytes;
        // The description points at a local, which is valid just for the create call below.
        desc.format = &f;
        DSBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(desc, &b), DS_OK);
        if (b) made.push_back(b);
        return b;
    }
    static void Write(DSBuffer* b, uint32_t offset, const std::vector<int16_t>& samples) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        const auto bytes = static_cast<uint32_t>(samples.size() * 2);
        ASSERT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, samples.data(), n1);
        // n1 counts bytes, so the source is stepped as bytes and not as samples. Writing four
        // samples at offset 12 of a 16-byte ring gives n1 = 4, and the second copy starts at the
        // third sample.
        if (p2) std::memcpy(p2, reinterpret_cast<const uint8_t*>(samples.data()) + n1, n2);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }
    static uint32_t PlayCursor(DSBuffer* b) {
        uint32_t play = 0, write = 0;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }
    // The left (even) or right (odd) samples of interleaved stereo.
    static std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int which) {
        std::vector<int16_t> out;
        // With which = 1, the samples {1, 2, 3, 4} give {2, 4}.
        for (size_t i = static_cast<size_t>(which); i < stereo.size(); i += 2)
            out.push_back(stereo[i]);
        return out;
    }

    DirectSound* ds = nullptr;
    DSBuffer* primary = nullptr;
    std::vector<DSBuffer*> made;
};

} // namespace plat
