#pragma once
// Straight-segment traces through the world solid of the current scene and
// the games' actors, keeping the nearest hit.
#include <cstdint>

#include "engine/math/GVector.h"
#include "engine/world/GSolidHit.h"

class EntityList;
class GameEntity;

inline constexpr float kTraceNoHit = 1e8f;
inline constexpr uint32_t kTraceContentMask = 0xFF;
inline constexpr uint32_t kTraceWorld = 1u << 16;
inline constexpr uint32_t kTraceActors = 0xFu << 20;
inline constexpr uint32_t kTraceActorBounds = 1u << 20;
inline constexpr uint32_t kTraceActorSkin = 1u << 21;
inline constexpr uint32_t kTraceActorPreciseBounds = 1u << 24;
// Actors whose spheres one trace considers at most.
inline constexpr int kMaxTraceSphereHits = 50;

struct TraceResult {
    GVector point{0, 0, 0};
    uint32_t surface0 = 0;
    float distance = kTraceNoHit; // squared, from the start
    uint32_t surface1 = 0;
    uint32_t surface2 = 0;
    GVector normal{0, 0, 0};
    GameEntity* hitEntity = nullptr; // null for the world or no hit
    uint32_t part = 0;

    bool IsHit() const { return distance < kTraceNoHit; }
    // Inline: every trace of a shot clears and fills its result.
    void Clear() {
        distance = kTraceNoHit;
        surface0 = surface1 = surface2 = 0;
        hitEntity = nullptr;
        part = 0;
    }
    void Assign(const TraceResult& other) { *this = other; }
    void SetFromWorldHit(const GSolidHit& hit) {
        distance = hit.distanceSquared;
        if (distance >= kTraceNoHit) return;
        point = hit.point;
        surface0 = hit.startSolid;
        surface1 = hit.contents;
        surface2 = hit.surfaceType;
        normal = hit.normal;
        hitEntity = nullptr;
    }
    void SetFromSkinHit(const GVector& hitPoint, float distanceSquared, const GVector& hitNormal, uint32_t hitPart);
};

// The world geometry the traces and the sweep ask; by default the world solid
// of the current scene, nothing without one.
class WorldCollision {
public:
    virtual ~WorldCollision() = default;
    virtual GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask);
    // A box contact: 1 with the squared distance and contact point.
    virtual int BoxTest(const GVector& centre, float radius, float below, float above, uint32_t mask,
                        float& distanceSquared, GVector& point);
    virtual int SphereTest(const GVector& centre, float radius, float& distanceSquared, GVector& point);
};

namespace trace_detail {
extern WorldCollision gSceneWorld;
extern WorldCollision* gInstalledWorld;
extern int gCountRuns;
extern uint32_t gPendingRays[2];
void CountRayNow(bool client);
} // namespace trace_detail

// Never null. Inline: every sweep pass and floor trace asks. Null uninstalls.
inline WorldCollision& TheWorldCollision() {
    return trace_detail::gInstalledWorld ? *trace_detail::gInstalledWorld : trace_detail::gSceneWorld;
}
void SetWorldCollision(WorldCollision* world);

// One more server (or client) ray in the frame statistics; while a count
// run is open it waits there. Inline: every placement of an actor makes one.
inline void CountTraceRay(bool client) {
    if (trace_detail::gCountRuns)
        ++trace_detail::gPendingRays[client];
    else
        trace_detail::CountRayNow(client);
}
// Holds back CountTraceRay's rays while it lives and hands the frame
// statistics their sums at the end: the same values as one by one, for a
// stretch in which nothing reads them (a collision pass).
class TraceCountRun {
public:
    TraceCountRun() { ++trace_detail::gCountRuns; }
    ~TraceCountRun();
    TraceCountRun(const TraceCountRun&) = delete;
    TraceCountRun& operator=(const TraceCountRun&) = delete;
};

// The tracer is never hit; the argument goes to the actors' own tests.
TraceResult& Trace(TraceResult& out, const GVector& start, const GVector& end, GameEntity* tracer, uint32_t flags,
                   uintptr_t argument);
// For client-side uses: always the client game's actors.
TraceResult& TraceSurface(TraceResult& out, const GVector& start, const GVector& end, GameEntity* tracer,
                          uint32_t flags, uintptr_t argument);
// A run of traces with the same tracer and flags, as a shot makes them: the
// world and the actor list are looked up once. Each call gives what Trace (or
// TraceSurface, with client actors) gives for the same arguments.
// The frame statistics get the run's traces when it ends.
class TraceRun {
public:
    TraceRun(bool clientActors, GameEntity* tracer, uint32_t flags);
    ~TraceRun();
    TraceRun(const TraceRun&) = delete;
    TraceRun& operator=(const TraceRun&) = delete;
    TraceResult& operator()(TraceResult& out, const GVector& start, const GVector& end, uintptr_t argument = 0);

private:
    WorldCollision& world_;
    const EntityList* actors_;
    GameEntity* tracer_;
    uint32_t flags_;
    uint32_t traces_ = 0;
    bool client_;
};

// The world's answer alone into the result, field by field as the full trace
// would leave it (no world bit in the flags: no hit); start and end may lie in it.
void TraceWorldOnly(TraceResult& out, const GVector& start, const GVector& end, uint32_t flags, WorldCollision& world);

// The actors of the list into the result, nearest first, skipping the ignored.
void TraceEntities(const EntityList& list, const GVector& start, const GVector& end, GameEntity* const* ignored,
                   int ignoredCount, uint32_t flags, TraceResult& result, uintptr_t argument);

struct TraceSphereHit {
    GameEntity* entity;
    float entry;
    float exit;
};
// Ascending by entry value; equal values count as greater.
int CompareHitDistance(const TraceSphereHit& a, const TraceSphereHit& b);
