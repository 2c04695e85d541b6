// The lightmap build of the demo building, normal and fast, with the shadow
// rays it casts per second; and those shadow rays on their own: the world
// solid's plane tree beside a test of the segment against every face, on the
// demo building and on a generated building of about 5,000 faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/GridScene.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/NullGame.h"
#include "engine/math/Intersect.h"
#include "engine/render/GTexture.h"
#include "engine/resources/GFileSystem.h"
#include "engine/scene/GLight.h"
#include "engine/scene/GLightmapBuilder.h"
#include "engine/scene/GScene.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GWSolid.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tools/scenec/SceneCompiler.h"

namespace {

const char* const kTextures[] = {"default",     "plaster_cream", "tiles_checker",  "ceiling_panels", "panel_walnut",
                                 "carpet_blue", "concrete_bare", "concrete_floor", "frame_painted",  "door_oak"};

// a is the texel centre on the face and b the light. Both shadow tests are given the ends in this
// order.
struct Segment {
    GVector a, b;
};

// The demo building, compiled once and shared by the build and shadow ray benchmarks. The rays are
// gathered once in the constructor, while scene is replaced by every FreshScene call.
struct Fixture {
    std::string folder;
    // The compiled scene as it was before any lightmap build, kept in memory so that the file can
    // be restored from it.
    std::vector<uint8_t> unlit;
    NullGame* game = nullptr;
    ResourceHandle scene = 0;
    // The builder's own workload: texel centres of every face to each light of its cell that faces it.
    std::vector<Segment> rays;
    // How many rays get the same answer from the plane tree and the brute-force test. It is
    // reported beside the ray count; equal numbers mean the two never differ.
    int agreeing = 0;

    Fixture();
    void FreshSceneFile() const;
    GScene* FreshScene();
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

bool BruteForceShadowed(const GWSolid& world, const Segment& s);

// Texel centres of the faces of every cell to the lights: the given ones of the cell, or a lamp at the
// middle of the cell's box. Every stride-th ray is kept.
std::vector<Segment> TexelRays(const GWSolid& world, bool lampPerCell, size_t stride) {
    std::vector<Segment> rays;
    // Counts candidate rays across all cells, faces and lights, so sampling runs on from one face
    // to the next. A stride of 97 keeps candidates 0, 97, 194 and so on; a stride of 1 keeps them
    // all. It must not be 0, as it is used as a divisor.
    size_t n = 0;
    for (uint32_t c = 0; c < world.CellCount(); ++c) {
        const GCell* cell = world.Cell(c);
        std::vector<GVector> lights;
        // The lamp sits at the midpoint of the cell's collision box: bounds of 0 and 256 on an
        // axis put it at 128. Otherwise the cell's own lights are used without the ambient ones,
        // and a cell with no others adds no rays.
        if (lampPerCell) {
            const GCollisionNode& box = cell->CollisionTree();
            lights.push_back({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2});
        } else {
            for (int32_t l = 0; l < cell->lights.Count(); ++l)
                if (cell->lights.At(l)->type != GLight::kAmbient) lights.push_back(cell->lights.At(l)->origin);
        }
        for (uint32_t k = 0; k < cell->faceCount; ++k) {
            // The cell lists indices into the world's faces; the same index finds the face's
            // lightmap mapping and its plane.
            const uint32_t f = cell->faces[k];
            const GSolidFace& face = world.faces[f];
            const GLightmapMapping& m = world.mappings[f];
            for (const GVector& light : lights) {
                // Drops lights behind the face or less than 0.01 in front of its plane. This comes
                // before the counter, so dropped pairs take no place in the sampling.
                if (world.FacePlane(f).Distance(light) < 0.01f) continue;
                for (uint32_t j = 0; j < face.lightmapHeight; ++j)
                    for (uint32_t i = 0; i < face.lightmapWidth; ++i) {
                        if (n++ % stride) continue;
                        // Texels are 16 units wide and the 8 moves to the middle. With an origin
                        // of 32, texel 2 gives 32 + 32 + 8 = 72. The mapping's origin and axes
                        // then turn the pair a, b into a point in the world.
                        const float a = face.lightmapOriginU + 16.0f * i + 8, b = face.lightmapOriginV + 16.0f * j + 8;
                        const GVector p{m.origin.x + a * m.uAxis.x + b * m.vAxis.x,
                                        m.origin.y + a * m.uAxis.y + b * m.vAxis.y,
                                        m.origin.z + a * m.uAxis.z + b * m.vAxis.z};
                        rays.push_back({p, light});
                    }
            }
        }
    }
    return rays;
}

// Any nonzero answer from the tree counts as shadowed, so it is turned into a bool before the
// comparison. The fixtures run this once, outside the timed loops.
int Agreeing(const GWSolid& world, const std::vector<Segment>& rays) {
    int agreeing = 0;
    for (const Segment& s : rays)
        agreeing += (world.IsSegmentShadowed(s.a, s.b, world.root, 0xFFFFFFFF) != 0) == BruteForceShadowed(world, s);
    return agreeing;
}

// The generated building, for rays in numbers where the tree's work shows.
struct GridFixture {
    // Filled by LoadGridScene and kept for the fixture's whole life, beside the world pointer that
    // the call returns.
    SceneFileContents scene;
    const GWSolid* world = nullptr;
    std::vector<Segment> rays;
    int agreeing = 0;

