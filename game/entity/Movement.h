#pragma once
// Moving actors without passing through the world or each other: moves cut
// into steps of half the bound radius, a recursive sweep that pushes the
// actor out of the world and out of other actors (the lighter giving way),
// and the touches recorded on the way.
#include <cmath>
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityGames.h"
#include "game/entity/UnitVector.h"

class GameEntity;

inline constexpr float kHeavyMass = 100.0f;
// Moves, turns and masses within this of nothing count as nothing.
inline constexpr float kMoveEpsilon = 0.001f;
inline constexpr int kMaxSweepDepth = 4;
inline constexpr int kSweepPasses = 4;

// Pairs of entity handles touched during a tick; a first handle of (0, 0) is the world.
class TouchPairList {
public:
    static constexpr int kMaxPairs = 128;
    struct Pair {
        uint16_t firstIndex, firstSerial, secondIndex, secondSerial;
    };

    // Either order. A null first entity is the world.
    bool IsTouchPairRecorded(const GameEntity* first, const GameEntity& second) const;
    // The same by the entities' handles as HandleBits gives them, for a sweep
    // that keeps them: a handle holds while its entity is listed.
    static uint32_t HandleBits(const GameEntity* entity);
    bool IsTouchPairRecorded(uint32_t first, uint32_t second) const { return Contains(KeyOf(first, second)); }
    // False when the list is full or the pair is already there.
    bool Record(const GameEntity* first, const GameEntity& second);
    // The same by the handles as HandleBits gives them (0 for the world).
    bool Record(uint32_t first, uint32_t second);
    void Clear() {
        count_ = 0;
        if (++stamp_ == 0) {
            for (uint32_t& stamp : stamps_)
                stamp = 0;
            stamp_ = 1;
        }
    }
    int Count() const { return count_; }
    const Pair& At(int i) const { return pairs_[i]; }
    // Changes with every Clear.
    uint32_t Generation() const { return stamp_; }

private:
    // The pairs as a set of unordered handle pairs, open addressed; a slot is
    // taken while its stamp is the list's, so clearing is one step.
    static constexpr uint32_t kSetSlots = 2 * kMaxPairs;
    static uint64_t Key(const GameEntity* first, const GameEntity& second);
    static uint64_t KeyOf(uint32_t first, uint32_t second) {
        return uint64_t{first < second ? first : second} << 32 | (first < second ? second : first);
    }
    static uint32_t SlotOf(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }
    bool Contains(uint64_t key) const;

    Pair pairs_[kMaxPairs] = {};
    int count_ = 0;
    uint64_t keys_[kSetSlots] = {};
    uint32_t stamps_[kSetSlots] = {};
    uint32_t stamp_ = 1;
};
static_assert(TouchPairList::kMaxPairs * 2 == 256, "the set's slot is the top byte of the hash");

TouchPairList& ServerTouchPairs();
TouchPairList& ClientTouchPairs();

// The fields of an upright body, which the sweeps read in place instead of
// asking the entity: contacts between two such bodies are
// UprightCylindersTouch, measured with the touched body's heights. A body
// with a peer radius (a character) shows that radius to another such body,
// and its plain radius to any other. The server's pass reads only the
// bodies without one. While its render mode is 2 (a solid) the entity is
// no body, and the sweep asks it. Two bodies without a peer radius part by
// their places alone: the server's pass gives their SeparateFrom no contact
// point.
struct SweepBody {
    const GVector* pos;
    const float* radius;
    const float* heightUp;
    const float* heightDown;
    const float* mass;
    const uint8_t* collidesWithActors;
    const float* peerRadius;
    const uint8_t* renderMode;
    // What the pass reads to tell whether the body moved or turned since the last tick.
    const GVector* lastPos;
    const uint8_t* collidesWithWorld;
    const float* yaw; // about y, the only angle a body turns by
    const float* lastYaw;
};
inline bool IsSolidLook(const SweepBody& body) {
    return *body.renderMode == 2;
}
// True with the body when the entity's class is one of such bodies, which
// an entity never changes. Installed by the body's own code; without one the
// sweep asks every entity.
using SweepBodyOf = bool (*)(GameEntity& entity, SweepBody& body);
void SetSweepBodyOf(SweepBodyOf bodyOf);
// Off, the sweeps ask every entity instead of reading bodies in place. Both give the same results.
void SetSweepBodies(bool on);

