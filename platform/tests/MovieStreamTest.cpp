/*
 * Checks that MovieStream opens AVI files, decodes their frames to a surface in step with the
 * clock, and keeps the sound with the picture. A stream is opened, set going with Run and advanced
 * by Update, which waits for a frame's time, decodes it and reports how it went; Seek picks the
 * frame the next Update delivers. The clock is frozen, so waiting moves time forward without
 * delay. Pictures are told apart by the grey marker that encodes the frame number, sound by the
 * level of the square wave in the mixed output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/movie.h"
#include "platform/tests/TempDir.h"

namespace plat {
namespace {

// bars.avi (made by avimake): 8 frames of 32x24, bars moving 4 pixels a frame,
// a grey 4x4 marker of level 32 x frame in the top-left corner.
const std::string kBars = std::string(VESK_TEST_FIXTURES) + "/bars.avi";
// bars_sound.avi (avimake ... sound): the same frames at 10 a second with a 22050 Hz
// mono track, a square wave of level 1000 x (frame + 1) during each frame.
const std::string kBarsSound = std::string(VESK_TEST_FIXTURES) + "/bars_sound.avi";
// RGB565: five bits of red at the top, six of green, five of blue. Yellow is red and green
// together, 0xF800 | 0x07E0 = 0xFFE0.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kYellow = 0xFFE0;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MovieStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // Frames wait for their time on the clock; a frozen clock makes that wait instant.
        headless::FreezeClock(0);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    }
    void TearDown() override {
        // The stream goes before the DirectDraw object it was opened with.
        movie.reset();
        dd->Release();
    }
    void OpenBars() {
        std::string error;
        movie = MovieStream::Open(dd, kBars, false, &error);
        ASSERT_TRUE(movie) << error;
    }
    // Copies the picture into a tight array with pixel x, y at y * width + x. The pitch counts
    // bytes and may exceed width * 2, so rows are copied one at a time.
    std::vector<uint16_t> Pixels() {
        SurfaceDesc d;
        EXPECT_EQ(movie->Sample()->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
        std::vector<uint16_t> out;
        for (uint32_t y = 0; y < d.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.pixels) + y * d.pitch);
            out.insert(out.end(), row, row + d.width);
        }
        movie->Sample()->Unlock(nullptr);
        return out;
    }
    // The marker's grey level over 32: the frame the sample shows.
    int ShownFrame() { return ((Pixels()[0] >> 11) << 3) / 32; }

    DirectDraw* dd = nullptr;
    std::unique_ptr<MovieStream> movie;
};

TEST_F(MovieStreamTest, OpensWithTheFilesSizeAndFrameCount) {
    OpenBars();
    EXPECT_EQ(movie->Width(), 32);
    EXPECT_EQ(movie->Height(), 24);
    EXPECT_EQ(movie->FrameCount(), 8);
    EXPECT_EQ(movie->Position(), 0);
    EXPECT_FALSE(movie->IsRunning());
}

TEST_F(MovieStreamTest, DecodesOnlyWhileRunning) {
    OpenBars();
    // A stream opens stopped, and Update then refuses at once instead of decoding.
    EXPECT_EQ(movie->Update(), MovieResult::NotRunning);
    movie->Run();
    EXPECT_EQ(movie->Update(), MovieResult::Ok);
    movie->Stop();
    EXPECT_EQ(movie->Update(), MovieResult::NotRunning);
}

TEST_F(MovieStreamTest, DecodesEveryFrameInOrderThenEndsForGood) {
    OpenBars();
    movie->Run();
    for (int f = 0; f < 8; ++f) {
        ASSERT_EQ(movie->Update(), MovieResult::Ok) << "frame " << f;
        EXPECT_EQ(movie->Position(), f);
        // Frame 5 has marker level 160, whose top five bits are 20; 20 * 8 / 32 gives 5 back.
        EXPECT_EQ(ShownFrame(), f);
    }
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
}

TEST_F(MovieStreamTest, FramesAreNotShownBeforeTheirTime) {
    // bars_sound.avi runs at 10 frames a second: a frame every 100 ms of the clock.
    headless::FreezeClock(5000);
    std::string error;
    movie = MovieStream::Open(dd, kBarsSound, false, &error);
    ASSERT_TRUE(movie) << error;
    movie->Run();
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    EXPECT_EQ(timeGetTime(), 5000u) << "the first frame is due at once";
    // Waiting moves the frozen clock: frame 1 is due at 5100 and frame 2 at 5200.
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    EXPECT_EQ(timeGetTime(), 5200u) << "each further frame waits for its time";
    EXPECT_EQ(ShownFrame(), 2);

    // A caller that comes late gets the next frame without waiting.
    headless::AdvanceTime(700);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    // 5200 + 700 is already past 5300, when frame 3 was due, so Update adds nothing to the clock.
    EXPECT_EQ(timeGetTime(), 5900u);
    EXPECT_EQ(ShownFrame(), 3);

    // After a stop or a seek the pace starts again from the clock of that moment.
    movie->Stop();
    headless::AdvanceTime(5000);
    movie->Run();
    movie->Seek(6);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    EXPECT_EQ(timeGetTime(), 10900u);
    EXPECT_EQ(ShownFrame(), 6);
}

TEST_F(MovieStreamTest, FramesDecodeToExactRgb565) {
    OpenBars();
    movie->Run();
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    const auto p = Pixels();
    // Frame 0: bars of 8 pixels, red, green, blue, yellow; the top-left marker black; bottom rows too.
    EXPECT_EQ(p[0], 0);
    // Row 5 lies below the 4 x 4 marker, row 23 is the last one, and column 31 ends the yellow
    // bar.
    EXPECT_EQ(p[5 * 32 + 0], kRed);
    EXPECT_EQ(p[5 * 32 + 8], kGreen);
    EXPECT_EQ(p[23 * 32 + 16], kBlue);
    EXPECT_EQ(p[23 * 32 + 31], kYellow);
}

TEST_F(MovieStreamTest, SeekGoesToTheFrameWhereverTheStreamIs) {
    // The cases seek forward from the start, back from the middle, back after the last frame,
    // forward again, and to the frame that is next anyway.
    struct Case {
        int decodedFirst;
        int target;
    } cases[] = {{0, 5}, {6, 2}, {8, 0}, {3, 7}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.decodedFirst) + " then seek " + std::to_string(c.target));
        OpenBars();
        movie->Run();
        for (int i = 0; i < c.decodedFirst; ++i)
            movie->Update();
        movie->Seek(c.target);
        // Position names the target before it is decoded, and the Update after it must deliver
        // that very frame, not the one following.
        EXPECT_EQ(movie->Position(), c.target);
        ASSERT_EQ(movie->Update(), MovieResult::Ok);
        EXPECT_EQ(movie->Position(), c.target);
        EXPECT_EQ(ShownFrame(), c.target);
    }
}

TEST_F(MovieStreamTest, SeekPastTheEndEnds) {
    OpenBars();
    movie->Run();
    // Frames run from 0 to 7. A target beyond them is accepted and shows as the end at the next
    // Update.
    movie->Seek(20);
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
}

TEST_F(MovieStreamTest, TheSameFrameDecodesToTheSamePixels) {
    OpenBars();
    movie->Run();
    movie->Seek(3);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    const auto first = Pixels();
    // Moves on to frame 4, so the second seek has to go back and produce frame 3 after a later
    // picture.
    movie->Update();
    movie->Seek(3);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    EXPECT_EQ(Pixels(), first);
}

TEST_F(MovieStreamTest, RefusesFilesThatAreNoAviWithAReason) {
    const std::string bars = ReadAll(kBars);
    // Makes sure the cuts at 12 and 100 bytes below really shorten the file.
    ASSERT_GT(bars.size(), 1000u);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is no movie\r\n"},
        {"riff header only", bars.substr(0, 12)},
        {"cut inside the headers", bars.substr(0, 100)},
        {"wave file", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0" + std::string(16, '\0')},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("bad.avi", c.bytes);
        std::string error;
        EXPECT_FALSE(MovieStream::Open(dd, dir / "bad.avi", false, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(MovieStream::Open(dd, dir / "missing.avi", false, &error));
    EXPECT_FALSE(error.empty());
    // The file is good here; the null DirectDraw object is what must be refused.
    EXPECT_FALSE(MovieStream::Open(nullptr, kBars, false, &error));
}

// The distinct levels (absolute sample values) of the left channel of what was
// mixed, silence left out: empty when nothing was heard.
std::set<int> MixedLevels() {
    // Taking the mix empties it, so a call covers only the time since the last one. Samples
    // alternate left and right, hence the step of 2 below, and the absolute value folds both
    // halves of the square wave into one level.
    const std::vector<int16_t> mixed = headless::TakeMixedAudio();
    std::set<int> levels;
    for (size_t i = 0; i < mixed.size(); i += 2)
        if (mixed[i] != 0) levels.insert(std::abs(mixed[i]));
    return levels;
}

class MovieSoundTest : public MovieStreamTest {
protected:
    void SetUp() override {
        MovieStreamTest::SetUp();
        headless::SetNoSoundDevice(false);
        headless::FreezeClock(1000);
    }
    void TearDown() override {
        // Closes the stream first; the device setting is then restored so that it does not carry
        // over into later tests.
        MovieStreamTest::TearDown();
        headless::SetNoSoundDevice(false);
    }
    void Open(const std::string& path, bool withAudio) {
        std::string error;
        movie = MovieStream::Open(dd, path, withAudio, &error);
        ASSERT_TRUE(movie) << error;
        // Throws away what was mixed earlier, so the levels read later belong to this movie.
        headless::TakeMixedAudio();
    }
};

TEST_F(MovieSoundTest, TheSoundTrackPlaysOnlyWhenAskedForAndThereIsOne) {
    // Frame 0 has level 1000 x (0 + 1) = 1000, and an empty set means silence. A missing device or
    // track must not keep the movie from opening and decoding.
    struct Case {
        const char* what;
        const std::string& file;
        bool withAudio, noDevice;
        std::set<int> heard;
    } cases[] = {
        {"asked for", kBarsSound, true, false, {1000}},
        {"not asked for", kBarsSound, false, false, {}},
        {"no sound device", kBarsSound, true, true, {}},
        {"a movie without a track", kBars, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::SetNoSoundDevice(c.noDevice);
        Open(c.file, c.withAudio);
        movie->Run();
        ASSERT_EQ(movie->Update(), MovieResult::Ok);
        headless::AdvanceTime(50); // inside frame 0's tenth of a second
        EXPECT_EQ(MixedLevels(), c.heard);
        movie.reset();
    }
}

// Update is never called here: once the stream runs, the sound follows the clock by itself. Frame
// n starts at n * 100 ms with level 1000 x (n + 1), so frame 5 gives 6000 and frame 2 gives 3000.
TEST_F(MovieSoundTest, TheSoundFollowsSeeksAndStopsWithTheStream) {
    Open(kBarsSound, true);
    movie->Seek(5);
    headless::AdvanceTime(20);
    EXPECT_EQ(MixedLevels(), std::set<int>{}) << "silent until the stream runs";
    movie->Run();
    headless::AdvanceTime(50);
    EXPECT_EQ(MixedLevels(), std::set<int>{6000}) << "from the time of frame 5";
    movie->Seek(2);
    headless::AdvanceTime(50);
    EXPECT_EQ(MixedLevels(), std::set<int>{3000}) << "a seek while running moves the sound too";
    movie->Stop();
    headless::AdvanceTime(50);
    EXPECT_EQ(MixedLevels(), std::set<int>{});
    movie->Seek(7);
    movie->Run();
    headless::AdvanceTime(150); // past the end of the track: it stops by itself
    // Frame 7 lasts from 700 to 800 ms, so the last 50 ms lie beyond the track. A track that
    // started over would add level 1000.
    EXPECT_EQ(MixedLevels(), std::set<int>{8000});
    headless::AdvanceTime(50);
    EXPECT_EQ(MixedLevels(), std::set<int>{});
    movie->Seek(20);
    headless::AdvanceTime(50);
    EXPECT_EQ(MixedLevels(), std::set<int>{}) << "a seek past the end stays silent";
}

TEST_F(MovieStreamTest, DamagedFrameDataEndsTheMovieWithoutHanging) {
    test::TempDir dir;
    for (const std::string& file : {kBars, kBarsSound})
        for (const bool withAudio : {false, true}) {
            const std::string bars = ReadAll(file);
            // Two kinds of damage: the second half missing, or every seventh byte from offset 400
            // on overwritten while the length stays.
            std::string cut = bars.substr(0, bars.size() / 2);
            std::string scrambled = bars;
            for (size_t i = 400; i < scrambled.size(); i += 7)
                scrambled[i] = static_cast<char>(0xA5);
            for (const std::string& bytes : {cut, scrambled}) {
                dir.Write("damaged.avi", bytes);
                movie = MovieStream::Open(dd, dir / "damaged.avi", withAudio, nullptr);
                if (!movie) continue; // refused at open: just as good
                movie->Run();
                int frames = 0;
                MovieResult r = MovieResult::Ok;
                // The limit of 100 ends the loop should Update go on returning Ok, so the checks
                // below fail instead of the test hanging.
                while ((r = movie->Update()) == MovieResult::Ok && frames < 100)
                    ++frames;
                EXPECT_LE(frames, 8);
                EXPECT_NE(r, MovieResult::Ok);
                // After the failure, going back and decoding once more only has to return; the
                // result is not checked.
                movie->Seek(0);
                movie->Update();
                movie.reset();
            }
        }
}

} // namespace
} // namespace plat
