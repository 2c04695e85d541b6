#pragma once
// Moving actors without passing through the world or each other: moves cut
// into steps of half the bound radius, a recursive sweep that pushes the
// actor out of the world and out of other actors (the lighter giving way),
// and the touches recorded on the way.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/EntityGames.h"

class GameEntity;

inline constexpr float kHeavyMass = 100.0f;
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
    // False when the list is full or the pair is already there.
    bool Record(const GameEntity* first, const GameEntity& second);
    void Clear() { count_ = 0; }
    int Count() const { return count_; }
    const Pair& At(int i) const { return pairs_[i]; }

private:
    Pair pairs_[kMaxPairs] = {};
    int count_ = 0;
};

TouchPairList& ServerTouchPairs();
TouchPairList& ClientTouchPairs();

void ServerMoveEntity(GameEntity& actor, const GVector& target);
void ServerSweepCollide(GameEntity& actor, int depth, float massFloor);
// Sweeps every actor that moved or turned since the last tick, then delivers the touches.
void ServerCollisionPass();
void ClientMoveEntity(GameEntity& actor, const GVector& target, bool forceSweep);
void ClientSweepCollide(GameEntity& actor, int depth, float massFloor);

// How much of an overlap each of two actors takes.
void ComputePushShares(const GameEntity& a, const GameEntity& b, float& shareA, float& shareB);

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
