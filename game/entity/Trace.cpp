/*
 * Finds the nearest hit of a straight segment against the world solid and the actors of the server
 * or client game. Trace, TraceSurface and TraceRun pick the actor list, cast against the world
 * first and then let TraceEntities try to beat that distance; with no actors to ask, the world's
 * answer stands alone. Result distances are squared, while the sphere entries used to order actors
 * are plain lengths. The installed world and the held-back ray counts are shared globals without
 * any locking.
 */
#include "game/entity/Trace.h"

#include <algorithm>
#include <functional>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/world/GWSolid.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/FrameStats.h"
#include "game/entity/GameEntity.h"
#include "game/entity/VarServices.h"

namespace trace_detail {
WorldCollision gSceneWorld;
// Null means that gSceneWorld answers.
WorldCollision* gInstalledWorld = nullptr;
int gCountRuns = 0;
// Indexed by CountTraceRay's client flag: 0 for server rays, 1 for client rays.
uint32_t gPendingRays[2] = {};

void CountRayNow(bool client) {
    CountFrameStat(client ? kStatClientTraceRay : kStatTraceRay);
}
} // namespace trace_detail

TraceCountRun::~TraceCountRun() {
    // Runs may nest, and only the end of the outermost hands over the sums. With two open, the
    // inner one takes the count from 2 to 1 and returns, leaving its rays waiting.
    if (--trace_detail::gCountRuns) return;
    uint32_t (&pending)[2] = trace_detail::gPendingRays;
    CountFrameStats(kStatTraceRay, pending[0]);
    CountFrameStats(kStatClientTraceRay, pending[1]);
    pending[0] = pending[1] = 0;
}

namespace {

// Looked up afresh on each call, so a scene change takes effect at once. Null when there is no
// engine, scene or solid, which the callers treat as nothing hit.
GSolid* SceneWorldSolid() {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle scene = TheVarServices().CurrentScene();
    return engine && scene ? engine->GetSceneWorld(scene) : nullptr;
}

// A start inside the sphere gives a negative entry; the nearest hit there is at the start.
float EntrySquared(float entry) {
    // Squaring a negative entry would push the sphere away: -3 would become 9 and seem to lie
    // behind a hit at squared distance 4, though the start is already inside it.
    const float e = std::max(entry, 0.0f);
    return e * e;
}

// The server's actors unless the trace is the client's (or its tracer a client copy), else the client's.
const EntityList* ActorListFor(const GameEntity* tracer, bool clientActors) {
    EntityServerGame* server = TheServerGame();
    // Without a server game even a server-side trace falls through to the client's actors. With
    // neither game the result is null and only the world is traced.
    if (!clientActors && server && !(tracer && !tracer->IsServerSide())) return &server->ActorList();
    EntityClientGame* client = TheClientGame();
    return client ? &client->ActorList() : nullptr;
}

void TraceWithActors(TraceResult& out, const GVector& start, const GVector& end, GameEntity* tracer, uint32_t flags,
                     uintptr_t argument, const EntityList& list) {
    // A working copy, because start and end may refer to vectors inside out and must stay
    // unchanged until the last actor has been tested.
    TraceResult work;
    if (flags & kTraceWorld)
        work.SetFromWorldHit(TheWorldCollision().RayCast(start, end, kTraceNoHit, flags & kTraceContentMask));
    TraceEntities(list, start, end, &tracer, tracer ? 1 : 0, flags, work, argument);
    if (work.distance == kTraceNoHit) work.Clear();
    out = work;
}

} // namespace

