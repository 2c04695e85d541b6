// The contact tests and push-out rules the collision sweep calls: actors
// against the world, against each other and against solids.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "game/characters/Actor.h"
#include "game/characters/Char.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"
#include "game/entity/UnitVector.h"

namespace {

// The radius the entity shows the other; a plain entity shows its own.
float RadiusOf(GameEntity& entity, GameEntity& towards) {
    // The overload that takes the other entity belongs to actor, so it can only be called after
    // AsActor has found one.
    actor* a = AsActor(&entity);
    return a ? a->GetBoundRadius(towards) : entity.GetBoundRadius();
}

// Points from the first place to the second with the height dropped: (1, 5, 1) to (4, 9, 5) gives
// (3, 0, 4). Pushes built on it therefore have no vertical part.
GVector Horizontal(const GVector& from, const GVector& to) {
    return {to.x - from.x, 0.0f, to.z - from.z};
}

// Entities that are not actors have no axes of their own and count as free to move on all three.
GVector MoveAxesOf(GameEntity& entity) {
    actor* a = AsActor(&entity);
    return a ? a->mMoveAxes.value : GVector{1, 1, 1};
}

// The step along the direction, scaled per axis, added to the place.
GVector SteppedFrom(const GVector& place, const GVector& axes, const GVector& direction, float amount) {
    // The axes scale the step after its length is set, so movement lost on a blocked axis is not
    // made up on another. Direction (0.6, 0, 0.8) with amount 10 and axes (1, 1, 0) moves by (6,
    // 0, 0).
    GVector step, scaled, target;
    direction.Scale(amount, step);
    step.MultiplyComponents(axes, scaled);
    place.Add(scaled, target);
    return target;
}

GVector Stepped(GameEntity& entity, const GVector& direction, float amount) {
    return SteppedFrom(entity.GetPos(), MoveAxesOf(entity), direction, amount);
}

// Two plain actors, neither a solid: the sweep's usual pair, which meets in
// the cylinders' frame, so their own fields answer with no calls through the
// class (the same sums as the general rules).
bool PlainPair(const actor& a, const GameEntity& other) {
    // The exact type is required, not just a base of actor, because a derived class may override
    // the radius or the movement that the short path reads directly.
    return IsPlainActor(a) && IsPlainActor(other) && a.mRender.value != kLookSolid &&
           static_cast<const actor&>(other).mRender.value != kLookSolid;
}

// The overlap of two such cylinders apart by the square root of the distance.
float CylinderOverlap(float r1, float r2, float distanceSquared) {
    // Radii of 16 and 16 with a squared distance of 900 overlap by 32 - 30 + 0.001 = 2.001. The
    // small extra moves the pair just past touching, and the max keeps a negative input from
    // turning the root into NaN.
    return r1 + r2 - std::sqrt(std::max(distanceSquared, 0.0f)) + 0.001f;
}

// Which side of a contact is measured from the contact point rather than the position.
enum class Frame { ContactIsMine, ContactIsOthers, Cylinders };

// With one solid, the contact point stands in for the solid's position. With two solids the radii
// decide: 0 against 16 makes the contact mine, a positive first radius makes it the other's, and
// two radii of 0 fall through to the cylinders.
Frame FrameOf(bool mineSolid, bool otherSolid, float r1, float r2) {
    if ((mineSolid && !otherSolid) || (mineSolid && otherSolid && r1 <= 0 && 0 < r2)) return Frame::ContactIsMine;
    if ((otherSolid && !mineSolid) || (mineSolid && otherSolid && r1 > 0)) return Frame::ContactIsOthers;
    return Frame::Cylinders;
}

// A plain actor's or a body type's contacts with another such are two
// upright cylinders, so the sweep may measure them in place; a character
// shows another its character radius.
bool PlainBodyOf(GameEntity& entity, SweepBody& body) {
    static_assert(kLookSolid == 2, "the sweep knows a solid by its render mode");
    const bool plain = IsPlainActor(entity);
    // Refusing an entity leaves it to the general rules. The casts below depend on this test, as
    // they are not checked themselves.
    if (!plain && !IsBodyTypeChar(entity)) return false;
    const actor& a = static_cast<const actor&>(entity);
    // These are addresses of the live fields, not copies: the sweep sees later changes at once,
    // and the body may be used only while the entity exists. A plain actor has no character
    // radius, so that entry is null.
    body = {&a.mPos.value,
            &a.mBoundRadius.value,
            &a.mBoundHeightA.value,
            &a.mBoundHeightB.value,
            &a.mMass.value,
            &a.mCollideActors.value,
            plain ? nullptr : &static_cast<const Char&>(entity).mCharBoundRadius.value,
            &a.mRender.value,
            &a.mLastPos.value,
            &a.mCollideWorld.value,
            &a.mAngle.value,
            &a.mLastAngle.value};
    return true;
}
// The variable exists only so that its initializer runs and hands the function to the sweep before
// the game starts.
const bool gPlainBodies = (SetSweepBodyOf(&PlainBodyOf), true);

} // namespace