    GridFixture() {
        world = LoadGridScene(scene);
        // Puts a lamp in each cell instead of reading its lights, and keeps one ray in 97, so that
        // the brute-force run over every face stays manageable.
        rays = TexelRays(*world, true, 97);
        agreeing = Agreeing(*world, rays);
    }
};

GridFixture& SharedGrid() {
    static GridFixture fixture;
    return fixture;
}

// The steps depend on each other: compile the scene, write it to a temporary folder, index that
// folder, install the file list and the game, mark the textures, and only then load the scene and
// gather rays.
Fixture::Fixture() {
    std::ifstream source(VESK_DEMO_SOURCE);
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    std::string error;
    // Without a compiled scene there is nothing to measure, so a failed compile ends the process.
    if (!scenec::CompileBuilding(text, "demo.bld", unlit, error)) std::abort();
    folder = (std::filesystem::temp_directory_path() / "vesk-lightmap-bench").string();
    std::filesystem::create_directories(folder);
    // Changes the directory for the whole process, so relative paths used after this point resolve
    // in the temporary folder.
    plat::SetCurrentDirectory(folder);
    // The directory index needs the file present; FreshScene writes it anew for every build.
    FreshSceneFile();
    auto* directory = new GFileSystem;
    directory->IndexDirectory(folder.c_str(), 0, nullptr, 0);
    auto* list = new FileManagerList;
    list->Add(directory);
    gEngineGlobals->fileManager = list;
    game = new NullGame;
    gEngineGlobals->game = game;
    game->rendererKind = 2;
    // Nothing is drawn: the textures count as loaded with no image.
    for (const char* name : kTextures)
        game->GetTexture(game->FindOrCreateTexture(name, false))->loaded = 1;

    const GWSolid& world = *FreshScene()->World();
    // Uses the building's own lights and a stride of 1, so every texel ray is kept.
    rays = TexelRays(world, false, 1);
    agreeing = Agreeing(world, rays);
}

void Fixture::FreshSceneFile() const {
    // Opening the stream discards what the file held before. The temporary is destroyed at the end
    // of the statement, which closes the file, so it is complete before the scene is loaded from
    // it.
    std::ofstream(folder + "/demo.scn", std::ios::binary)
        .write(reinterpret_cast<const char*>(unlit.data()), static_cast<std::streamsize>(unlit.size()));
}

// Restores the file first and then asks for the scene, so a build starts from unlit data. The
// handle is kept in scene, where the counters and the shadow benchmarks look the world up.
GScene* Fixture::FreshScene() {
    FreshSceneFile();
    scene = game->FindOrCreateScene("demo", 2, 0);
    return game->GetScene(scene);
}

// Whether any face of the world crosses the segment, face after face.
bool BruteForceShadowed(const GWSolid& world, const Segment& s) {
    // Reused for every face; FaceCorners returns how many entries it filled, and only those are
    // tested.
    GVector corners[kMaxFaceCorners];
    for (uint32_t f = 0; f < world.faceCount; ++f) {
        const int n = world.FaceCorners(f, corners);
        GVector hit;
        // Stops at the first face hit. A ray that reaches its light therefore costs a test of
        // every face, while a blocked one may end early. The hit point is not used.
        if (SegmentPolygonIntersect(s.a, s.b, corners, n, world.FacePlane(f), hit)) return true;
    }
    return false;
}

// Quality 1 is the normal build and 0 the fast one.
void Build(benchmark::State& state, int quality) {
    Fixture& f = Shared();
    uint64_t rays = 0;
    for (auto _ : state) {
        // Keeps rewriting the file, loading the scene and constructing the builder out of the
        // measured time.
        state.PauseTiming();
        GScene* scene = f.FreshScene();
        GLightmapBuilder builder;
        state.ResumeTiming();
        if (!builder.Build(scene, scene->Lights(), quality)) state.SkipWithError("the build did not finish");
        rays += builder.ShadowRays();
    }
    // The rays are summed over all iterations and kIsRate divides the sum by the measured time:
    // 2,000,000 rays in 4 seconds are reported as 500,000 per second.
    state.counters["shadow_rays"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["faces"] = Shared().game->GetScene(f.scene)->FaceTotal();
}

void BuildNormal(benchmark::State& state) {
    Build(state, 1);
}

void BuildFast(benchmark::State& state) {
    Build(state, 0);
}

// Runs on the scene that FreshScene fetched last, with rays gathered from the first one. They fit
// because each scene file is written from the same bytes.
void ShadowOurs(benchmark::State& state) {
    Fixture& f = Shared();
    const GWSolid& world = *f.game->GetScene(f.scene)->World();
    for (auto _ : state)
        for (const Segment& s : f.rays)
            benchmark::DoNotOptimize(world.IsSegmentShadowed(s.a, s.b, world.root, 0xFFFFFFFF));
    // One iteration casts the whole set of rays, so the reported time is for the set. Counting
    // each ray as an item adds a rays-per-second figure that can be compared between the two
    // methods.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.rays.size()));
    state.counters["rays"] = static_cast<double>(f.rays.size());
    state.counters["agreeing"] = f.agreeing;
}

void ShadowBruteForce(benchmark::State& state) {
    Fixture& f = Shared();
    const GWSolid& world = *f.game->GetScene(f.scene)->World();
    for (auto _ : state)
        for (const Segment& s : f.rays)
            benchmark::DoNotOptimize(BruteForceShadowed(world, s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.rays.size()));
    // Reports the number of faces, the most that one ray can have to test here.
    state.counters["faces"] = world.faceCount;
}

// The same comparison on the generated building, where the many more faces make the cost of
// visiting each one stand out against the tree.
void GridShadowOurs(benchmark::State& state) {
    GridFixture& g = SharedGrid();
    for (auto _ : state)
        for (const Segment& s : g.rays)
            benchmark::DoNotOptimize(g.world->IsSegmentShadowed(s.a, s.b, g.world->root, 0xFFFFFFFF));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.rays.size()));
    state.counters["rays"] = static_cast<double>(g.rays.size());
    state.counters["agreeing"] = g.agreeing;
}

void GridShadowBruteForce(benchmark::State& state) {
    GridFixture& g = SharedGrid();
    for (auto _ : state)
        for (const Segment& s : g.rays)
            benchmark::DoNotOptimize(BruteForceShadowed(*g.world, s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.rays.size()));
    state.counters["faces"] = g.world->faceCount;
}

} // namespace

BENCHMARK(BuildNormal)->Name("lightmap_build_normal/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildFast)->Name("lightmap_build_fast/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ShadowOurs)->Name("shadow_ray/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShadowBruteForce)->Name("shadow_ray/bruteforce")->Unit(benchmark::kMicrosecond);
BENCHMARK(GridShadowOurs)->Name("shadow_ray_grid/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(GridShadowBruteForce)->Name("shadow_ray_grid/bruteforce")->Unit(benchmark::kMicrosecond);

// Does its own start-up because the headless platform must be initialised before the first
// benchmark builds a fixture.
int main(int argc, char** argv) {
    plat::Initialise(plat::Backend::Headless);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