// Two upright cylinders, both measured with the first one's heights: the
// squared horizontal distance when they touch.
inline bool UprightCylindersTouch(const GVector& pos, float up, float down, const GVector& otherPos, float r1, float r2,
                                  float& distanceSquared) {
    const float dx = pos.x - otherPos.x, dz = pos.z - otherPos.z;
    const float d2 = dx * dx + dz * dz;
    // Without branches: the sweep runs it over every actor, most of them far.
    const bool touch =
        !(otherPos.y - down > pos.y + up) & !(otherPos.y + up < pos.y - down) & !(d2 >= (r1 + r2) * (r1 + r2));
    distanceSquared = touch ? d2 : distanceSquared;
    return touch;
}
// Where such a touch meets the other cylinder of radius r2: from its centre towards the first.
inline GVector UprightContact(const GVector& pos, const GVector& otherPos, float r2) {
    GVector d = UnitOf({pos.x - otherPos.x, 0.0f, pos.z - otherPos.z}), contact;
    d.Scale(r2, d);
    otherPos.Add(d, contact);
    return contact;
}

// The collision pass finds the plain bodies near a mover by a first test of
// all their places on the ground at once; off, it reads every actor in turn.
// Both give the same results.
void SetSweepCells(bool on);

void ServerMoveEntity(GameEntity& actor, const GVector& target);
void ServerSweepCollide(GameEntity& actor, int depth, float massFloor);
// Sweeps every actor that moved or turned since the last tick, then delivers the touches.
void ServerCollisionPass();
void ClientMoveEntity(GameEntity& actor, const GVector& target, bool forceSweep);
void ClientSweepCollide(GameEntity& actor, int depth, float massFloor);

// How much of an overlap each of two actors takes.
void ComputePushShares(const GameEntity& a, const GameEntity& b, float& shareA, float& shareB);
// The same by the two masses (a mass within kMoveEpsilon of 0 counts as 1).
// Inline: every contact of the sweep asks.
inline void ComputePushShares(float mA, float mB, float& shareA, float& shareB) {
    if (mA >= kHeavyMass && mB >= kHeavyMass) {
        shareA = shareB = 0.0f;
    } else if (mB > mA) {
        if (mB >= kHeavyMass) {
            shareA = 1.0f;
            shareB = 0.0f;
        } else {
            shareB = mA / (std::fabs(mB) <= kMoveEpsilon ? 1.0f : mB) * 0.5f;
            shareA = 1.0f - shareB;
        }
    } else if (mA >= kHeavyMass) {
        shareA = 0.0f;
        shareB = 1.0f;
    } else {
        shareA = mB / (std::fabs(mA) <= kMoveEpsilon ? 1.0f : mA) * 0.5f;
        shareB = 1.0f - shareA;
    }
}

// 0 no contact, 1 pushed clear (the point holds the new position), 2 still touching after 4 pushes.
int PushBoxOutOfWorld(const GVector& position, float radius, float below, float above, uint32_t mask, GVector& point);
int PushSphereOutOfWorld(const GVector& position, float radius, GVector& point);

// The heading (radians) in which the character walks farthest with the least detour, with the pitch to take.
float FindOpenHeading(GameEntity& character, const GVector& start, float radius, float below, float above,
                      float& pitch);

// The movement code as the entity layer's physics: the collision pass after a
// server tick, actor contact and traces.
class ActorPhysics : public EntityPhysics {
public:
    void ServerCollisionPass(EntityList& list) override;
    bool TouchActor(GameEntity& actor, GameEntity& other) override;
    bool Trace(const GVector& start, const GVector& end, uint32_t flags, GameEntity* ignore,
               GameEntity*& hitEntity) override;
};
