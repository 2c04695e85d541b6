/*
 * Supplies geometry simple enough to work out by hand, so that tests can check exact positions.
 * The fixture installs its wall world as the global collision, files actors in the server's or
 * client's lists, and takes the world out again at the end. The actors' contact tests answer from
 * pos and radius, and their push and move methods change pos. Many calls also leave a count or a
 * list entry, from which a test reads what was called and how often.
 */
#pragma once
// A fake actor for the trace and sweep tests: an upright cylinder (and the
// sphere round it) with a mass, whose contact tests are plain geometry, and a
// fake world of a floor-less box of walls.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EntityTestSupport.h"
#include "game/entity/Trace.h"

class FakeActor : public GameEntity {
public:
    GVector GetPos() const override { return pos; }
    void SetPos(const GVector& p) override { pos = p; }
    GVector GetLastPos() const override { return lastPos; }
    void SetLastPos(const GVector& p) override { lastPos = p; }
    GVector GetAngle() const override { return angle; }
    GVector GetLastAngle() const override { return lastAngle; }
    float GetMass() const override { return mass; }
    float GetBoundRadius() const override { return radius; }
    int32_t GetRenderMode() const override { return render; }
    bool CollidesWithWorld() const override { return collideWorld; }
    bool CollidesWithActors() const override { return collideActors; }

    // Projects the centre onto the ray: along is the distance to the nearest point, off2 the
    // squared distance from the line. For a segment from x 0 to 10 and a sphere of radius 1 at x
    // 5, entry is 4 and exit 6. Entry is negative when the start lies inside; a sphere wholly
    // behind the start or past the end gives 0.
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t, uintptr_t, float& entry,
                               float& exit) override {
        ++sphereTests;
        GVector dir, rel;
        end.Subtract(start, dir);
        const float length = dir.Normalize();
        pos.Subtract(start, rel);
        const float along = rel.Dot(dir);
        const float off2 = rel.LengthSquared() - along * along;
        if (off2 > radius * radius) return 0;
        const float half = std::sqrt(radius * radius - off2);
        entry = along - half;
        exit = along + half;
        return exit >= 0 && entry <= length ? 1 : 0;
    }
    // Hit where the segment enters the sphere, when the actor is solid to rays.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override {
        ++rayTests;
        lastArgument = argument;
        float entry = 0, exit = 0;
        if (!rayHit || !SegmentTestBoundSphere(start, end, flags, argument, entry, exit)) return;
        --sphereTests;
        // A start inside the sphere counts as distance 0. With entry 4, exit 6 and hitDepth 0.5
        // the hit lies at 4.5, and it can't pass the exit.
        entry = std::min(std::max(entry, 0.0f) + hitDepth, exit);
        // result.distance holds a square, so 4.5 is compared as 20.25; an equal or nearer earlier
        // hit stays.
        if (entry * entry >= result.distance) return;
        GVector dir;
        end.Subtract(start, dir);
        dir.Normalize();
        GVector hit;
        dir.Scale(entry, hit).AddInPlace(start);
        result.SetFromSkinHit(hit, entry * entry, {0, 1, 0}, part);
        result.hitEntity = this;
    }

    // Contact with the fake world's wall; every call is one sweep pass.
    int TestWorldCylinder(float& distance, GVector& point) override {
        // Recorded before the test, so passes without contact are listed too.
        sweptAt.push_back(pos);
        float d2 = 1e8f;
        distance = 1e8f;
        if (!TheWorldCollision().SphereTest(pos, radius, d2, point)) return 0;
        distance = std::sqrt(d2);
        return 1;
    }
    // Horizontal overlap of the two cylinders.
    int TouchActor(GameEntity& other, float& distance, GVector& point) override {
        const GVector o = other.GetPos();
        const float dx = pos.x - o.x, dz = pos.z - o.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float reach = radius + other.GetBoundRadius();
        distance = 1e8f;
        // Exact touch is no contact: two actors of radius 1 overlap when 1.5 apart but not when 2
        // apart. Height is ignored.
        if (d >= reach) return 0;
        distance = d;
        point = o;
        return 1;
    }
    void PushOut(float distance, const GVector& point, const GVector& dir) override {
        pushes.push_back({distance, point, dir});
        GVector step;
        // The extra 0.001 takes the actor just past the edge: radius 1 at distance 0.6 moves 0.401
        // along dir, provided dir has length 1.
        dir.Scale(radius - distance + 0.001f, step);
        pos.AddInPlace(step);
    }
    void PushOutTo(float distance, const GVector& point, const GVector& dir) override {
        // Counted here and, through PushOut, also listed in pushes.
        ++placedPushes;
        PushOut(distance, point, dir);
    }
    void PushAwayFrom(GameEntity& other) override;
    float GroundDistance(const GVector& p, float) override { return ground ? ground(p) : 1e8f; }
    float GetCharHeading() const override { return heading; }
    void PushAwayFromTo(GameEntity& other) override {
        ++placedPushes;
        PushAwayFrom(other);
    }
    void SeparateFrom(GameEntity& other, float, const GVector&) override { separations.push_back(&other); }
    // p is the new position, not an offset; the separate lists tell which of the two moves was
    // called.
    void MoveBy(const GVector& p) override {
        movedBy.push_back(p);
        pos = p;
    }
    void MoveTo(const GVector& p) override {
        movedTo.push_back(p);
        pos = p;
    }
    void Touched(GameEntity& other) override { touches.push_back(&other); }
    void TouchedWorld() override { ++worldTouches; }

    struct Push {
        float distance;
        GVector point, dir;
    };

    GVector pos{0, 0, 0}, lastPos{0, 0, 0}, angle{0, 0, 0}, lastAngle{0, 0, 0};
    // Below the 100 from which PushAwayFrom leaves an actor standing.
    float mass = 50.0f;
    float radius = 1.0f;
    int32_t render = 1;
    bool collideWorld = true;
    bool collideActors = true;
    bool rayHit = true;
    uint32_t part = 7;
    float hitDepth = 0.0f; // how far inside the sphere the precise hit lies
    int placedPushes = 0;

    bool pinned = false; // never moves when pushed away
    float heading = 0.0f;
    std::function<float(const GVector&)> ground;

    std::vector<GVector> sweptAt;
    int sphereTests = 0;
    int rayTests = 0;
    uintptr_t lastArgument = 0;
    std::vector<Push> pushes;
    std::vector<GameEntity*> separations;
    std::vector<GameEntity*> pushedAwayFrom;
    std::vector<GVector> movedBy, movedTo;
    std::vector<GameEntity*> touches;
    int worldTouches = 0;
};

