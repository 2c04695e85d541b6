/*
 * Runs the whole command through RunCmpEnc, with real files in a temporary directory and string
 * streams in place of the console. Tests save an input or name a generated sound, check the exit
 * code and messages, then load the output and compare it with GenerateTestSound. Compressed output
 * is read back by the engine's own decoder, so the encoder is checked against its actual consumer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/GMemStream.h"
#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundDecoder.h"
#include "tools/cmpenc/CmpEncCommand.h"
#include "tools/cmpenc/TestSounds.h"
#include "tools/cmpenc/WavFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each test its own directory, named after the test, along with captured output streams and
// file helpers.
class CmpEncCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("cmpenc_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since some tests count files or
        // expect none.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const char* name) const { return (dir / name).string(); }

    int Run(std::vector<std::string> args) {
        // Both streams are emptied so that a check sees only the latest run's text.
        out.str("");
        err.str("");
        return RunCmpEnc(args, out, err);
    }

    // A file that cannot be opened gives an empty vector, not an error.
    static Bytes Load(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    static void Save(const std::string& name, const Bytes& bytes) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the command reads it.
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // The samples of a ".cmp" file as the engine reads them: header lengths, then the decoder from offset 32.
    static std::vector<int16_t> DecodeFile(const Bytes& file) {
        EXPECT_GE(file.size(), 32u);
        // Length of the decoded sound in bytes, little-endian at offset 12; two bytes make one
        // sample.
        const uint32_t dataLength = file[12] | file[13] << 8 | file[14] << 16 | static_cast<uint32_t>(file[15]) << 24;
        auto source = std::make_unique<GMemStream>();
        void* copy = TrackedNew(file.size());
        std::memcpy(copy, file.data(), file.size());
        source->OpenOnBuffer(copy, static_cast<uint32_t>(file.size()), true, GStream::kRead);
        const DeltaLevelTable table;
        GSoundDecoder decoder(table);
        decoder.Attach(std::move(source), CompressedSoundHeader::kSize);
        Bytes decoded(dataLength);
        // Shrinks to what the decoder delivered, so a stream that ends early shows up as a wrong
        // sample count in the tests.
        decoded.resize(decoder.Read(decoded.data(), dataLength));
        std::vector<int16_t> samples(decoded.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(decoded[2 * i] | decoded[2 * i + 1] << 8);
        return samples;
    }

    fs::path dir;
    std::ostringstream out;
    std::ostringstream err;
};

// The format is lossy, so each of the 11025 samples may differ by up to 16. Input at 22050 Hz must
// also produce no rate note, hence the empty error text.
TEST_F(CmpEncCommandTest, EncodesAWavFileThatDecodesBackWithinAStep) {
    const std::vector<int16_t> input = GenerateTestSound(TestSound::Sweep, 0.5);
    Save(Path("in.wav"), BuildWav(input, 22050));
    ASSERT_EQ(Run({"encode", Path("in.wav"), Path("out.cmp")}), kCmpEncOk) << err.str();
    const std::vector<int16_t> output = DecodeFile(Load(Path("out.cmp")));
    ASSERT_EQ(output.size(), input.size());
    // The assertion stops at the first bad sample instead of reporting thousands.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_LE(std::abs(output[i] - input[i]), 16) << "sample " << i;
    EXPECT_EQ(err.str(), "");
}

TEST_F(CmpEncCommandTest, GeneratesCompressedOrPlainTestSounds) {
    ASSERT_EQ(Run({"generate", "noise", Path("noise.cmp"), "--seconds", "0.25"}), kCmpEncOk) << err.str();
    const std::vector<int16_t> noise = GenerateTestSound(TestSound::Noise, 0.25);
    const std::vector<int16_t> decoded = DecodeFile(Load(Path("noise.cmp")));
    // Only the length is compared for noise; the sample-by-sample tolerance is checked on the
    // sweep.
    ASSERT_EQ(decoded.size(), noise.size());

    ASSERT_EQ(Run({"generate", "tone", Path("tone.wav"), "--wav"}), kCmpEncOk) << err.str();
    WavSound sound;
    std::string error;
    ASSERT_TRUE(ParseWav(Load(Path("tone.wav")), sound, error)) << error;
    // PCM output loses nothing, so the samples must match exactly.
    EXPECT_EQ(sound.samples, GenerateTestSound(TestSound::Tone, 2.0)) << "two seconds unless told otherwise";

    ASSERT_EQ(Run({"generate", "silence", Path("quiet.wav"), "--seconds", "0.1", "--wav"}), kCmpEncOk) << err.str();
    ASSERT_TRUE(ParseWav(Load(Path("quiet.wav")), sound, error)) << error;
    EXPECT_EQ(sound.samples, std::vector<int16_t>(2205, 0));
}

TEST_F(CmpEncCommandTest, ReplacesAnOldOutputAndLeavesNoTemporaryFile) {
    // Old content that is not a sound file: decoding to 2205 samples shows that it was replaced.
    Save(Path("out.cmp"), Bytes(100000, 0xEE));
    ASSERT_EQ(Run({"generate", "sweep", Path("out.cmp"), "--seconds", "0.1"}), kCmpEncOk) << err.str();
    EXPECT_EQ(DecodeFile(Load(Path("out.cmp"))).size(), 2205u);
    // One directory entry means the output alone; a leftover temporary file would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CmpEncCommandTest, BadInputNamesTheFileAndWritesNothing) {
    // Just the 12-byte RIFF header with no chunks, so it passes ReadWhole and fails in ParseWav,
    // while the missing file fails in ReadWhole.
    Save(Path("stereo.wav"), Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {Path("missing.wav"), "cmpenc: " + Path("missing.wav") + ": cannot open it\n"},
        {Path("stereo.wav"), "cmpenc: " + Path("stereo.wav") + ": no fmt chunk\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({"encode", c.input, Path("out.cmp")}), kCmpEncFailed) << c.input;
        EXPECT_EQ(err.str(), c.message);
        // Both failures happen before WriteCompressed is reached, so no output may appear.
        EXPECT_FALSE(fs::exists(Path("out.cmp"))) << c.input;
    }
}

// The command still succeeds; the rate mismatch shows only as text on the error stream.
TEST_F(CmpEncCommandTest, OtherSampleRatesAreEncodedWithANote) {
    Save(Path("fast.wav"), BuildWav(std::vector<int16_t>(100, 7), 44100));
    ASSERT_EQ(Run({"encode", Path("fast.wav"), Path("out.cmp")}), kCmpEncOk);
    EXPECT_NE(err.str().find("44100 samples per second; the engine plays 22050"), std::string::npos) << err.str();
}

TEST_F(CmpEncCommandTest, MisuseShowsTheUsage) {
    // Covers no command, an unknown command, missing operands, an unknown sound, and options that
    // are incomplete, out of range, not fully numeric or unknown.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"decode", "a", "b"},
        {"encode", "only-one"},
        {"generate", "chirp", "x.cmp"},
        {"generate", "tone"},
        {"generate", "tone", "x.cmp", "--seconds"},
        {"generate", "tone", "x.cmp", "--seconds", "0"},
        {"generate", "tone", "x.cmp", "--seconds", "2s"},
        {"generate", "tone", "x.cmp", "--seconds", "1e9"},
        {"generate", "tone", "x.cmp", "--loud"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), kCmpEncUsage) << (args.empty() ? "" : args.back());
        EXPECT_NE(err.str().find("usage: cmpenc"), std::string::npos);
    }
    // The cases use a relative name, so a file written by mistake would land in the working
    // directory, not in dir.
    EXPECT_FALSE(fs::exists("x.cmp"));
}

} // namespace