// Without an actor pass the world's answer goes straight into the result,
// field by field as the full pass would leave it. The ray is cast before the
// result is touched, so start and end may lie in it.
void TraceWorldOnly(TraceResult& out, const GVector& start, const GVector& end, uint32_t flags, WorldCollision& world) {
    const GSolidHit hit =
        flags & kTraceWorld ? world.RayCast(start, end, kTraceNoHit, flags & kTraceContentMask) : GSolidHit{};
    out.distance = hit.distanceSquared;
    out.hitEntity = nullptr;
    out.part = 0;
    if (hit.distanceSquared < kTraceNoHit) {
        out.point = hit.point;
        // The same field mapping as TraceResult::SetFromWorldHit; the two must change together, or
        // traces with and without actors would report different surfaces.
        out.surface0 = hit.startSolid;
        out.surface1 = hit.contents;
        out.surface2 = hit.surfaceType;
        out.normal = hit.normal;
        return;
    }
    // A miss also zeroes point and normal, since out may hold an earlier hit, while the full pass
    // starts from a new result.
    out.point = {0, 0, 0};
    out.normal = {0, 0, 0};
    out.surface0 = out.surface1 = out.surface2 = 0;
}

void TraceResult::SetFromSkinHit(const GVector& hitPoint, float distanceSquared, const GVector& hitNormal,
                                 uint32_t hitPart) {
    distance = distanceSquared;
    if (distance >= kTraceNoHit) return;
    point = hitPoint;
    normal = hitNormal;
    part = hitPart;
    surface0 = surface1 = surface2 = 0;
    // The actor is not known here, so a caller that wants it named must set hitEntity after this
    // call. A miss leaves the method early and changes nothing but the distance.
    hitEntity = nullptr;
}

GSolidHit WorldCollision::RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) {
    GSolidHit hit;
    if (GSolid* world = SceneWorldSolid()) world->RayCast(hit, start, end, limitSquared, mask);
    return hit;
}

int WorldCollision::BoxTest(const GVector& centre, float radius, float below, float above, uint32_t,
                            float& distanceSquared, GVector& point) {
    // Set before the lookup, so that without a world the caller gets 0 together with a distance
    // that reads as no hit; point is then left as it was.
    distanceSquared = kTraceNoHit;
    GSolid* world = SceneWorldSolid();
    return world ? world->BoxTest(centre, radius, above, below, distanceSquared, point) : 0;
}

int WorldCollision::SphereTest(const GVector& centre, float radius, float& distanceSquared, GVector& point) {
    distanceSquared = kTraceNoHit;
    GSolid* world = SceneWorldSolid();
    return world ? world->SphereTest(centre, radius, distanceSquared, point) : 0;
}

void SetWorldCollision(WorldCollision* world) {
    // Only the pointer is kept, so the object must outlive its installation. A TraceRun already
    // under way goes on using the world it started with.
    trace_detail::gInstalledWorld = world;
}

TraceResult& Trace(TraceResult& out, const GVector& start, const GVector& end, GameEntity* tracer, uint32_t flags,
                   uintptr_t argument) {
    // Goes straight to the statistics; an open TraceCountRun holds back only rays counted through
    // CountTraceRay.
    CountFrameStat(kStatTraceRay);
    const EntityList* list = flags & kTraceActors ? ActorListFor(tracer, false) : nullptr;
    if (list && !list->Empty())
        TraceWithActors(out, start, end, tracer, flags, argument, *list);
    else
        TraceWorldOnly(out, start, end, flags, TheWorldCollision());
    return out;
}

TraceResult& TraceSurface(TraceResult& out, const GVector& start, const GVector& end, GameEntity* tracer,
                          uint32_t flags, uintptr_t argument) {
    CountFrameStat(kStatClientTraceRay);
    // Passing true skips the server's list whatever the tracer is; apart from this and the
    // counter, the path is the same as in Trace.
    const EntityList* list = flags & kTraceActors ? ActorListFor(tracer, true) : nullptr;
    if (list && !list->Empty())
        TraceWithActors(out, start, end, tracer, flags, argument, *list);
    else
        TraceWorldOnly(out, start, end, flags, TheWorldCollision());
    return out;
}

// The world and the list are held by reference and pointer, so both must outlive the run. Whether
// the list is empty is asked again on each call, so actors may come and go in between.
TraceRun::TraceRun(bool clientActors, GameEntity* tracer, uint32_t flags)
    : world_(TheWorldCollision()), actors_(flags & kTraceActors ? ActorListFor(tracer, clientActors) : nullptr),
      tracer_(tracer), flags_(flags), client_(clientActors) {}

TraceRun::~TraceRun() {
    CountFrameStats(client_ ? kStatClientTraceRay : kStatTraceRay, traces_);
}

