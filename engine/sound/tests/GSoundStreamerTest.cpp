// Streamed buffers: what the ring holds, the worker's refill step, the pools of the manager.
#include "SoundEngineFixture.h"

namespace {

// These tests drive streamers by hand, calling Tick where a worker thread would. At 22050 samples
// of 16 bits a second, a block is 44100 bytes or one second, and the ring holds three. Play fills
// the first two, so the write offset starts at 88200 and returns to 0 after the third.
class StreamerTest : public SoundEngineTest {
protected:
    // A reader over the samples, the test's own (a streamer never owns its reader).
    GMemStream& Reader(const Samples& s) {
        // Each reader sits in its own heap object, so references handed out earlier stay valid
        // when the vector grows.
        readers.push_back(std::make_unique<GMemStream>());
        GMemStream& r = *readers.back();
        const Bytes b = SampleBytes(s);
        r.OpenOnBuffer(nullptr, static_cast<uint32_t>(b.size()), true, GStream::kReadWrite);
        r.Write(b.data(), static_cast<uint32_t>(b.size()));
        // Writing leaves the position at the end; without this step a streamer would find nothing
        // to read.
        r.Seek(0);
        return r;
    }
    // Gives what a looping sound should yield, wrapping the index at the end of the data: with
    // 22500 samples and from 22050, element 450 is data[0] again. The data must not be empty, as
    // the size is the divisor.
    static Samples Cycled(const Samples& data, size_t from, size_t count) {
        Samples out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = data[(from + i) % data.size()];
        return out;
    }
    // The readers go with the fixture object, after TearDown has deleted the game, so a streamer
    // still playing when a test ends keeps a live reader until then.
    std::vector<std::unique_ptr<GMemStream>> readers;
};

TEST_F(StreamerTest, AShortSoundFillsTheFirstBlockAndThenSilence) {
    // A streamer that played something loud before, so silence has to be written.
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    ASSERT_NE(s, nullptr);
    s->Play(&Reader(Samples(66150, 9999)), 0, 0, 132300, true);
    Manager().ReleaseStreamer(s);
    ASSERT_EQ(Manager().AcquireStreamer(false), s) << "a returned streamer is reused";

    // 6615 samples are 13230 bytes, so the first block keeps 15435 samples of silence after them
    // and the second block is silent throughout. Any 9999 left there would be the earlier sound
    // showing through.
    const Samples data = Ramp(6615); // 0.3 s
    s->Play(&Reader(data), 0, 0, 13230, false);
    EXPECT_EQ(s->WriteOffset(), 88200u);
    const Samples first = Ring(s, 0, 44100);
    EXPECT_EQ(Samples(first.begin(), first.begin() + 6615), data);
    EXPECT_EQ(Samples(first.begin() + 6615, first.end()), Samples(22050 - 6615, 0));
    EXPECT_EQ(Ring(s, 44100, 44100), Samples(22050, 0));

    Advance(1000);
    const Samples heard = MixedLeft();
    ASSERT_EQ(heard.size(), 22050u);
    EXPECT_EQ(Samples(heard.begin(), heard.begin() + 6615), data);
    EXPECT_EQ(Samples(heard.begin() + 6615, heard.end()), Samples(22050 - 6615, 0));
}

TEST_F(StreamerTest, ALoopingSoundRewindsWithoutAGap) {
    const Samples data = Ramp(22500); // a little longer than one block
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    s->Play(&Reader(data), 0, 0, 45000, true);
    // The second block starts at sample 22050, so it takes the last 450 samples and then starts
    // over from the first.
    EXPECT_EQ(Ring(s, 44100, 44100), Cycled(data, 22050, 22050));
    Samples heard;
    // Fifty steps of 100 ms make 5 s or 110250 samples, 4.9 passes over the data. That crosses the
    // loop point four times and the end of the ring once, at 3 s.
    for (int step = 0; step < 50; ++step) {
        Advance(100);
        s->Tick();
        const Samples more = MixedLeft();
        heard.insert(heard.end(), more.begin(), more.end());
    }
    ASSERT_EQ(heard.size(), 5u * 22050);
    EXPECT_EQ(heard, Cycled(data, 0, heard.size()));
}

TEST_F(StreamerTest, TheWorkersStepRefillsOnceThePlayCursorEntersTheLastWrittenBlock) {
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    const Samples data = Ramp(66150 * 2);
    s->Play(&Reader(data), 0, 0, 66150 * 4, false);
    Advance(1000); // the cursor at 44100: a whole block still ahead
    s->Tick();
    EXPECT_EQ(s->WriteOffset(), 88200u);
    // One millisecond more takes the cursor past 44100, into the block written last. The refill
    // goes to 88200, and the offset wraps from 132300 to 0.
    Advance(1);
    s->Tick();
    EXPECT_EQ(s->WriteOffset(), 0u);
    EXPECT_EQ(Ring(s, 88200, 44100), Cycled(data, 44100, 22050));
}

TEST_F(StreamerTest, NothingIsRefilledWhileTheEngineCloses) {
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    s->Play(&Reader(Ramp(66150)), 0, 0, 132300, true);
    game->closing = 1;
    // The cursor is now at 66150, well inside the last written block, so only the closing flag
    // holds the refill back. Once it is cleared, the same position triggers it.
    Advance(1500);
    s->Tick();
    EXPECT_EQ(s->WriteOffset(), 88200u);
    game->closing = 0;
    s->Tick();
    EXPECT_EQ(s->WriteOffset(), 0u);
}

TEST_F(StreamerTest, ALoopingReaderThatYieldsNothingFillsSilence) {
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    // The data is said to be 1000 bytes long, but the reader has none.
    s->Play(&Reader({}), 0, 0, 1000, true);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Ring(s, 0, 44100), Samples(22050, 0));
    // One that runs dry early keeps rewinding to what it has.
    GSoundStreamer* t = Manager().AcquireStreamer(false);
    t->Play(&Reader({5, 6, 7}), 0, 0, 1000, true);
    EXPECT_EQ(Ring(t, 0, 12), Samples({5, 6, 7, 5, 6, 7}));
}

