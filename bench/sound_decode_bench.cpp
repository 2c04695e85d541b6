// Decoding a minute of compressed sound, beside a plain copy of the decoded bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/sound/CompressedSoundEncoder.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundDecoder.h"

namespace {

// Times the decoding of sixty one-second blocks of 16-bit sound against a memcpy loop with the
// same block size and byte count. A synthetic tone is made and compressed once, on the first call
// to Shared, and both benchmarks work from that one fixture. Each decoding pass opens a stream
// over the compressed bytes, hands it to a new decoder and reads block by block until the full
// length is covered.
constexpr size_t kSamples = 60 * 22050;
// The streamers decode one block of this size at a time.
constexpr uint32_t kBlock = 44100;

// A tone gliding up and down with a little noise on it: moves of varied widths.
std::vector<int16_t> MinuteOfSound() {
    std::vector<int16_t> samples(kSamples);
    uint32_t seed = 1;
    double phase = 0;
    for (size_t i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / 22050;
        // Adding up the phase step by step keeps the wave unbroken while its frequency swings
        // between 100 and 500 Hz.
        phase += 2 * std::numbers::pi * (300 + 200 * std::sin(t)) / 22050;
        seed = seed * 214013 + 2531011;
        // Runs from -16384 to 16383, so an eighth of it is at most 2048 either way; with the
        // tone's 12000 the sum stays within 14048 and fits an int16_t.
        const int noise = static_cast<int>((seed >> 16) & 0x7FFF) - 16384;
        samples[i] = static_cast<int16_t>(12000 * std::sin(phase) + noise / 8);
    }
    return samples;
}

struct Fixture {
    DeltaLevelTable table;
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> decoded;

    Fixture() {
        const std::vector<int16_t> samples = MinuteOfSound();
        compressed = EncodeCompressedSound(table, samples);
        // Two bytes a sample: 1,323,000 samples make 2,646,000 bytes, exactly 60 blocks.
        decoded.resize(2 * kSamples);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void DecodeOurs(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        // The stream is moved into the decoder, so each pass needs a new one, and setting up both
        // is part of the measured time.
        auto source = std::make_unique<GMemStream>();
        source->OpenOnBuffer(f.compressed.data(), static_cast<uint32_t>(f.compressed.size()), false, GStream::kRead);
        GSoundDecoder decoder(f.table);
        decoder.Attach(std::move(source), 0);
        for (uint32_t done = 0; done < f.decoded.size(); done += kBlock) {
            decoder.Read(out.data(), std::min<uint32_t>(kBlock, static_cast<uint32_t>(f.decoded.size()) - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.decoded.size()));
}

void DecodeMemcpy(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<uint8_t> out(kBlock);
    for (auto _ : state) {
        for (size_t done = 0; done < f.decoded.size(); done += kBlock) {
            std::memcpy(out.data(), f.decoded.data() + done, std::min<size_t>(kBlock, f.decoded.size() - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.decoded.size()));
}

} // namespace

BENCHMARK(DecodeOurs)->Name("decode_60s/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeMemcpy)->Name("decode_60s/memcpy")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
