// The data checksum gathered while a directory is indexed (every file mapped and
// its CRC-32 added), beside zlib's crc32 over the same bytes already in memory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resources/GFileSystem.h"

namespace {

// 128 files of 32768 bytes make 4 MiB per pass, the figure both benchmarks report as bytes
// processed.
constexpr int kFiles = 128;
constexpr size_t kFileSize = 32 << 10;

struct Fixture {
    std::string folder;
    std::vector<std::string> contents;

    Fixture() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-crc-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        uint32_t seed = 7;
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kFileSize, '\0');
            for (char& c : bytes) {
                // A fixed seed gives the same bytes on every run, and it carries on from file to
                // file. The first step is 7 * 214013 + 2531011 = 4029102, whose bits from 16 up
                // give the byte 61.
                seed = seed * 214013 + 2531011;
                c = static_cast<char>(seed >> 16);
            }
            // Files of no media kind: each one counts without asking the game.
            std::ofstream(folder + "/file" + std::to_string(1000 + i) + ".bin", std::ios::binary) << bytes;
            // The zlib side reads these copies and never touches the disk.
            contents.push_back(std::move(bytes));
        }
    }
    ~Fixture() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void ChecksumOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        uint32_t checksum = 0;
        // A new file system for each pass starts with an empty index; making and destroying it is
        // part of the time.
        GFileSystem files;
        files.AddPaths(f.folder.c_str(), nullptr, &checksum, 0);
        if (files.FileCount() != kFiles) state.SkipWithError("files missing");
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void ChecksumZlib(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        uint32_t checksum = 0;
        // Each file's CRC starts from 0 and the results are added modulo 2^32, so the order of the
        // files does not affect the sum.
        for (const std::string& bytes : f.contents)
            checksum += static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

} // namespace

BENCHMARK(ChecksumOurs)->Name("data_checksum/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChecksumZlib)->Name("data_checksum/zlib")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