TEST_F(StreamerTest, StoppingRewindsTheReaderToTheDataStartAndLetsGoOfIt) {
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    GMemStream& reader = Reader(Ramp(100));
    reader.Seek(40);
    // The arguments after the reader are the position to play from, the start of the data and its
    // size. Byte 40 is sample 20, whose ramp value is 21; Stop goes back to byte 20, not to 40 or
    // 0.
    s->Play(&reader, 40, 20, 180, false);
    EXPECT_EQ(Ring(s, 0, 6), Ramp(3, 21)) << "from the position given";
    EXPECT_GT(reader.Tell(), 20u);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(reader.Tell(), 20u);
    EXPECT_EQ(s->WriteOffset(), 0u);
    uint32_t play = 1, write = 1;
    ASSERT_EQ(s->Buffer()->GetCurrentPosition(&play, &write), plat::DS_OK);
    EXPECT_EQ(play, 0u);
}

TEST_F(StreamerTest, AHighRateStreamerPlaysAt23000SamplesPerSecond) {
    GSoundStreamer* s = Manager().AcquireStreamer(true);
    ASSERT_NE(s, nullptr);
    plat::WaveFormat f;
    ASSERT_EQ(s->Buffer()->GetFormat(&f), plat::DS_OK);
    EXPECT_EQ(f.samplesPerSec, 23000u);
    s->Play(&Reader(Ramp(66150)), 0, 0, 132300, true);
    Advance(1000);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(s->Buffer()->GetCurrentPosition(&play, &write), plat::DS_OK);
    // 23000 samples of two bytes each; at the normal rate the cursor would stand at 44100.
    EXPECT_EQ(play, 46000u);
}

TEST_F(StreamerTest, ALostBufferIsRestoredOnceWhenPlayingAndRefilling) {
    GSoundStreamer* s = Manager().AcquireStreamer(false);
    plat::headless::LoseSoundBuffers();
    const Samples data = Ramp(66150 * 2);
    s->Play(&Reader(data), 0, 0, 66150 * 4, false);
    EXPECT_TRUE(s->IsPlaying());
    // Just past the first block, so the next Tick is due to refill even though the buffer has been
    // lost again.
    Advance(1001);
    plat::headless::LoseSoundBuffers();
    s->Tick(); // the cursor of a lost buffer stays; the refill restores it
    EXPECT_EQ(s->WriteOffset(), 0u);
    EXPECT_EQ(Ring(s, 88200, 44100), Cycled(data, 44100, 22050));
}

TEST_F(StreamerTest, AtMost128StreamersAreLentAndReturnedOnesAreKeptByRate) {
    std::vector<GSoundStreamer*> lent;
    for (int i = 0; i < GSoundManager::kMaxStreamers; ++i) {
        // Alternating the rate lends 64 streamers of each kind, showing that the limit of 128
        // counts both together.
        lent.push_back(Manager().AcquireStreamer(i % 2 == 1));
        ASSERT_NE(lent.back(), nullptr) << i;
    }
    EXPECT_EQ(Manager().AcquireStreamer(false), nullptr);
    Manager().ReleaseStreamer(lent[0]); // a 22050 one
    Manager().ReleaseStreamer(lent[0]);
    EXPECT_EQ(Manager().FreeStreamers(), 1) << "one returned twice is kept once";
    // No free streamer has the high rate, so a new one is made: 128 are lent while lent[0] still
    // waits, 129 in existence. The limit is on those lent, not on those made.
    GSoundStreamer* high = Manager().AcquireStreamer(true);
    ASSERT_NE(high, nullptr);
    EXPECT_NE(high, lent[0]) << "the free one is of the other rate";
    EXPECT_EQ(Manager().AcquireStreamer(false), nullptr) << "128 are lent again, a free one waiting or not";
    Manager().ReleaseStreamer(high);
    EXPECT_EQ(Manager().AcquireStreamer(false), lent[0]);
    EXPECT_EQ(Manager().StreamersInUse(), 128);
    EXPECT_EQ(Manager().FreeStreamers(), 1);
}

TEST_F(StreamerTest, WithoutDirectSoundNoStreamerIsMade) {
    plat::DirectSound* ds = game->directSound;
    game->directSound = nullptr;
    EXPECT_EQ(Manager().AcquireStreamer(false), nullptr);
    EXPECT_EQ(Manager().StreamersInUse(), 0);
    // Put back before TearDown, so the game is deleted with the device it was started with.
    game->directSound = ds;
}

} // namespace
