// The DirectSound stand-in's objects: creation, formats, locks, controls, lost buffers.
#include <cstring>

#include "SoundFixture.h"
#include "platform/surface.h"

namespace plat {
namespace {

TEST(SoundDeviceTest, NoDeviceAndOtherDevicesAreRefused) {
    headless::SetNoSoundDevice(true);
    // A non-null dummy that is never dereferenced. The null check below passes only if the failed
    // create overwrites it.
    DirectSound* ds = reinterpret_cast<DirectSound*>(1);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    headless::SetNoSoundDevice(false);
    // With the no-device switch off again, a non-null GUID is still refused. A null GUID, meaning
    // the default device, is what succeeds.
    Guid other;
    EXPECT_EQ(DirectSoundCreate(&other, &ds), DSERR_NODRIVER);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds), DS_OK);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
    // Release returns the references left, so 0 shows that the refused calls above took none.
    EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(SoundTest, SecondaryBuffersTake16BitPcmOfWholeFramesOnly) {
    struct Case {
        const char* what;
        WaveFormat format;
        uint32_t bytes;
        DSResult expected;
    };
    // The block align is lowered with the depth, one channel of one byte, so the refusal cannot
    // come from a frame size that disagrees with the bits.
    WaveFormat eightBit = Pcm16(22050);
    eightBit.bitsPerSample = 8;
    eightBit.blockAlign = 1;
    // Mono 16-bit frames are 2 bytes, so a block align of 4 contradicts the other fields.
    WaveFormat wrongAlign = Pcm16(22050);
    wrongAlign.blockAlign = 4;
    WaveFormat notPcm = Pcm16(22050);
    notPcm.formatTag = 2;
    // The first size is three seconds of mono: 22050 * 2 * 3 = 132300. The rates 99 and 100001 lie
    // one step outside the accepted 100 to 100000. Two bytes are a whole mono frame and still too
    // small, while 4098 bytes are 1024 stereo frames of 4 bytes and half of another.
    const Case cases[] = {
        {"mono 22050", Pcm16(22050), 132300, DS_OK},        {"stereo 44100", Pcm16(44100, 2), 4096, DS_OK},
        {"8-bit", eightBit, 1000, DSERR_BADFORMAT},         {"three channels", Pcm16(22050, 3), 1200, DSERR_BADFORMAT},
        {"block align", wrongAlign, 1000, DSERR_BADFORMAT}, {"not PCM", notPcm, 1000, DSERR_BADFORMAT},
        {"rate too low", Pcm16(99), 1000, DSERR_BADFORMAT}, {"rate too high", Pcm16(100001), 1000, DSERR_BADFORMAT},
        {"too small", Pcm16(22050), 2, DSERR_INVALIDPARAM}, {"half a frame", Pcm16(22050, 2), 4098, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SoundBufferDesc desc;
        desc.flags = kAllControls;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        DSBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(desc, &b), c.expected) << c.what;
        // Branching on the pointer and not on the expected code also checks the out parameter: a
        // refused create must leave it null, and a null from a case that expects DS_OK fails in
        // the else branch.
        if (b) {
            WaveFormat got;
            EXPECT_EQ(b->GetFormat(&got), DS_OK);
            EXPECT_EQ(got.samplesPerSec, c.format.samplesPerSec) << c.what;
            b->Release();
        } else {
            EXPECT_NE(c.expected, DS_OK) << c.what;
        }
    }
}

TEST_F(SoundTest, ThePrimaryFormatNeedsThePriorityLevel) {
    // SetUp has already taken the priority level, so it must be lowered before the refusal can be
    // seen.
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(Pcm16(44100, 2)), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(primary->SetFormat(Pcm16(44100, 2)), DS_OK);
    WaveFormat got;
    ASSERT_EQ(primary->GetFormat(&got), DS_OK);
    EXPECT_EQ(got.samplesPerSec, 44100u);
    // A stereo 16-bit frame is 2 * 2 = 4 bytes.
    EXPECT_EQ(got.avgBytesPerSec, 44100u * 4);
    void* p = nullptr;
    uint32_t n = 0;
    // The primary buffer cannot be locked, even at the priority level that allowed its format to
    // change.
    EXPECT_EQ(primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DSERR_INVALIDCALL);
}

TEST_F(SoundTest, ALockAcrossTheRingEndGivesTwoRegionsThatReachTheBufferAtUnlock) {
    DSBuffer* b = Make(16, 22050, 1);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 12 + 8 = 20 runs 4 bytes past the end of the 16-byte ring, so the first region is bytes 12
    // to 15 and the second is bytes 0 to 3.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    ASSERT_NE(p2, nullptr);
    const int16_t tail[2] = {1, 2}, head[2] = {3, 4};
    std::memcpy(p1, tail, 4);
    std::memcpy(p2, head, 4);
    void* again = nullptr;
    uint32_t againBytes = 0;
    EXPECT_EQ(b->Lock(0, 2, &again, &againBytes, nullptr, nullptr, 0), DSERR_INVALIDCALL) << "one lock at a time";
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // The whole ring from offset 0 does not wrap. p2 still holds the old second region, so the
    // null check below shows that Lock clears it.
    ASSERT_EQ(b->Lock(0, 16, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(p2, nullptr);
    int16_t all[8];
    std::memcpy(all, p1, 16);
    // The second region landed at the start as samples 0 and 1. The first region, from byte 12, is
    // samples 6 and 7.
    EXPECT_EQ(all[0], 3);
    EXPECT_EQ(all[1], 4);
    EXPECT_EQ(all[6], 1);
    EXPECT_EQ(all[7], 2);
    // This lock was used just for reading, so it reports zero bytes written.
    EXPECT_EQ(b->Unlock(p1, 0, nullptr, 0), DS_OK);
}

TEST_F(SoundTest, LockAndUnlockRefuseWhatDoesNotMatch) {
    DSBuffer* b = Make(16);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(b->Unlock(nullptr, 0, nullptr, 0), DSERR_INVALIDCALL) << "not locked";
    EXPECT_EQ(b->Lock(16, 2, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "offset past the end";
    EXPECT_EQ(b->Lock(0, 18, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "more than the buffer";
    // 8 + 16 wraps by 8 bytes, but the caller passed null for the second region, so Lock must
    // refuse and not drop that part.
    EXPECT_EQ(b->Lock(8, 16, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "a second region with no place";
    ASSERT_EQ(b->Lock(0, 8, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    int16_t other[4];
    EXPECT_EQ(b->Unlock(other, 8, nullptr, 0), DSERR_INVALIDPARAM);
    // The pointer is right, but 10 bytes are more than the 8 that were locked.
    EXPECT_EQ(b->Unlock(p1, 10, nullptr, 0), DSERR_INVALIDPARAM);
    // This succeeds because the two refused calls left the buffer locked.
    EXPECT_EQ(b->Unlock(p1, 8, nullptr, 0), DS_OK);
}

TEST_F(SoundTest, ControlsNeedTheirCapabilityAndStayInRange) {
    // With flags of 0 the buffer has no control capabilities, so even values within range are
    // refused.
    DSBuffer* plain = Make(64, 22050, 1, 0);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    DSBuffer* b = Make(64);
    // Each value is one step outside its range: volume runs from -10000 to 0, pan reaches 10000 at
    // the top, and frequency starts at 100.
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    ASSERT_EQ(b->SetVolume(-2408), DS_OK);
    ASSERT_EQ(b->SetPan(-2500), DS_OK);
    ASSERT_EQ(b->SetFrequency(23000), DS_OK);
    int32_t volume = 0, pan = 0;
    uint32_t hz = 0;
    ASSERT_EQ(b->GetVolume(&volume), DS_OK);
    ASSERT_EQ(b->GetPan(&pan), DS_OK);
    ASSERT_EQ(b->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(volume, -2408);
    EXPECT_EQ(pan, -2500);
    EXPECT_EQ(hz, 23000u);
    // This goes back to the rate the buffer was created with, 22050, and not to an earlier
    // SetFrequency value.
    ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(b->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 22050u);
}

TEST_F(SoundTest, ALostBufferRefusesLockAndPlayUntilRestoredAndIsSilentThen) {
    DSBuffer* b = Make(64);
    // 32 samples fill all 64 bytes with a non-zero value, so silence after Restore cannot be
    // mistaken for data that was never written.
    Write(b, 0, std::vector<int16_t>(32, 1000));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::LoseSoundBuffers();
    uint32_t status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    // The comparison is exact, so the loss must also have cleared the playing and looping bits.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    ASSERT_EQ(b->Restore(), DS_OK);
    ASSERT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DS_OK);
    int16_t first[2];
    std::memcpy(first, p, 4);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(b->Unlock(p, 0, nullptr, 0), DS_OK);
    // The loss dropped the playing state, so playback is started again explicitly.
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

} // namespace
} // namespace plat
