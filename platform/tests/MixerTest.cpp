// The mixer: cursors that follow the clock, what reaches the output, volume, pan and rate.
#include <numeric>

#include "SoundFixture.h"
#include "platform/detail/Mixer.h"

namespace plat {
namespace {

using Samples = std::vector<int16_t>;
using MixerTest = SoundTest;

// Consecutive values, so a dropped, repeated or shifted frame shows in a comparison. Ramp(100,
// -50) runs from -50 to 49.
Samples Ramp(size_t n, int16_t start = 1) {
    Samples s(n);
    std::iota(s.begin(), s.end(), start);
    return s;
}

TEST_F(MixerTest, ThePlayCursorFollowsTheClockAtTheBuffersRateAndWraps) {
    struct Case {
        uint32_t rate;
        uint32_t ms;
        uint32_t expectedCursor;
    };
    // Cursors are byte offsets, two bytes to a mono frame. The ring holds 66150 frames, three
    // seconds at 22050 Hz. After 3500 ms the cursor has gone 77175 frames, and 154350 - 132300 =
    // 22050. At 11025 Hz, 250 ms is 2756.25 frames, cut to 2756 or 5512 bytes.
    const Case cases[] = {
        {22050, 1000, 44100},
        {23000, 1000, 46000},
        {22050, 3500, 22050}, // 154350 bytes into a 132300-byte ring
        {11025, 250, 5512},   // whole frames only
    };
    for (const Case& c : cases) {
        DSBuffer* b = Make(132300, c.rate);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        headless::AdvanceTime(c.ms);
        EXPECT_EQ(PlayCursor(b), c.expectedCursor) << c.rate << " Hz after " << c.ms << " ms";
        b->Stop();
    }
}

TEST_F(MixerTest, AStoppedBufferKeepsItsCursorAndTheWriteCursorLeadsAPlayingOne) {
    DSBuffer* b = Make(132300);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(100);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 4410u);
    EXPECT_EQ(write, 4410u + 440); // 220 frames
    ASSERT_EQ(b->Stop(), DS_OK);
    headless::AdvanceTime(500);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 4410u);
    EXPECT_EQ(write, play);
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    EXPECT_EQ(PlayCursor(b), 0u);
    // Valid offsets end at 132299, so the buffer's own size is already out of range.
    EXPECT_EQ(b->SetCurrentPosition(132300), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, AtFullVolumeAndCentreBothChannelsCarryTheSamplesExactly) {
    DSBuffer* b = Make(200);
    const Samples ramp = Ramp(100, -50);
    Write(b, 0, ramp);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    headless::AdvanceTime(10); // 220.5 frames: past the end of the 100-frame buffer
    const Samples out = headless::TakeMixedAudio();
    // Interleaved stereo: two samples for each of the 220 whole frames.
    ASSERT_EQ(out.size(), 220u * 2);
    const Samples left = Channel(out, 0), right = Channel(out, 1);
    EXPECT_EQ(Samples(left.begin(), left.begin() + 100), ramp);
    EXPECT_EQ(Samples(right.begin(), right.begin() + 100), ramp);
    EXPECT_EQ(Samples(left.begin() + 100, left.end()), Samples(120, 0)) << "a buffer played once stops at its end";
    // Preset to 1, so the 0 expected below must come from GetStatus.
    uint32_t status = 1;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, ALoopingBufferRepeatsItsRing) {
    DSBuffer* b = Make(8);
    Write(b, 0, {10, 20, 30, 40});
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1); // 22 frames
    const Samples left = Channel(headless::TakeMixedAudio(), 0);
    ASSERT_EQ(left.size(), 22u);
    // Eight bytes are four mono frames, so output frame 4 must be 10 again.
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i], 10 * static_cast<int>(i % 4 + 1)) << i;
}

TEST_F(MixerTest, VolumeAndPanScaleEachChannelInHundredthsOfADecibel) {
    struct Case {
        int32_t volume, pan;
        int16_t left, right;
    };
    // Volume lowers both sides, pan only the side it moves away from. At -600 the gain is 32846 /
    // 65536, which turns 16000 into 8019. A pan of 2000 takes 20 dB off the left, leaving a tenth,
    // 1600.
    const Case cases[] = {
        {0, 0, 16000, 16000},   {-600, 0, 8019, 8019}, // -6 dB
        {-10000, 0, 0, 0},      {0, 10000, 0, 16000},  // full right
        {0, -10000, 16000, 0},                         // full left
        {0, 2000, 1600, 16000},
    };
    for (const Case& c : cases) {
        DSBuffer* b = Make(8);
        Write(b, 0, {16000, 16000, 16000, 16000});
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        // Drops earlier output, so out[0] and out[1] are the first frame of this case.
        headless::TakeMixedAudio();
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        headless::AdvanceTime(1);
        const Samples out = headless::TakeMixedAudio();
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
        // Left looping, the buffer would be added into the next case's output.
        b->Stop();
    }
}

