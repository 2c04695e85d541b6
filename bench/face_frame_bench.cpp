// A speaking character's face frame beside one full upload of its face
// texture. The face runs every frame at 30 frames a second and changes its
// mouth when more than 0.1 s has passed since the last change (so on every
// fourth frame), copying one mouth cell of the expression sheet onto the
// character's 128x128 face copy with the colour key; while it speaks the
// eyes hold their expression. The reference copies the whole sheet onto the
// face. The goal: a frame costs at most a tenth of the full copy.
#include <benchmark/benchmark.h>

#include "engine/display/NullDisplayGame.h"
#include "engine/render/GTexture.h"
#include "game/app/GameQueries.h"

namespace {

constexpr int kSide = 128;

NullDisplayGame& TheEngine() {
    static NullDisplayGame engine;
    return engine;
}

struct Textures {
    ResourceHandle face = 0, sheet = 0;
};

Textures MakeTextures() {
    NullDisplayGame& engine = TheEngine();
    Textures t;
    t.face = engine.CreateTexture("bench_face", kSide, kSide);
    t.sheet = engine.CreateTexture("bench_face_exp", kSide, kSide);
    if (GTexture* sheet = engine.GetTexture(t.sheet); sheet && sheet->Level(0)) {
        uint16_t* p = sheet->Level(0)->Lock();
        for (int y = 0; p && y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                p[y * sheet->Level(0)->pitch / 2 + x] = static_cast<uint16_t>(x * 517 + y * 31);
        sheet->Level(0)->Unlock();
    }
    return t;
}

// Mouth cells are a quarter of the sheet wide and an eighth high.
void FaceFrameOurs(benchmark::State& state) {
    const Textures t = MakeTextures();
    int cell = 0;
    float now = 0.0f, lastMouth = -1.0f;
    for (auto _ : state) {
        now += 1.0f / 30.0f;
        if (now - lastMouth > 0.1f) {
            lastMouth = now;
            cell = (cell + 1) % 4;
            const int mx = cell * kSide / 4, my = kSide * 3 / 4;
            CopyTextureRect(t.face, t.sheet, {32, 80, 64, 96}, {mx, my, mx + kSide / 4, my + kSide / 8}, true);
        }
        benchmark::DoNotOptimize(now);
        benchmark::ClobberMemory();
    }
}

void FaceFullUpload(benchmark::State& state) {
    const Textures t = MakeTextures();
    for (auto _ : state) {
        CopyTextureRect(t.face, t.sheet, {0, 0, kSide, kSide}, {0, 0, kSide, kSide}, false);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(FaceFrameOurs)->Name("face_frame_128/ours");
BENCHMARK(FaceFullUpload)->Name("face_frame_128/full_upload");

BENCHMARK_MAIN();
