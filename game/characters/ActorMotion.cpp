// The actor's physics step, its placement with ground following, and the
// vertical traces that find its floor and ceiling.
#include <cmath>

#include "game/characters/Actor.h"
#include "game/characters/ActorMath.h"
#include "game/entity/Trace.h"

namespace {

constexpr float kNear = 0.001f;
constexpr uint32_t kGroundFlags = 0x1009C;
constexpr uint32_t kCeilingFlags = 0x10088;

bool NearZero(const GVector& v) {
    return std::fabs(v.x) <= kNear && std::fabs(v.y) <= kNear && std::fabs(v.z) <= kNear;
}

// Without branches: which axis a placement moves along varies from one to the next.
bool WithinNear(const GVector& a, const GVector& b) {
    return (std::fabs(a.x - b.x) <= kNear) & (std::fabs(a.y - b.y) <= kNear) & (std::fabs(a.z - b.z) <= kNear);
}

// The place moved up by the amount, written whole: the change notice and the
// sweep read it back whole, and a read spanning a narrower write waits for it.
void RaiseBy(GVector& place, float amount) {
    place = GVector{place.x, place.y + amount, place.z};
}

// Adds the step, but a value the step carries past the target stops at the
// target. The target is read only for a step that moves: most bodies have no
// acceleration, and a crowd's ticks then need not bring its lines in.
float AddTowards(float value, float step, const float& target) {
    const float sum = value + step;
    if (step > 0) return sum > target ? target : sum;
    if (step < 0) return sum < target ? target : sum;
    return sum;
}

} // namespace

void actor::Update(float dt) {
    if (!NearZero(mPosVel.value)) {
        GVector v, a, d, half;
        mPosVel.value.MultiplyComponents(mMoveAxes.value, v);
        mPosAccel.value.MultiplyComponents(mMoveAxes.value, a);
        v.Scale(dt, d);
        a.Scale(dt * dt * 0.5f, half);
        d.AddInPlace(half);
        // Never more than half the radius in one step, so no contact is jumped over.
        const float limit = mBoundRadius.value * 0.5f;
        const float length = d.Length();
        if (length > limit) d.Scale(length > 0 ? limit / length : 0.0f, d);
        GVector target;
        mPos.value.Add(d, target);
        MoveBy(target);
    }
    if (std::fabs(mAngleVel.value - 0.0001f) >= 0.001f)
        SetAngle(mAngle.value + mAngleVel.value * dt + mAngleAccel.value * dt * dt * 0.5f);

    if (mFalling.value) {
        ApplyGravity(*this, dt, mGravMult.value);
        return;
    }
    GVector& v = mPosVel.value;
    const GVector& a = mPosAccel.value;
    const GVector& t = mPosTargetVel.value;
    // Written as one vector: the friction reads it back as one, and a read
    // that spans several narrower writes waits for them to reach the cache.
    v = GVector{AddTowards(v.x, a.x * dt, t.x), AddTowards(v.y, a.y * dt, t.y), AddTowards(v.z, a.z * dt, t.z)};
    mAngleVel.value = AddTowards(mAngleVel.value, mAngleAccel.value * dt, mAngleTargetVel.value);
    ApplyFriction(*this, dt, mFricMult.value);
}

// Inline in the placement: out of line, its frame and call cost each
// placement more than the ray itself.
__attribute__((always_inline)) inline float actor::GroundTrace(const GVector& point, float depth, bool surface) {
    // A floor trace asks for no actors, so it is the world's ray alone, as
    // Trace or TraceSurface would cast it; only that ray is made here, without
    // the general result. Every placement of an actor makes one.
    static_assert((kGroundFlags & kTraceActors) == 0 && (kGroundFlags & kTraceWorld) != 0);
    CountTraceRay(surface);
    const GSolidHit hit = TheWorldCollision().RayCast(point, {point.x, point.y - depth, point.z}, kTraceNoHit,
                                                      kGroundFlags & kTraceContentMask);
    const bool found = hit.distanceSquared < kTraceNoHit;
    standsOnStepSurface = found && (hit.contents & kStepSurfaceFlag) ? 1 : 0;
    if (!found || hit.startSolid) return kTraceNoHit;
    return hit.point.y;
}

// Inline in the placement, its only caller.
__attribute__((always_inline)) inline void actor::FollowGround(bool client) {
    const float standing = mHeightOffGround.value;
    if (std::fabs(standing) <= kNear) return;
    mFalling.value = 0;
    // A plain actor's ground tests are its floor trace, without a call through the class.
    const float h = IsPlainActor(*this) ? GroundTrace(mPos.value, kGroundReach, client)
                    : client            ? GroundDistanceAt(mPos.value, kGroundReach)
                                        : GroundDistance(mPos.value, kGroundReach);
    if (h == kTraceNoHit) return;
    const float diff = h + standing - mPos.value.y;
    if (std::fabs(diff) < kNear) return;
    if (diff < 0) {
        // A small drop is a step down; a larger one is a fall.
        if (diff > -standing * 0.5f)
            RaiseBy(mPos.value, diff);
        else
            mFalling.value = 1;
    } else {
        RaiseBy(mPos.value, diff);
        SetVelY(0.0f);
    }
}

void actor::MoveBy(const GVector& position) {
    Place(position, false);
}

void actor::MoveTo(const GVector& position) {
    Place(position, true);
}

// The server's placement takes the server's ground test and places the
// solid; the client's takes the client's ground test.
void actor::Place(const GVector& position, bool client) {
    if (WithinNear(position, mPos.value)) return;
    mPos.value = position;
    FollowGround(client);
    mPos.NoticeChange();
    if (!client && mRender.value == kLookSolid) PlaceSolid();
}

void actor::SetAngle(float angle) {
    mAngle.value = WrapAngle(angle);
    mAngle.NoticeChange();
    if (mRender.value == kLookSolid) PlaceSolid();
}

float actor::GroundDistance(const GVector& point, float depth) {
    return GroundTrace(point, depth, false);
}

float actor::GroundDistanceAt(const GVector& point, float depth) {
    return GroundTrace(point, depth, true);
}

float actor::CeilingDistance(const GVector& point, float height) {
    const GVector end{point.x, point.y + height, point.z};
    TraceResult hit;
    Trace(hit, point, end, this, kCeilingFlags, 0);
    if (!hit.IsHit() || hit.surface0) return kTraceNoHit;
    return hit.point.y - 1.0f;
}