// The other entity makes no difference here; a derived class can override this to show some
// entities another radius.
float actor::GetBoundRadius(GameEntity&) {
    return mBoundRadius.value;
}

// The direction from p2 to p1 is the way this actor has to move. Against a solid the distance
// already ends at the solid's contact point, so only the radius of the other side counts: radius
// 16 at distance 10 overlaps by 6.001.
void actor::ContactFrame(GameEntity& other, float r1, float r2, float distanceSquared, const GVector& contact,
                         GVector& p1, GVector& p2, float& overlap) const {
    const float dist = std::sqrt(std::max(distanceSquared, 0.0f));
    switch (FrameOf(mRender.value == kLookSolid, other.GetRenderMode() == kLookSolid, r1, r2)) {
    case Frame::ContactIsMine:
        p1 = contact;
        p2 = other.GetPos();
        overlap = r2 - dist + 0.001f;
        break;
    case Frame::ContactIsOthers:
        p1 = mPos.value;
        p2 = contact;
        overlap = r1 - dist + 0.001f;
        break;
    case Frame::Cylinders:
        p1 = mPos.value;
        p2 = other.GetPos();
        overlap = r1 + r2 - dist + 0.001f;
        break;
    }
}

// Both sides move, each by its share of the overlap according to mass. PushAway, by contrast,
// moves only this actor by the whole overlap.
void actor::SeparateFrom(GameEntity& other, float distanceSquared, const GVector& contact) {
    if (PlainPair(*this, other)) {
        actor& o = static_cast<actor&>(other);
        const float r1 = mBoundRadius.value, r2 = o.mBoundRadius.value;
        const float overlap = CylinderOverlap(r1, r2, distanceSquared);
        float mine = 0, theirs = 0;
        ComputePushShares(mMass.value, o.mMass.value, mine, theirs);
        // One call moves an actor by at most half its radius. With an overlap of 20 and a share of
        // 0.5 the step would be 10, but a radius of 16 limits it to 8; what is left over remains
        // as overlap.
        mine = std::min(mine * overlap, r1 * 0.5f);
        theirs = std::min(theirs * overlap, r2 * 0.5f);
        const GVector n = UnitOf(Horizontal(o.mPos.value, mPos.value));
        // The direction runs from the other to this actor, so the other gets the negative amount
        // and goes the opposite way.
        const GVector myTarget = SteppedFrom(mPos.value, mMoveAxes.value, n, mine);
        const GVector otherTarget = SteppedFrom(o.mPos.value, o.mMoveAxes.value, n, -theirs);
        // Naming the class skips the virtual call, which is valid because PlainPair has proved the
        // exact type of both.
        actor::MoveBy(myTarget);
        o.actor::MoveBy(otherTarget);
        return;
    }
    // From here on radius, position and movement go through virtual calls, so derived classes and
    // solids apply their own rules.
    const float r1 = GetBoundRadius(other), r2 = RadiusOf(other, *this);
    GVector p1, p2;
    float overlap = 0;
    ContactFrame(other, r1, r2, distanceSquared, contact, p1, p2, overlap);
    float mine = 0, theirs = 0;
    ComputePushShares(*this, other, mine, theirs);
    mine = std::min(mine * overlap, r1 * 0.5f);
    theirs = std::min(theirs * overlap, r2 * 0.5f);
    const GVector n = UnitOf(Horizontal(p2, p1));
    // Both targets are worked out before either entity moves, so the first move and its ground
    // following cannot affect the second.
    const GVector myTarget = Stepped(*this, n, mine);
    const GVector otherTarget = Stepped(other, n, -theirs);
    MoveBy(myTarget);
    other.MoveBy(otherTarget);
}

