// MD5 of 64 MB, ours beside OpenSSL's.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "online/core/MD5Digest.h"

namespace {

constexpr size_t kBytes = 64u << 20;

// The buffer is filled on the first call and kept for the process, so both benchmarks hash the
// same bytes and the fill falls outside their timed loops.
const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> input = [] {
        std::vector<uint8_t> bytes(kBytes);
        uint32_t seed = 1;
        for (auto& b : bytes) {
            // The arithmetic wraps at 32 bits, so the sequence is the same on every run. From seed
            // 1 the first step gives 2745024, and shifting that right by 16 makes the first byte
            // 41.
            seed = seed * 214013 + 2531011;
            b = static_cast<uint8_t>(seed >> 16);
        }
        return bytes;
    }();
    return input;
}

void Ours(benchmark::State& state) {
    const auto& input = Input();
    uint8_t digest[16];
    for (auto _ : state) {
        // A new digest object is made in each pass, so its set-up is timed too, as EVP_Digest's
        // own set-up is in the other loop.
        QenAPI::MD5Digest md5;
        md5.Update(input.data(), input.size());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void OpenSsl(benchmark::State& state) {
    const auto& input = Input();
    uint8_t digest[16];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

} // namespace

BENCHMARK(Ours)->Name("md5_64MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSsl)->Name("md5_64MB/openssl")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
