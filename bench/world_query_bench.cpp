// Ray and sphere queries on a compiled building of about 5,000 faces: the
// world solid's plane tree and collision trees beside a test of every face
// (Moller-Trumbore on the faces' triangles; the same contact rule per face).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/GridScene.h"
#include "engine/math/ClosestPoint.h"
#include "engine/math/Intersect.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GWSolid.h"

namespace {

// Times ray casts and sphere contacts of a world solid against loops over all its faces. The
// shared Fixture loads the scene, draws a fixed set of rays and sphere centres, and runs both
// methods once on each query to count agreements. That happens before any timed loop, and the
// counts are only reported as counters beside the timings. One benchmark iteration covers the
// whole query set.
constexpr int kQueries = 256;
constexpr uint32_t kMask = 0x88;
constexpr float kRadius = 24.0f;

struct Segment {
    GVector a, b;
};

struct Fixture {
    SceneFileContents scene;
    GWSolid* world = nullptr;
    std::vector<Segment> rays;
    std::vector<GVector> centres;
    // Queries on which both ways give the same answer, as a check that they do the same work.
    int raysAgreeing = 0, spheresAgreeing = 0;

    Fixture();
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Declared ahead because the constructor below already compares against both.
float NearestFaceHit(const GWSolid& world, const GVector& a, const GVector& b);
float NearestFaceContact(const GWSolid& world, const GVector& centre, float radius);

Fixture::Fixture() {
    world = LoadGridScene(scene);
    // Starts inside rooms (the grid pitch is 320, rooms start at its corners), in every direction.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 214013 + 2531011;
        return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f;
    };
    // Draws until enough starts lie in a cell of the world; the others are dropped. The fixed seed
    // makes the accepted set the same in each run.
    while (rays.size() < kQueries) {
        // Picks a grid square, then a place 40 to 240 units into it. Draws of 0.5 and 0.5 give x =
        // 320 * 7 + 40 + 100 = 2380.
        const GVector a{320.0f * std::floor(next() * 14) + 40 + 200 * next(), 10 + 90 * next(),
                        320.0f * std::floor(next() * 13) + 40 + 200 * next()};
        if (!world->FindCellAt(a)) continue;
        // Yaw covers the full circle, but pitch stays within half a radian of level. The sines and
        // cosines below form a unit direction, so the ray is 1500 long at any pitch.
        const float yaw = 6.2831853f * next(), pitch = next() - 0.5f;
        const float length = 1500;
        rays.push_back({a,
                        {a.x + length * std::cos(yaw) * std::cos(pitch), a.y + length * std::sin(pitch),
                         a.z + length * std::sin(yaw) * std::cos(pitch)}});
        // Spheres near walls and floors as often as in the open.
        centres.push_back({a.x, 4 + 30 * next(), a.z});
    }
    for (int i = 0; i < kQueries; ++i) {
        GSolidHit hit;
        world->RayCast(hit, rays[i].a, rays[i].b, 1e8f, kMask);
        GVector d;
        const float length = rays[i].b.Subtract(rays[i].a, d).Length();
        const float t = NearestFaceHit(*world, rays[i].a, rays[i].b);
        // The cast reports a squared distance and the face loop a fraction, so both are turned
        // into lengths and may differ by 0.1. Without a hit, the loop must agree by giving a
        // fraction above 1.
        raysAgreeing += hit.IsHit() ? std::fabs(std::sqrt(hit.distanceSquared) - t * length) < 0.1f : t > 1;
        float distance;
        GVector point;
        // A miss takes the value NearestFaceContact returns for no contact, so two misses agree.
        // Both distances are squared, and so is the scale of the 0.01 tolerance.
        if (!world->SphereTest(centres[i], kRadius, distance, point)) distance = 1e8f;
        spheresAgreeing += std::fabs(distance - NearestFaceContact(*world, centres[i], kRadius)) < 0.01f;
    }
}

// Nearest crossing of the segment with the face's triangles (a fan from corner 0), as a segment fraction.
float NearestFaceHit(const GWSolid& world, const GVector& a, const GVector& b) {
    // Returns 2 when nothing is crossed. A value between 1 and 2 is a crossing beyond b, so
    // callers must take only values up to 1 as hits.
    GVector dir;
    b.Subtract(a, dir);
    float best = 2.0f;
    GVector corners[kMaxFaceCorners];
    for (uint32_t f = 0; f < world.faceCount; ++f) {
        const int n = world.FaceCorners(f, corners);
        // The fan needs convex faces: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4.
        for (int i = 1; i + 1 < n; ++i) {
            GVector e1, e2, p, s, q;
            corners[i].Subtract(corners[0], e1);
            corners[i + 1].Subtract(corners[0], e2);
            GVector::Cross(p, dir, e2);
            const float det = e1.Dot(p);
            // Skips triangles that are parallel to the segment or have no area, before dividing by
            // det. Since the sign is ignored, faces are hit from both sides.
            if (std::fabs(det) < 1e-8f) continue;
            const float inv = 1.0f / det;
            a.Subtract(corners[0], s);
            const float u = s.Dot(p) * inv;
            if (u < 0 || u > 1) continue;
            GVector::Cross(q, s, e1);
            const float v = dir.Dot(q) * inv;
            // u and v are the weights of the two edges; a sum above 1 lies past the edge opposite
            // corner 0.
            if (v < 0 || u + v > 1) continue;
            const float t = e2.Dot(q) * inv;
            if (t >= 0 && t < best) best = t;
        }
    }
    return best;
}

// The per-face contact rule of the collision trees, over every face.
float NearestFaceContact(const GWSolid& world, const GVector& centre, float radius) {
    float best = 1e8f;
    GVector corners[kMaxFaceCorners];
    for (uint32_t f = 0; f < world.faceCount; ++f) {
        if (world.faces[f].flags & kFaceNoContact) continue;
        const GPlane& plane = world.FacePlane(f);
        float d = plane.Distance(centre);
        // Faces count from the front only, with 0.01 of slack behind the plane for a centre
        // resting on it.
        if (d <= -0.01f || d >= radius) continue;
        const GVector p{centre.x - d * plane.normal.x, centre.y - d * plane.normal.y, centre.z - d * plane.normal.z};
        const int n = world.FaceCorners(f, corners);
        float candidate;
        if (PointInPolygon(p, corners, n, plane.normal)) {
            // The slack can leave d slightly negative, which counts as touching at distance 0.
            d = d < 0 ? 0 : d;
            candidate = d * d;
        } else {
            GVector edge;
            // The foot of the perpendicular lies outside the face, so the nearest edge decides.
            // With radius 24 the limit is 576: at height 10, an edge 15 to the side gives 100 +
            // 225 = 325 and touches, while one 25 to the side gives 725 and does not.
            candidate = ClosestPointOnPolygonEdges(corners, n, centre, edge);
            if (!(candidate < radius * radius)) continue;
        }
        if (candidate < best) best = candidate;
    }
    // Squared distance of the nearest contact, or 1e8 if no face is touched.
    return best;
}

void RayOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        for (const Segment& s : f.rays) {
            GSolidHit hit;
            f.world->RayCast(hit, s.a, s.b, 1e8f, kMask);
            benchmark::DoNotOptimize(hit.distanceSquared);
        }
    // Counts single rays, so the item rate is per query although the reported time is for all 256.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
    state.counters["faces"] = f.world->faceCount;
    state.counters["agreeing"] = f.raysAgreeing;
}

void RayBruteForce(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        for (const Segment& s : f.rays)
            benchmark::DoNotOptimize(NearestFaceHit(*f.world, s.a, s.b));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
    state.counters["faces"] = f.world->faceCount;
}

void SphereOurs(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        for (const GVector& c : f.centres) {
            float distance;
            GVector point;
            benchmark::DoNotOptimize(f.world->SphereTest(c, kRadius, distance, point));
            // Keeps the distance as a used result too, not just the returned flag.
            benchmark::DoNotOptimize(distance);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
    state.counters["agreeing"] = f.spheresAgreeing;
}

void SphereBruteForce(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        for (const GVector& c : f.centres)
            benchmark::DoNotOptimize(NearestFaceContact(*f.world, c, kRadius));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}

} // namespace

// Times are per pass over 256 queries: 256 microseconds means 1 per query.
BENCHMARK(RayOurs)->Name("world_ray/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RayBruteForce)->Name("world_ray/bruteforce")->Unit(benchmark::kMicrosecond);
BENCHMARK(SphereOurs)->Name("world_sphere/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SphereBruteForce)->Name("world_sphere/bruteforce")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
