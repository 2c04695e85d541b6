// Deforming a 2500-vertex skin (2000 rigid positions on ten bones, 500 blended, 2450 triangles,
// a normal per vertex) to new positions and normals, beside a plain loop that does the same job
// over flat arrays: a 3x4 matrix over every vertex, a normal per face, and the mean of the face
// normals at each vertex. The lit pair adds the skin's lighting from one light to both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GMemStream.h"
#include "engine/NullGame.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "platform/platform.h"
#include "tools/figgen/FigureFiles.h"

namespace {

// A grid of 50 by 50 makes 2,500 vertices: 2,000 rigid ones, 200 to each bone, and 500 blended.
constexpr int kSide = 50;
constexpr int kBones = 10;
constexpr int kRigid = 2000;

class BenchGame : public NullGame {
public:
};

class BenchScene : public GSkinScene {
public:
    void PlaceInCells(GRenderable& r) override {
        // The address of mark_ serves purely as a non-null token for one cell. There is no GCell
        // behind it, so it must not be read through; CellLights ignores the cell it is given.
        GCell* cell = reinterpret_cast<GCell*>(&mark_);
        r.SetCells(&cell, 1);
    }
    int32_t CellLights(GCell*, GSkinLight* out, int32_t max) override {
        int32_t n = 0;
        // Copies no more than max lights and returns the number written, not the number held.
        for (const GSkinLight& l : lights)
            if (n < max) out[n++] = l;
        return n;
    }
    std::vector<GSkinLight> lights;

private:
    int mark_ = 0;
};

// Describes the mesh for the file writer: a chain of bones, rigid and blended positions on a grid,
// the triangles, and for each vertex the list of faces that touch it.
figgen::MeshDesc BenchMesh() {
    figgen::MeshDesc m;
    // Bone 0 is the root, marked by parent 0xFFFF; each later bone hangs 5 units up in y from the
    // one before, turned a little about z. The quaternion has unit length: 0.05 squared plus
    // 0.99875 squared is 1 to rounding.
    for (int b = 0; b < kBones; ++b)
        m.skeleton.bones.push_back({"b" + std::to_string(b),
                                    static_cast<uint16_t>(b == 0 ? 0xFFFF : b - 1),
                                    {0.0f, b == 0 ? 0.0f : 5.0f, 0.0f},
                                    {0.0f, 0.0f, 0.05f, 0.99875f}});
    m.skeleton.tracks = {{"bench", 0}};
    const int perBone = kRigid / kBones;
    // The ranges follow each other without gaps; bone 3, for example, owns positions 600 to 799.
    for (int b = 0; b < kBones; ++b)
        m.boneRanges.push_back(
            {static_cast<uint16_t>(b), static_cast<uint16_t>(b * perBone), static_cast<uint16_t>(perBone), 0});
    for (int i = 0; i < kSide * kSide; ++i) {
        const float x = static_cast<float>(i % kSide), y = static_cast<float>(i / kSide);
        if (i < kRigid) {
            // The height is given relative to the bone, taken as 5 units per bone. Vertex 1234 is
            // column 34, row 24, on bone 6, so its y is 24 - 30 = -6.
            m.positions.push_back({x, y - 5.0f * static_cast<float>(i / perBone), 0.1f * x});
        } else {
            // A blend mixes two rigid positions with weights that sum to 1: vertex 2000 takes 0.7
            // of 1500 and 0.3 of 1000. The last, 2499, refers to 1999 and 1499, so no blend
            // depends on another.
            m.blends.push_back({{static_cast<uint16_t>(i - 500), 0.7f}, {static_cast<uint16_t>(i - 1000), 0.3f}});
        }
        m.corners.push_back({0, static_cast<uint16_t>(i), static_cast<uint16_t>(i), 0});
    }
    m.texCoords = {{0, 0}};
    std::vector<std::vector<uint16_t>> touching(kSide * kSide);
    // Stepping by two rows makes 25 separate strips of 49 squares, two triangles each: 2,450 in
    // all. Each row belongs to one strip, so a vertex touches one to three faces.
    for (int r = 0; r + 1 < kSide; r += 2) {
        for (int c = 0; c + 1 < kSide; ++c) {
            // For the first square a, b, d and e are 0, 1, 50 and 51, giving triangles (0, 1, 51)
            // and (0, 51, 50).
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
        // No list may be empty, because the plain loop divides by its length.
        if (list.empty()) list.push_back(0);
        m.normalLists.push_back(list);
    }
    m.groups = {{0, 0, static_cast<uint16_t>(m.faces.size()), 0}};
    m.materials = {figgen::MaterialDesc{"bench", {}, 1, {1, 1, 1}, 0}};
    return m;
}

// Builds the skin and the flat arrays from the same mesh, so both benchmarks work on the same
// faces and normal lists.
struct Fixture {
    Fixture() {
        plat::Initialise(plat::Backend::Headless);
        game = new BenchGame;
        gEngineGlobals->game = game;
        game->lightingMode = 4;
        // The mesh is written out in the file format and read back, so the resource is filled by
        // the regular reader.
        bytes = figgen::WriteGsm(BenchMesh());
        GMemStream stream;
        stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
        if (!data.ReadGsm(stream)) std::abort();
        // Set by hand, since the data was read straight from a stream here.
        data.loaded = 1;
        // DeformPlain repeats this light's origin, colour and inverse range as constants, so a
        // change here must be made there too.
        GSkinLight sun;
        sun.flags = GSkinLight::kOn | GSkinLight::kDynamic;
        sun.origin = {25, 60, 40};
        sun.colour[0] = sun.colour[1] = sun.colour[2] = 0.7f;
        sun.boxMin = {-1000, -1000, -1000};
        sun.boxMax = {1000, 1000, 1000};
        sun.rangeSquared = 1e6f;
        sun.inverseRangeSquared = 1e-6f;
        scene.lights = {sun};
        // The skin is given the addresses of scene and data; both are declared before it and so
        // are destroyed after it.
        skin = std::make_unique<GSkin>(&scene, &data, nullptr, "bench");
        skin->Lock();
        view.lightmapsLoaded = true;
        // ComputeFaceNormals is handed a bare pointer, so the array needs room for one normal per
        // face beforehand.
        faceNormals.resize(data.faces.size());
        for (int i = 0; i < kSide * kSide; ++i) {
            // The grid in model space, without the offsets for each bone, since the plain loop has
            // a single matrix.
            const GVector p = {static_cast<float>(i % kSide), static_cast<float>(i / kSide), 0.1f * (i % kSide)};
            points.push_back(p);
        }
        out.resize(points.size());
        // Each face corner is resolved to its position index once, so the plain loop reads three
        // indexes a face without the detour through corners.
        for (const GSkinFace& face : data.faces)
            for (uint16_t c : face.corners)
                faceCorners.push_back(data.corners[c].position);
        plainFaceNormals.resize(data.faces.size());
        for (uint32_t k = 0; k < data.NormalCount(); ++k) {
            uint32_t count;
            const uint16_t* list = data.NormalFaces(k, count);
            // The lists are laid end to end, and list k runs from listStart[k] to listStart[k +
            // 1].
            listStart.push_back(static_cast<uint32_t>(listFaces.size()));
            listFaces.insert(listFaces.end(), list, list + count);
        }
        // The closing entry gives the last list its end.
        listStart.push_back(static_cast<uint32_t>(listFaces.size()));
        plainNormals.resize(points.size());
        plainColours.resize(points.size());
    }

    BenchGame* game;
    std::vector<uint8_t> bytes;
    GSkinRes data{"bench"};
    BenchScene scene;
    std::unique_ptr<GSkin> skin;
    GSkinView view;
    std::vector<GVector> faceNormals;
    std::vector<GVector> points, out;
    // The plain loop's flat arrays: three positions per face, and each vertex's faces.
    std::vector<uint16_t> faceCorners;
    std::vector<GVector> plainFaceNormals;
    std::vector<uint32_t> listStart;
    std::vector<uint16_t> listFaces;
    std::vector<GVector> plainNormals;
    std::vector<uint32_t> plainColours;
};

Fixture& Shared() {
    // Built on first use and shared by all the benchmarks here, so poses and settings left by one
    // are what the next one finds.
    static Fixture fixture;
    return fixture;
}

void DeformOurs(benchmark::State& state, int32_t lightingMode) {
    Fixture& f = Shared();
    // Set on each run, because the shared game may still have the mode of an earlier benchmark.
    f.game->lightingMode = lightingMode;
    GSkeleton& skeleton = *f.skin->skeleton;
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        const float half = 0.5f * angle;
        // A turn about z, written as a unit quaternion from half the angle. The bones form a
        // chain, so turning bone 3 carries 4 to 9 with it.
        skeleton.bones[3].SetRotation({0.0f, 0.0f, std::sin(half), std::cos(half)});
        // The changed pose is flagged and the frame number advanced, so each pass presents itself
        // as a new frame with a new pose.
        skeleton.dirty = 1;
        ++gEngineGlobals->frameNumber;
        f.skin->Deform(true);
        // The order matters: face normals come from the positions just deformed, and Light takes
        // those face normals as input.
        f.skin->ComputeFaceNormals(f.faceNormals.data());
        f.skin->Light(f.view, f.faceNormals.data());
        benchmark::DoNotOptimize(f.skin->vertexColours.data());
        benchmark::DoNotOptimize(f.skin->normals.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

GVector Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // A vector of zero length is returned as it is, which avoids dividing by zero.
    if (length == 0.0f) return {x, y, z};
    const float inv = 1.0f / length;
    return {x * inv, y * inv, z * inv};
}

// The same job over flat arrays; lit adds one light's directional term (one direction for the
// model, attenuated per vertex) to an ambient colour.
void DeformPlain(benchmark::State& state, bool lit) {
    Fixture& f = Shared();
    GTransform m = kIdentityTransform;
    const GVector light = {25, 60, 40};
    const float ambient = 0.56f, colour = 0.7f, inverseRangeSquared = 1e-6f;
    for (auto _ : state) {
        // The translation row moves 0.01 along x each pass, so the results change from pass to
        // pass.
        m.m[3][0] += 0.01f;
        const size_t n = f.points.size();
        GVector* out = f.out.data();
        for (size_t i = 0; i < n; ++i) {
            const GVector& p = f.points[i];
            out[i] = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                      p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                      p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
        }
        const size_t faces = f.plainFaceNormals.size();
        const uint16_t* corner = f.faceCorners.data();
        for (size_t i = 0; i < faces; ++i, corner += 3) {
            const GVector &a = out[corner[0]], &b = out[corner[1]], &c = out[corner[2]];
            // The normal is the cross product of the two edges from a. Triangle (0, 1, 51) has
            // edges (1, 0, 0.1) and (1, 1, 0.1), which give (-0.1, 0, 1) before normalising,
            // facing towards positive z.
            const float ax = b.x - a.x, ay = b.y - a.y, az = b.z - a.z;
            const float bx = c.x - a.x, by = c.y - a.y, bz = c.z - a.z;
            f.plainFaceNormals[i] = Normalised(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
        }
        for (size_t k = 0; k < n; ++k) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            const uint32_t first = f.listStart[k], end = f.listStart[k + 1];
            for (uint32_t i = first; i < end; ++i) {
                const GVector& fn = f.plainFaceNormals[f.listFaces[i]];
                x += fn.x, y += fn.y, z += fn.z;
            }
            // The lists are never empty, so the divisor is at least 1.
            const float inv = 1.0f / static_cast<float>(end - first);
            f.plainNormals[k] = Normalised(x * inv, y * inv, z * inv);
        }
        if (lit) {
            // One direction for the whole model, from its middle.
            const GVector d = Normalised(out[n / 2].x - light.x, out[n / 2].y - light.y, out[n / 2].z - light.z);
            for (size_t k = 0; k < n; ++k) {
                const GVector& nk = f.plainNormals[k];
                const float facing = nk.x * d.x + nk.y * d.y + nk.z * d.z;
                float c = ambient;
                if (facing < 0.0f) {
                    const float dx = out[k].x - light.x, dy = out[k].y - light.y, dz = out[k].z - light.z;
                    const float q = dx * dx + dy * dy + dz * dz;
                    // Attenuation uses the vertex's own distance, though the direction is shared.
                    // At vertex 1250 the squared distance is 3,450, so the factor is about 0.997;
                    // with facing near -0.635 the sum is about 1.003 and is capped at 1, which
                    // keeps the byte below from passing 255.
                    c = std::min(c + colour * (1.0f - q * inverseRangeSquared) * -facing, 1.0f);
                }
                const uint32_t byte = static_cast<uint32_t>(255.0f * c);
                // Multiplying by 0x10101 copies the byte into all three colour channels under full
                // alpha: ambient alone gives 142, or 0xFF8E8E8E.
                f.plainColours[k] = 0xFF000000u | byte * 0x10101u;
            }
        }
        benchmark::DoNotOptimize(f.plainNormals.data());
        benchmark::DoNotOptimize(f.plainColours.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void SkinDeformOurs(benchmark::State& state) {
    DeformOurs(state, 3); // not lightmapped: normals, and white colours
}
void SkinDeformPlain(benchmark::State& state) {
    DeformPlain(state, false);
}
void SkinDeformLitOurs(benchmark::State& state) {
    // The same mode the fixture starts with, in which Light adds the sun to the work measured by
    // the unlit pair.
    DeformOurs(state, 4);
}
void SkinDeformLitPlain(benchmark::State& state) {
    DeformPlain(state, true);
}

} // namespace

BENCHMARK(SkinDeformOurs)->Name("skin_deform/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinDeformPlain)->Name("skin_deform/plain_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinDeformLitOurs)->Name("skin_deform_lit/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinDeformLitPlain)->Name("skin_deform_lit/plain_loop")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