void actor::PushAway(GameEntity& other, bool placed) {
    // An actor of kHeavyMass or more is not moved by contacts here, and the test is skipped
    // altogether.
    if (mMass.value >= kHeavyMass) return;
    float d2 = kTraceNoHit;
    GVector contact{0, 0, 0};
    // Two plain actors meet in the cylinders' frame, which reads no contact
    // point: TouchActor's own test without working one out.
    if (PlainPair(*this, other)) {
        const actor& o = static_cast<const actor&>(other);
        // The distance is filled in by this test, so the overlap below may be worked out only
        // after it reports a touch.
        if (!UprightCylindersTouch(mPos.value, mBoundHeightA.value, mBoundHeightB.value, o.mPos.value,
                                   mBoundRadius.value, o.mBoundRadius.value, d2))
            return;
        const float overlap = CylinderOverlap(mBoundRadius.value, o.mBoundRadius.value, d2);
        MoveAlong(UnitOf(Horizontal(o.mPos.value, mPos.value)), std::min(overlap, mBoundRadius.value * 0.5f), placed);
        return;
    }
    // TouchActor picks its frame by the same FrameOf rule and radii as ContactFrame, so the
    // distance and contact it returns fit the frame they are read in below.
    if (!TouchActor(other, d2, contact)) return;
    const float r1 = GetBoundRadius(other), r2 = RadiusOf(other, *this);
    GVector p1, p2;
    float overlap = 0;
    ContactFrame(other, r1, r2, d2, contact, p1, p2, overlap);
    const GVector n = UnitOf(Horizontal(p2, p1));
    MoveAlong(n, std::min(overlap, r1 * 0.5f), placed);
}

void actor::PushAwayFrom(GameEntity& other) {
    PushAway(other, false);
}

void actor::PushAwayFromTo(GameEntity& other) {
    PushAway(other, true);
}

// The flag chooses MoveTo over MoveBy. Both take a target position, not a step, which is why the
// step is added to the present place first.
void actor::MoveAlong(const GVector& direction, float amount, bool placed) {
    if (IsPlainActor(*this)) {
        const GVector target = SteppedFrom(mPos.value, mMoveAxes.value, direction, amount);
        if (placed)
            actor::MoveTo(target);
        else
            actor::MoveBy(target);
        return;
    }
    const GVector target = Stepped(*this, direction, amount);
    if (placed)
        MoveTo(target);
    else
        MoveBy(target);
}

void actor::PushOut(float distanceSquared, const GVector&, const GVector& direction) {
    // The direction is used as it comes, so its length scales the step. Radius 16 with a squared
    // distance of 144 moves 16 - 12 + 0.001 = 4.001 along a unit direction, without the
    // half-radius limit of PushAway.
    MoveAlong(direction, mBoundRadius.value - std::sqrt(std::max(distanceSquared, 0.0f)) + 0.001f, false);
}

void actor::PushOutTo(float distanceSquared, const GVector&, const GVector& direction) {
    MoveAlong(direction, mBoundRadius.value - std::sqrt(std::max(distanceSquared, 0.0f)) + 0.001f, true);
}

