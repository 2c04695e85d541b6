/*
 * Turns command-line words into a sound file and an exit code. RunCmpEnc picks the subcommand:
 * Encode reads and parses a WAV file, Generate computes its samples from a formula, and both end
 * in WriteCompressed unless plain PCM was asked for. Output is built completely in memory before
 * WriteWhole touches the disk, so bad input or options leave an existing output file as it was.
 */
#include "tools/cmpenc/CmpEncCommand.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "tools/cmpenc/TestSounds.h"
#include "tools/cmpenc/WavFile.h"

namespace {

namespace fs = std::filesystem;

// About 100 minutes of 22050 Hz mono; the encoder holds a few times this in memory.
constexpr uintmax_t kMaxInputBytes = uintmax_t{256} << 20;
// Ten minutes, or 13,230,000 samples at 22050 per second.
constexpr double kMaxGeneratedSeconds = 600;

const char* const kUsage =
    "usage: cmpenc encode INPUT.wav OUTPUT.cmp\n"
    "       cmpenc generate sweep|noise|tone|silence OUTPUT [--seconds S] [--wav]\n"
    "Writes 16-bit mono sound in the engine's compressed format; --wav writes plain PCM instead.\n";

// The size is checked before the buffer is allocated, so an oversized file costs no memory. An
// empty file succeeds here with no bytes and is refused later by ParseWav.
bool ReadWhole(const std::string& name, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(name, ec);
    if (ec) {
        error = "cannot open it";
        return false;
    }
    if (size > kMaxInputBytes) {
        error = "larger than 256 MiB";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    bytes.resize(static_cast<size_t>(size));
    // A file that shrank since its size was taken ends the read early and fails here.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read it";
        return false;
    }
    return true;
}

// Through a temporary file beside the target, renamed over it, so a failed write never leaves half a file.
bool WriteWhole(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::random_device entropy;
    const fs::path target(name);
    fs::path temporary = target;
    // The same directory keeps the rename within one file system, and the random suffix keeps two
    // runs with the same target apart.
    temporary += ".tmp" + std::to_string(entropy()) + std::to_string(entropy());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last buffered bytes, so the stream is tested only afterwards; that
        // one test covers a failed open, write or flush.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    // Rename replaces an existing target in one step; on failure the old target stays and only the
    // temporary file is removed.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

int Fail(std::ostream& err, const std::string& file, const std::string& what) {
    err << "cmpenc: " << file << ": " << what << "\n";
    return kCmpEncFailed;
}

int WriteCompressed(const std::string& output, std::span<const int16_t> samples, std::ostream& out, std::ostream& err) {
    const DeltaLevelTable table;
    const std::vector<uint8_t> file = BuildCompressedSoundFile(table, samples);
    // An empty result is the encoder's refusal, since even a file without samples would hold a
    // header.
    if (file.empty()) return Fail(err, output, "the sound is too long for the format");
    if (!WriteWhole(output, file)) return Fail(err, output, "cannot write it");
    // The header is left out of the average: 500 bytes of data for 1000 samples give 4 bits. Zero
    // samples would divide by zero, hence the special case.
    const double bits = samples.empty() ? 0.0 : 8.0 * (file.size() - CompressedSoundHeader::kSize) / samples.size();
    out << output << ": " << samples.size() << " samples, " << file.size() << " bytes (" << bits
        << " bits per sample)\n";
    return kCmpEncOk;
}

int Encode(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << kUsage;
        return kCmpEncUsage;
    }
    const std::string& input = args[0];
    std::vector<uint8_t> bytes;
    std::string error;
    WavSound sound;
    // Whichever step fails first has filled in error; the short circuit keeps ParseWav from
    // running on bytes that were not read.
    if (!ReadWhole(input, bytes, error) || !ParseWav(bytes, sound, error)) return Fail(err, input, error);
    // Only a note, not a failure: the samples are encoded as they stand, without resampling, so
    // 44100 Hz input lasts twice as long at 22050.
    if (sound.sampleRate != kTestSoundRate) {
        err << "cmpenc: " << input << ": note: " << sound.sampleRate << " samples per second; the engine plays "
            << kTestSoundRate << "\n";
    }
    return WriteCompressed(args[1], sound.samples, out, err);
}

// The number must fill the whole text, so "2s" is refused. "1e9" parses but exceeds the limit, and
// a NaN fails both comparisons. A refused value may already be stored in seconds, so callers must
// not use it after false.
bool ParseSeconds(const std::string& text, double& seconds) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, seconds);
    return ec == std::errc() && stop == end && seconds > 0 && seconds <= kMaxGeneratedSeconds;
}

int Generate(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        err << kUsage;
        return kCmpEncUsage;
    }
    const std::optional<TestSound> kind = TestSoundNamed(args[0]);
    if (!kind) {
        err << "cmpenc: unknown test sound '" << args[0] << "'\n" << kUsage;
        return kCmpEncUsage;
    }
    const std::string& output = args[1];
    double seconds = 2.0;
    bool wav = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--wav") {
            wav = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size() && ParseSeconds(args[i + 1], seconds)) {
            ++i;
        } else {
            err << "cmpenc: bad option '" << args[i] << "' (--seconds takes a number above 0, at most "
                << kMaxGeneratedSeconds << ")\n"
                << kUsage;
            return kCmpEncUsage;
        }
    }
    const std::vector<int16_t> samples = GenerateTestSound(*kind, seconds);
    if (!wav) return WriteCompressed(output, samples, out, err);
    if (!WriteWhole(output, BuildWav(samples, kTestSoundRate))) return Fail(err, output, "cannot write it");
    out << output << ": " << samples.size() << " samples\n";
    return kCmpEncOk;
}

} // namespace

int RunCmpEnc(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kCmpEncUsage;
    }
    // Subcommands receive only the words after their own name, so their args[0] is the first
    // operand.
    if (args[0] == "encode") return Encode(args.subspan(1), out, err);
    if (args[0] == "generate") return Generate(args.subspan(1), out, err);
    err << kUsage;
    return kCmpEncUsage;
}