TraceResult& TraceRun::operator()(TraceResult& out, const GVector& start, const GVector& end, uintptr_t argument) {
    ++traces_;
    if (!actors_ || actors_->Empty()) {
        TraceWorldOnly(out, start, end, flags_, world_);
        return out;
    }
    // The world's answer goes straight into the result, without a working copy, unless the ends lie in it.
    const auto* first = reinterpret_cast<const char*>(&out);
    // std::less orders pointers even into unrelated objects, where a plain < gives no dependable
    // answer. The range runs from the result's first byte up to, but not including, the byte after
    // it.
    const auto inOut = [first](const GVector& v) {
        const auto* at = reinterpret_cast<const char*>(&v);
        return !std::less<const char*>()(at, first) && std::less<const char*>()(at, first + sizeof(TraceResult));
    };
    if (inOut(start) || inOut(end)) {
        TraceWithActors(out, start, end, tracer_, flags_, argument, *actors_);
        return out;
    }
    // The world pass leaves every field as a fresh result holds them after the world's hit.
    TraceWorldOnly(out, start, end, flags_, world_);
    // The world's squared distance is already in out, so it bounds the actor pass just as it does
    // in TraceWithActors.
    TraceEntities(*actors_, start, end, &tracer_, tracer_ ? 1 : 0, flags_, out, argument);
    if (out.distance == kTraceNoHit) out.Clear();
    return out;
}

int CompareHitDistance(const TraceSphereHit& a, const TraceSphereHit& b) {
    // Never gives 0. The sort in TraceEntities moves a hit only on a negative answer, so actors
    // with equal entries stay in list order.
    return a.entry < b.entry ? -1 : 1;
}

// Works in two stages: a cheap bounding-sphere test collects candidates, then the actors' own ray
// tests run from the nearest sphere outwards. result must come in holding the world's hit or
// kTraceNoHit, as its distance decides which actors are worth testing.
void TraceEntities(const EntityList& list, const GVector& start, const GVector& end, GameEntity* const* ignored,
                   int ignoredCount, uint32_t flags, TraceResult& result, uintptr_t argument) {
    TraceSphereHit hits[kMaxTraceSphereHits];
    int count = 0;
    float nearestEntry = kTraceNoHit;
    // The walk stops once the array is full, so actors in later slots are not considered, even if
    // they are nearer.
    for (int32_t slot = 0; slot < list.Count() && count < kMaxTraceSphereHits; ++slot) {
        EntityRecord* record = list.At(slot);
        GameEntity* entity = record ? record->entity : nullptr;
        if (!entity || std::find(ignored, ignored + ignoredCount, entity) != ignored + ignoredCount) continue;
        float entry = 0, exit = 0;
        if (entity->SegmentTestBoundSphere(start, end, flags, argument, entry, exit) != 1) continue;
        hits[count++] = {entity, entry, exit};
        nearestEntry = std::min(nearestEntry, entry);
    }
    // With a world hit at squared distance 25, a nearest entry of 6 gives 36 and no actor can win.
    // An entry of exactly 5 is still tested.
    if (count == 0 || EntrySquared(nearestEntry) > result.distance) return;

    // Insertion sort: stable, and no buffer to allocate.
    for (int i = 1; i < count; ++i) {
        const TraceSphereHit hit = hits[i];
        int j = i;
        for (; j > 0 && CompareHitDistance(hit, hits[j - 1]) < 0; --j)
            hits[j] = hits[j - 1];
        hits[j] = hit;
    }

    // Once the nearest hit lies before a sphere's entry, no later actor can be nearer.
    hits[0].entity->RayTest(start, end, flags, result, argument);
    for (int i = 1; i < count; ++i) {
        // Spheres may overlap, so the first actor hit need not be the nearest. With entries 3 and
        // 5 and a first hit at squared distance 36, the second is still tested because 25 is less;
        // had the first hit been at 16, the loop would end.
        if (EntrySquared(hits[i].entry) > result.distance) break;
        hits[i].entity->RayTest(start, end, flags, result, argument);
    }
}