inline void FakeActor::PushAwayFrom(GameEntity& other) {
    pushedAwayFrom.push_back(&other);
    // A heavy or pinned actor stays, though the call is already listed.
    if (mass >= 100.0f || pinned) return;
    GVector away;
    pos.Subtract(other.GetPos(), away);
    away.y = 0;
    // Centres on one vertical line give no direction, so x is taken.
    if (away.Normalize() == 0) away = {1, 0, 0};
    GVector step;
    away.Scale(radius + other.GetBoundRadius() + 0.01f, step);
    other.GetPos().Add(step, pos);
}

// Walls at x = wallX (a plane facing -x); a ray stops at a fixed hit when one is set.
class FakeWorld : public WorldCollision {
public:
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) override {
        ++rays;
        lastMask = mask;
        lastLimit = limitSquared;
        (void)start;
        (void)end;
        // The same hit for every ray; limit and mask are kept for the test to look at, not
        // applied.
        return rayHit;
    }
    int BoxTest(const GVector& centre, float radius, float, float, uint32_t, float& d2, GVector& point) override {
        ++boxTests;
        // Contact wherever the centre is, so no movement can end it.
        if (alwaysTouch) {
            d2 = 0.25f;
            point = {centre.x + 1, centre.y, centre.z};
            return 1;
        }
        return Wall(centre, radius, d2, point);
    }
    int SphereTest(const GVector& centre, float radius, float& d2, GVector& point) override {
        return Wall(centre, radius, d2, point);
    }
    int Wall(const GVector& centre, float radius, float& d2, GVector& point) const {
        d2 = 1e8f;
        // Positive while the centre is short of the wall. With wallX 10 and radius 1, centre 9.5
        // gives gap 0.5 and d2 0.25, while centre 9 gives no contact.
        const float gap = wallX - centre.x;
        if (gap >= radius || gap < -radius) return 0;
        d2 = gap * gap;
        point = {wallX, centre.y, centre.z};
        return 1;
    }

    GSolidHit rayHit;
    float wallX = 1e6f;
    bool alwaysTouch = false;
    int rays = 0;
    int boxTests = 0;
    uint32_t lastMask = 0;
    float lastLimit = 0;
};

// Fresh games with fake actors filed in the server's (or client's) lists.
class ActorTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        SetWorldCollision(&world);
    }
    void TearDown() override {
        // world is a member of the fixture, so the global pointer must not outlive the test.
        SetWorldCollision(nullptr);
        EntityTest::TearDown();
    }
    // The server's actor list emptied; the records stay in the main list.
    void ClearServerActors() {
        for (int32_t i = 0; i < server.actors.Count(); ++i)
            if (EntityRecord* record = server.actors.At(i)) server.actors.RemoveRecord(record);
    }
    FakeActor* AddServerActor(GVector pos, float radius = 1.0f) {
        EntityRecord* record = NewServerRecord();
        // Makes the record the current one while the actor is constructed, so the scope has to be
        // opened first.
        CurrentRecordScope scope(record);
        auto* actor = new FakeActor;
        record->entity = actor;
        actor->pos = actor->lastPos = pos;
        actor->radius = radius;
        server.actors.Add(record);
        return actor;
    }
    FakeActor* AddClientActor(GVector pos, float radius = 1.0f) {
        auto* record = new EntityRecord;
        record->serial = 7;
        record->listIndex = static_cast<uint16_t>(client.main.Add(record));
        CurrentRecordScope scope(record);
        auto* actor = new FakeActor;
        record->entity = actor;
        actor->pos = actor->lastPos = pos;
        actor->radius = radius;
        client.actors.Add(record);
        return actor;
    }

    FakeWorld world;
};