// Tests an upright cylinder given by a point, a radius and its extents up and down. The distance
// is set to no hit first, so for an actor that is no solid a miss leaves that value.
int actor::TouchCylinder(const GVector& point, float radius, float up, float down, float& distanceSquared,
                         GVector& contact) {
    distanceSquared = kTraceNoHit;
    if (mRender.value == kLookSolid) return mSolid.Sweep(point, radius, up, down, distanceSquared, contact);
    const GVector& pos = mPos.value;
    // Heights that just meet still pass: with the actor's top at 40, a point at 50 reaching down
    // 10 goes on to the radius test. Circles that just meet do not count as a touch.
    if (point.y - down > pos.y + mBoundHeightA.value) return 0;
    if (point.y + up < pos.y - mBoundHeightB.value) return 0;
    GVector d = Horizontal(point, pos);
    const float d2 = d.LengthSquared();
    const float reach = mBoundRadius.value + radius;
    if (d2 >= reach * reach) return 0;
    distanceSquared = d2;
    // The direction runs from the tested point to the actor, so the contact lies on the rim of the
    // tested cylinder, not on the actor's.
    d.Normalize();
    d.Scale(radius, d);
    point.Add(d, contact);
    return 1;
}

void actor::GetPushOutPoint(GVector& out, const GVector& point, float radius, float distanceSquared,
                            const GVector& contact) {
    const float dist = std::sqrt(std::max(distanceSquared, 0.0f));
    const bool solid = mRender.value == kLookSolid;
    // Moves the point, not the actor. A solid is left from its contact point with the tested
    // radius alone; other actors from their centre with both radii, so 16 + 8 at distance 20 gives
    // a push of 4.001.
    const GVector& base = solid ? contact : mPos.value;
    const float push = solid ? radius - dist + 0.001f : mBoundRadius.value + radius - dist + 0.001f;
    GVector n = Horizontal(point, base), step;
    n.Normalize();
    n.Scale(push, step);
    // The direction points towards the actor, so subtracting the step takes the point away from
    // it. Its height stays the same.
    point.Subtract(step, out);
}

int actor::TouchCylinders(const GVector& otherPos, float r1, float r2, float& distanceSquared, GVector& contact) const {
    if (!UprightCylindersTouch(mPos.value, mBoundHeightA.value, mBoundHeightB.value, otherPos, r1, r2, distanceSquared))
        return 0;
    // Worked out only after a touch, so on a miss the caller's contact keeps its old value.
    contact = UprightContact(mPos.value, otherPos, r2);
    return 1;
}

int actor::TouchActor(GameEntity& other, float& distanceSquared, GVector& contact) {
    distanceSquared = kTraceNoHit;
    // Two plain actors, the sweep's usual pair: their own fields answer, with
    // no calls through the class (the same sums as the general cylinder test).
    if (IsPlainActor(*this) && IsPlainActor(other)) {
        const actor& o = static_cast<const actor&>(other);
        if (mRender.value != kLookSolid && o.mRender.value != kLookSolid)
            return TouchCylinders(o.mPos.value, mBoundRadius.value, o.mBoundRadius.value, distanceSquared, contact);
    }
    const float r1 = GetBoundRadius(other), r2 = RadiusOf(other, *this);
    const GVector otherPos = other.GetPos();
    switch (FrameOf(mRender.value == kLookSolid, other.GetRenderMode() == kLookSolid, r1, r2)) {
    case Frame::ContactIsMine:
        // My solid is asked about the other's position and radius; in the next case the roles are
        // swapped.
        return mSolid.Query(otherPos, r2, distanceSquared, contact);
    case Frame::ContactIsOthers: {
        actor* o = AsActor(&other);
        // An entity can report the solid look without being an actor. It then has no mSolid to
        // ask, and the answer is no touch.
        return o ? o->mSolid.Query(mPos.value, r1, distanceSquared, contact) : 0;
    }
    case Frame::Cylinders:
        break;
    }
    return TouchCylinders(otherPos, r1, r2, distanceSquared, contact);
}

int actor::TestWorldCylinder(float& distanceSquared, GVector& contact) {
    // The lower extent B goes before the upper extent A here, the reverse of the cylinder tests
    // above. Swapping them would turn the tested body upside down.
    return TheWorldCollision().BoxTest(mPos.value, mBoundRadius.value, mBoundHeightB.value, mBoundHeightA.value,
                                       kTraceContentMask, distanceSquared, contact);
}