TEST_F(MixerTest, TheMasterVolumeScalesEverything) {
    DSBuffer* b = Make(8);
    Write(b, 0, {16000, 16000, 16000, 16000});
    ASSERT_EQ(primary->SetVolume(-600), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1);
    EXPECT_EQ(headless::TakeMixedAudio()[0], 8019);
}

TEST_F(MixerTest, BuffersAddUpAndTheSumIsClipped) {
    DSBuffer* a = Make(8);
    DSBuffer* b = Make(8);
    Write(a, 0, {20000, -20000, 100, 0});
    Write(b, 0, {20000, -20000, 200, 0});
    ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1);
    const Samples left = Channel(headless::TakeMixedAudio(), 0);
    // The sums 40000 and -40000 do not fit 16 bits and must stop at the limits instead of wrapping
    // round.
    EXPECT_EQ(left[0], 32767);
    EXPECT_EQ(left[1], -32768);
    EXPECT_EQ(left[2], 300);
}

TEST_F(MixerTest, AFasterBufferIsResampledBetweenItsSamples) {
    DSBuffer* b = Make(64, 33075); // 1.5 buffer frames per output frame
    // Each sample equals its frame number, so an output value reads as the position it was taken
    // from.
    Write(b, 0, Ramp(32, 0));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    headless::AdvanceTime(1);
    const Samples left = Channel(headless::TakeMixedAudio(), 0);
    ASSERT_GE(left.size(), 6u);
    // 0, 1.5, 3, 4.5, ...: halfway values come out between their neighbours (15-bit fractions).
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], 1);
    EXPECT_EQ(left[2], 3);
    EXPECT_EQ(left[4], 6);
}

TEST_F(MixerTest, SetFrequencyChangesTheRateAtWhichTheBufferPlays) {
    DSBuffer* b = Make(132300);
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1000);
    // One second is 44100 frames or 88200 bytes, still short of the ring's end.
    EXPECT_EQ(PlayCursor(b), 88200u);
}

TEST_F(MixerTest, StereoBuffersKeepTheirChannels) {
    DSBuffer* b = Make(16, 22050, 2);
    Write(b, 0, {100, -100, 200, -200, 300, -300, 400, -400});
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1);
    const Samples out = headless::TakeMixedAudio();
    EXPECT_EQ(Samples(out.begin(), out.begin() + 8), Samples({100, -100, 200, -200, 300, -300, 400, -400}));
}

TEST_F(MixerTest, AMonoOutputAveragesTheChannels) {
    ASSERT_EQ(primary->SetFormat(Pcm16(22050, 1)), DS_OK);
    DSBuffer* b = Make(4);
    Write(b, 0, {1000, 1000});
    // Full right silences the left, so the average is (0 + 1000) / 2 = 500.
    ASSERT_EQ(b->SetPan(10000), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(1);
    const Samples out = headless::TakeMixedAudio();
    ASSERT_EQ(out.size(), 22u);
    EXPECT_EQ(out[0], 500);
}

TEST_F(MixerTest, ALongJumpOfTheClockMovesTheCursorsWithoutMixingItAll) {
    DSBuffer* looping = Make(132300);
    DSBuffer* once = Make(132300);
    ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    // The cursors account for the whole jump, and the buffer played once must have ended, while
    // the output is capped at kCatchUpLimitMs of audio.
    headless::AdvanceTime(3600 * 1000 + 500);
    EXPECT_EQ(PlayCursor(looping), 22050u); // 1 h 0.5 s is 1200 rings and half a second
    uint32_t status = 1;
    ASSERT_EQ(once->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(headless::TakeMixedAudio().size(), size_t{detail::Mixer::kCatchUpLimitMs} * 22050 / 1000 * 2);
}

TEST_F(MixerTest, AClockSetBackStartsAgainFromThere) {
    DSBuffer* b = Make(132300);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceTime(100);
    EXPECT_EQ(PlayCursor(b), 4410u);
    headless::SetTime(0);
    // The cursor must not follow the clock back: it holds 4410, and the next 100 ms add another
    // 4410 bytes.
    EXPECT_EQ(PlayCursor(b), 4410u);
    headless::AdvanceTime(100);
    EXPECT_EQ(PlayCursor(b), 8820u);
}

// 65536 is a gain of 1, and a value v gives 10^(v / 2000) of it, rounded to nearest: -600 gives
// 0.50119 x 65536 = 32846. At -10000 that would be 0.66 and round to 1, so silence has to be an
// exact 0 of its own.
TEST(MixerGainTest, HundredthsOfADecibelBecomeGainsInSixteenBitFractions) {
    EXPECT_EQ(detail::Mixer::Gain(0), 65536);
    EXPECT_EQ(detail::Mixer::Gain(-10000), 0);
    EXPECT_EQ(detail::Mixer::Gain(-2000), 6554); // -20 dB is a tenth
    EXPECT_EQ(detail::Mixer::Gain(-600), 32846);
}

} // namespace
} // namespace plat
