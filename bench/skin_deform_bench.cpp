// Deforming and lighting a 2500-vertex skin (2000 rigid positions on ten bones, 500 blended,
// 2450 triangles, a normal per vertex), beside a plain 3x4 matrix loop over the same vertices.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "engine/GMemStream.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "platform/platform.h"
#include "tools/figgen/FigureFiles.h"

namespace {

constexpr int kSide = 50;
constexpr int kBones = 10;
constexpr int kRigid = 2000;

class BenchGame : public NullGame {
public:
};

class BenchScene : public GSkinScene {
public:
    void PlaceInCells(GRenderable& r) override {
        GCell* cell = reinterpret_cast<GCell*>(&mark_);
        r.SetCells(&cell, 1);
    }
    int32_t CellLights(GCell*, GSkinLight* out, int32_t max) override {
        int32_t n = 0;
        for (const GSkinLight& l : lights)
            if (n < max) out[n++] = l;
        return n;
    }
    std::vector<GSkinLight> lights;

private:
    int mark_ = 0;
};

figgen::MeshDesc BenchMesh() {
    figgen::MeshDesc m;
    for (int b = 0; b < kBones; ++b)
        m.skeleton.bones.push_back({"b" + std::to_string(b),
                                    static_cast<uint16_t>(b == 0 ? 0xFFFF : b - 1),
                                    {0.0f, b == 0 ? 0.0f : 5.0f, 0.0f},
                                    {0.0f, 0.0f, 0.05f, 0.99875f}});
    m.skeleton.tracks = {{"bench", 0}};
    const int perBone = kRigid / kBones;
    for (int b = 0; b < kBones; ++b)
        m.boneRanges.push_back(
            {static_cast<uint16_t>(b), static_cast<uint16_t>(b * perBone), static_cast<uint16_t>(perBone), 0});
    for (int i = 0; i < kSide * kSide; ++i) {
        const float x = static_cast<float>(i % kSide), y = static_cast<float>(i / kSide);
        if (i < kRigid) {
            m.positions.push_back({x, y - 5.0f * static_cast<float>(i / perBone), 0.1f * x});
        } else {
            m.blends.push_back({{static_cast<uint16_t>(i - 500), 0.7f}, {static_cast<uint16_t>(i - 1000), 0.3f}});
        }
        m.corners.push_back({0, static_cast<uint16_t>(i), static_cast<uint16_t>(i), 0});
    }
    m.texCoords = {{0, 0}};
    std::vector<std::vector<uint16_t>> touching(kSide * kSide);
    for (int r = 0; r + 1 < kSide; r += 2) {
        for (int c = 0; c + 1 < kSide; ++c) {
            const uint16_t a = static_cast<uint16_t>(r * kSide + c), b = static_cast<uint16_t>(a + 1),
                           d = static_cast<uint16_t>(a + kSide), e = static_cast<uint16_t>(d + 1);
            for (const auto& f : {std::array<uint16_t, 3>{a, b, e}, std::array<uint16_t, 3>{a, e, d}}) {
                for (uint16_t v : f)
                    touching[v].push_back(static_cast<uint16_t>(m.faces.size()));
                m.faces.push_back(f);
            }
        }
    }
    for (auto& list : touching) {
        if (list.empty()) list.push_back(0);
        m.normalLists.push_back(list);
    }
    m.groups = {{0, 0, static_cast<uint16_t>(m.faces.size()), 0}};
    m.materials = {figgen::MaterialDesc{"bench", {}, 1, {1, 1, 1}, 0}};
    return m;
}

struct Fixture {
    Fixture() {
        plat::Initialise(plat::Backend::Headless);
        game = new BenchGame;
        gEngineGlobals->game = game;
        game->lightingMode = 4;
        bytes = figgen::WriteGsm(BenchMesh());
        GMemStream stream;
        stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
        if (!data.ReadGsm(stream)) std::abort();
        data.loaded = 1;
        GSkinLight sun;
        sun.flags = GSkinLight::kOn | GSkinLight::kDynamic;
        sun.origin = {25, 60, 40};
        sun.colour[0] = sun.colour[1] = sun.colour[2] = 0.7f;
        sun.boxMin = {-1000, -1000, -1000};
        sun.boxMax = {1000, 1000, 1000};
        sun.rangeSquared = 1e6f;
        sun.inverseRangeSquared = 1e-6f;
        scene.lights = {sun};
        skin = std::make_unique<GSkin>(&scene, &data, nullptr, "bench");
        skin->Lock();
        view.lightmapsLoaded = true;
        faceNormals.resize(data.faces.size());
        for (int i = 0; i < kSide * kSide; ++i) {
            const GVector p = {static_cast<float>(i % kSide), static_cast<float>(i / kSide), 0.1f * (i % kSide)};
            points.push_back(p);
        }
        out.resize(points.size());
    }

    BenchGame* game;
    std::vector<uint8_t> bytes;
    GSkinRes data{"bench"};
    BenchScene scene;
    std::unique_ptr<GSkin> skin;
    GSkinView view;
    std::vector<GVector> faceNormals;
    std::vector<GVector> points, out;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void SkinDeformOurs(benchmark::State& state) {
    Fixture& f = Shared();
    GSkeleton& skeleton = *f.skin->skeleton;
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        skeleton.bones[3].SetRotation({0.0f, 0.0f, angle, 1.0f});
        skeleton.dirty = 1;
        ++gEngineGlobals->frameNumber;
        f.skin->Deform(true);
        f.skin->ComputeFaceNormals(f.faceNormals.data());
        f.skin->Light(f.view, f.faceNormals.data());
        benchmark::DoNotOptimize(f.skin->vertexColours.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void SkinDeformMatrixLoop(benchmark::State& state) {
    Fixture& f = Shared();
    GTransform m = kIdentityTransform;
    for (auto _ : state) {
        m.m[3][0] += 0.01f;
        const size_t n = f.points.size();
        for (size_t i = 0; i < n; ++i) {
            const GVector& p = f.points[i];
            f.out[i] = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                        p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                        p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
        }
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

} // namespace

BENCHMARK(SkinDeformOurs)->Name("skin_deform/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinDeformMatrixLoop)->Name("skin_deform/matrix_loop")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
