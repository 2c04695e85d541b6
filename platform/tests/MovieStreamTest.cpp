#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/movie.h"
#include "platform/tests/TempDir.h"

namespace plat {
namespace {

// bars.avi (made by avimake): 8 frames of 32x24, bars moving 4 pixels a frame,
// a grey 4x4 marker of level 32 x frame in the top-left corner.
const std::string kBars = std::string(VESK_TEST_FIXTURES) + "/bars.avi";
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kYellow = 0xFFE0;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MovieStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd), DD_OK);
    }
    void TearDown() override {
        movie.reset();
        dd->Release();
    }
    void OpenBars() {
        std::string error;
        movie = MovieStream::Open(dd, kBars, false, &error);
        ASSERT_TRUE(movie) << error;
    }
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
        EXPECT_EQ(ShownFrame(), f);
    }
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
}

TEST_F(MovieStreamTest, FramesDecodeToExactRgb565) {
    OpenBars();
    movie->Run();
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    const auto p = Pixels();
    // Frame 0: bars of 8 pixels, red, green, blue, yellow; the top-left marker black; bottom rows too.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[5 * 32 + 0], kRed);
    EXPECT_EQ(p[5 * 32 + 8], kGreen);
    EXPECT_EQ(p[23 * 32 + 16], kBlue);
    EXPECT_EQ(p[23 * 32 + 31], kYellow);
}

TEST_F(MovieStreamTest, SeekGoesToTheFrameWhereverTheStreamIs) {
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
        EXPECT_EQ(movie->Position(), c.target);
        ASSERT_EQ(movie->Update(), MovieResult::Ok);
        EXPECT_EQ(movie->Position(), c.target);
        EXPECT_EQ(ShownFrame(), c.target);
    }
}

TEST_F(MovieStreamTest, SeekPastTheEndEnds) {
    OpenBars();
    movie->Run();
    movie->Seek(20);
    EXPECT_EQ(movie->Update(), MovieResult::EndOfStream);
}

TEST_F(MovieStreamTest, TheSameFrameDecodesToTheSamePixels) {
    OpenBars();
    movie->Run();
    movie->Seek(3);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    const auto first = Pixels();
    movie->Update();
    movie->Seek(3);
    ASSERT_EQ(movie->Update(), MovieResult::Ok);
    EXPECT_EQ(Pixels(), first);
}

TEST_F(MovieStreamTest, RefusesFilesThatAreNoAviWithAReason) {
    const std::string bars = ReadAll(kBars);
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
    EXPECT_FALSE(MovieStream::Open(nullptr, kBars, false, &error));
}

TEST_F(MovieStreamTest, DamagedFrameDataEndsTheMovieWithoutHanging) {
    const std::string bars = ReadAll(kBars);
    std::string cut = bars.substr(0, bars.size() / 2);
    std::string scrambled = bars;
    for (size_t i = 400; i < scrambled.size(); i += 7)
        scrambled[i] = static_cast<char>(0xA5);
    test::TempDir dir;
    for (const std::string& bytes : {cut, scrambled}) {
        dir.Write("damaged.avi", bytes);
        movie = MovieStream::Open(dd, dir / "damaged.avi", false, nullptr);
        if (!movie) continue; // refused at open: just as good
        movie->Run();
        int frames = 0;
        MovieResult r = MovieResult::Ok;
        while ((r = movie->Update()) == MovieResult::Ok && frames < 100)
            ++frames;
        EXPECT_LE(frames, 8);
        EXPECT_NE(r, MovieResult::Ok);
        movie->Seek(0);
        movie->Update();
        movie.reset();
    }
}

} // namespace
} // namespace plat
