// Reading a 4 MB deflated member through the archive reader, beside zlib's own
// uncompress of the same deflate bytes held in memory. uncompress also checks
// the Adler-32 of its output, which the reader does not do; the third entry is
// a raw inflate of the same bytes from memory, the reader's work without the file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/GMemStream.h"
#include "engine/resources/GZipArchive.h"
#include "engine/resources/tests/ZipBuilder.h"

namespace {

// Compares three ways of inflating one large block of generated text. The shared Fixture writes
// the text into a zip file in a temporary folder, opens it with the archive reader, and wraps the
// deflate bytes as a zlib stream in memory. ReadOurs goes through the archive, ReadZlib takes the
// wrapped stream, and ReadRawInflate strips the wrapping off again. All three report throughput in
// uncompressed bytes.
constexpr size_t kMemberSize = 4 << 20;

// Words of a small vocabulary in a pseudo-random order: compresses about as text data does.
std::string TextLikeData() {
    static const char* const kWords[] = {"officer ", "suspect ", "hostage ", "door ",  "breach ", "clear ",
                                         "room ",    "flash ",   "team ",    "red ",   "blue ",   "ammo, ",
                                         "12, ",     "0.5, ",    "\r\n",     "north ", "stack ",  "cover "};
    std::string data;
    data.reserve(kMemberSize);
    // The fixed seed makes the same text each run: the first step gives 2745024, whose upper bits
    // are 41, and 41 % 18 picks word 5, "clear ".
    uint32_t seed = 1;
    while (data.size() < kMemberSize) {
        seed = seed * 214013 + 2531011;
        data += kWords[((seed >> 16) & 0x7FFF) % std::size(kWords)];
    }
    // The last word may run past the end, so it is cut to the exact size that ReadOurs checks.
    data.resize(kMemberSize);
    return data;
}

struct Fixture {
    std::string folder;
    std::string data;
    std::string zlibBytes; // the member's deflate data with zlib's header and trailer
    GZipArchive archive;

    Fixture() : data(TextLikeData()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-zip-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable string.
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        const ZipImage image = BuildZip({{"big.dat", data, true}});
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the archive opens it.
        std::ofstream(folder + "/bench.zip", std::ios::binary) << image.bytes;
        if (!archive.Open((folder + "/bench.zip").c_str(), nullptr, nullptr, 0)) std::abort();

        const uint32_t adler = adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // A zlib stream is a two-byte header, the deflate data and the Adler-32 of the
        // uncompressed data, highest byte first. Without a matching checksum uncompress would
        // fail.
        zlibBytes = std::string("\x78\xDA", 2) + RawDeflate(data);
        for (int shift = 24; shift >= 0; shift -= 8)
            zlibBytes += static_cast<char>((adler >> shift) & 0xFF);
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void ReadOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        // The stream is freed in each pass, so its creation and release are part of the measured
        // time.
        std::unique_ptr<GMemStream> stream(f.archive.Open("big.dat"));
        if (!stream || stream->Size() != kMemberSize) state.SkipWithError("member did not read");
        benchmark::DoNotOptimize(stream.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMemberSize));
}

void ReadZlib(benchmark::State& state) {
    Fixture& f = Shared();
    std::unique_ptr<Bytef[]> out(new Bytef[kMemberSize]);
    for (auto _ : state) {
        // Holds the buffer's size on entry and the output's size on return, so it is set again for
        // each pass.
        uLongf length = kMemberSize;
        if (uncompress(out.get(), &length, reinterpret_cast<const Bytef*>(f.zlibBytes.data()),
                       static_cast<uLong>(f.zlibBytes.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMemberSize));
}

void ReadRawInflate(benchmark::State& state) {
    Fixture& f = Shared();
    std::unique_ptr<Bytef[]> out(new Bytef[kMemberSize]);
    // Drops the 2 header bytes and the 4 checksum bytes, 6 in all. The copy is made outside the
    // timed loop.
    const std::string raw = f.zlibBytes.substr(2, f.zlibBytes.size() - 6);
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits tell zlib to expect raw deflate data with no header or checksum.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = out.get();
        z.avail_out = kMemberSize;
        // All input and the full output space are there from the start, so one call must reach the
        // end of the stream; any other result is an error.
        if (inflate(&z, Z_SYNC_FLUSH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMemberSize));
}

} // namespace

BENCHMARK(ReadOurs)->Name("zip_read_4MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadZlib)->Name("zip_read_4MB/zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRawInflate)->Name("zip_read_4MB/zlib_inflate")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
