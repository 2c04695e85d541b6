// Sprite work on the 16-bit surfaces: a colour-keyed 64x64 sprite blitted
// 100 times across a 640x480 RGB565 target, and the target filled with one
// colour; ours through the engine's bitmaps beside SDL's own blit and fill on
// the same RGB565 pixels. Both report Mpixel/s.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>

#include "engine/2d/GBitmap.h"
#include "engine/display/NullDisplayGame.h"

namespace {

// Draws the same pixels through two libraries and turns the finished passes into a pixel rate.
// Both keyed blits take their sprite from SpritePixel and their positions from BlitPlace, so only
// the blitter differs, and VisiblePixelsPerPass works out the clipped area from those same
// positions. The engine runs call TheEngine before they create a bitmap; the SDL runs free their
// surfaces by hand. Creating and filling the surfaces stays outside the timed loops.
constexpr int kWidth = 640, kHeight = 480, kSprite = 64, kBlitsPerPass = 100;
constexpr uint16_t kKey = 0xF81F;

// Where the sprites land: a 10x10 grid walking the target, some cut by its edges.
plat::Point BlitPlace(int i) {
    // Steps of 67 and 50 from -16 put the last column at x 587 and the last row at y 434, so
    // sprites there run 11 pixels past the right edge and 18 past the bottom. Index 100 would
    // start at y 484, below the target.
    return plat::Point{(i % 10) * 67 - 16, (i / 10) * 50 - 16};
}

// The sprite: a disc of colours with the key around it (about a fifth keyed out).
uint16_t SpritePixel(int x, int y) {
    const int dx = x - kSprite / 2, dy = y - kSprite / 2;
    if (dx * dx + dy * dy > (kSprite / 2) * (kSprite / 2)) return kKey;
    // A disc pixel that came out equal to the key would be skipped like the corners, so it becomes
    // 0 instead.
    return static_cast<uint16_t>((x * 1031 + y * 7) & 0xFFFF) == kKey ? 0 : static_cast<uint16_t>(x * 1031 + y * 7);
}

int64_t VisiblePixelsPerPass() {
    int64_t n = 0;
    for (int i = 0; i < kBlitsPerPass; ++i) {
        const plat::Point p = BlitPlace(i);
        const int w = std::min(p.x + kSprite, kWidth) - std::max(p.x, 0);
        const int h = std::min(p.y + kSprite, kHeight) - std::max(p.y, 0);
        // A sprite wholly off the target gives a negative size, and two negatives would multiply
        // to a positive area. Place 0 counts 48 x 48 pixels and a whole pass 613 x 606 = 371,478,
        // keyed-out pixels included.
        if (w > 0 && h > 0) n += int64_t{w} * h;
    }
    return n;
}

NullDisplayGame& TheEngine() {
    static NullDisplayGame engine;
    return engine;
}

void FillSprite(GBitmap& sprite) {
    uint16_t* p = sprite.Lock();
    // The pitch is in bytes and p steps in 16-bit pixels, hence the halving. p is used only
    // between Lock and Unlock.
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x)
            p[y * sprite.pitch / 2 + x] = SpritePixel(x, y);
    sprite.Unlock();
}

void FillSprite(SDL_Surface* sprite) {
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x)
            static_cast<uint16_t*>(sprite->pixels)[y * sprite->pitch / 2 + x] = SpritePixel(x, y);
}

void KeyedBlitOurs(benchmark::State& state) {
    TheEngine();
    GBitmap target, sprite;
    target.Create(kWidth, kHeight);
    sprite.Create(kSprite, kSprite);
    FillSprite(sprite);
    sprite.SetColorKeyEnabled(true); // the engine's key colour, which packs to 0xF81F in 5-6-5
    for (auto _ : state) {
        for (int i = 0; i < kBlitsPerPass; ++i) {
            const plat::Point p = BlitPlace(i);
            target.Blit(&sprite, &p, nullptr);
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(VisiblePixelsPerPass()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void KeyedBlitSdl(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 16, SDL_PIXELFORMAT_RGB565);
    FillSprite(sprite);
    SDL_SetColorKey(sprite, SDL_TRUE, kKey);
    for (auto _ : state) {
        for (int i = 0; i < kBlitsPerPass; ++i) {
            const plat::Point p = BlitPlace(i);
            // SDL writes the clipped rectangle back into d, so each blit needs a fresh one: place
            // 0 goes in with x -16 and comes out with x 0.
            SDL_Rect d{p.x, p.y, kSprite, kSprite};
            SDL_BlitSurface(sprite, nullptr, target, &d);
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(VisiblePixelsPerPass()) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(target);
}

void FillOurs(benchmark::State& state) {
    TheEngine();
    GBitmap target;
    target.Create(kWidth, kHeight);
    uint32_t colour = 0x204080;
    for (auto _ : state) {
        target.FillRect(colour++, nullptr, 1.0f);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void FillSdl(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565);
    uint32_t colour = 0x204080;
    for (auto _ : state) {
        const uint32_t c = colour++;
        // The low byte is red, so 0x204080 gives red 0x80, green 0x40 and blue 0x20. The
        // conversion is timed on purpose of parity: FillRect in the other run is handed the plain
        // number too.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
    SDL_FreeSurface(target);
}

} // namespace

BENCHMARK(KeyedBlitOurs)->Name("keyed_blit_64x64/ours");
BENCHMARK(KeyedBlitSdl)->Name("keyed_blit_64x64/sdl");
BENCHMARK(FillOurs)->Name("fill_640x480/ours");
BENCHMARK(FillSdl)->Name("fill_640x480/sdl");

BENCHMARK_MAIN();
