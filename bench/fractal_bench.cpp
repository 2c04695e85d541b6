// The fractal screen's progressive sampler over the first view (bounds ±2, 32
// iterations), in 100 ms slices of the platform clock as the screen runs it,
// beside a textbook escape-time loop over the same 512 x 512 points with the
// same limit; pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "ui/prompts/FractalSampler.h"

namespace {

// Times the resumable sampler against a plain double-precision loop over the same grid, each
// colouring its points with the same function and limit. The sampler is restarted for every
// iteration and run in slices until it reports the view finished, so the cost of stopping and
// resuming is included.
constexpr int32_t kSize = FractalSampler::kSize;
constexpr uint32_t kLimit = 32;

struct Slice {
    uint32_t end;
};

bool SliceOver(void* context) {
    // The signed difference keeps working when the 32-bit millisecond clock wraps: with end at 50
    // and the clock at 0xFFFFFFF0 it is -66, so the slice still has time left.
    return static_cast<int32_t>(plat::timeGetTime() - static_cast<Slice*>(context)->end) >= 0;
}

void FractalOurs(benchmark::State& state) {
    plat::Initialise(plat::Backend::Headless);
    FractalSampler sampler;
    for (auto _ : state) {
        sampler.Reset();
        sampler.StartView();
        Slice slice{plat::timeGetTime() + 100};
        // Run returns false when a slice ends early; without a new deadline the next call would
        // find its time already used up.
        while (!sampler.Run(SliceOver, &slice))
            slice.end = plat::timeGetTime() + 100;
        benchmark::DoNotOptimize(sampler.Pixels());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void FractalEscapeTime(benchmark::State& state) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kSize) * kSize);
    for (auto _ : state) {
        for (int32_t py = 0; py < kSize; ++py) {
            const double ci = -2.0 + 4.0 * py / kSize;
            for (int32_t px = 0; px < kSize; ++px) {
                const double cr = -2.0 + 4.0 * px / kSize;
                double zr = 0.0, zi = 0.0;
                uint32_t n = 0;
                while (n < kLimit && zr * zr + zi * zi <= 4.0) {
                    // Held in t because the next line still needs the old zr. For c = 1, z goes 1,
                    // 2, 5 and the loop stops with n = 3.
                    const double t = zr * zr - zi * zi + cr;
                    zi = 2.0 * zr * zi + ci;
                    zr = t;
                    ++n;
                }
                pixels[static_cast<size_t>(py) * kSize + px] = FractalSampler::ColourOf(n, kLimit);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

} // namespace

BENCHMARK(FractalOurs)->Name("fractal/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FractalEscapeTime)->Name("fractal/escape_time")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
