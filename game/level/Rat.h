#pragma once
// An ambient rat a map places. On the server it runs about the floor, stops
// to look around, squeaks now and then, grows alert near characters or many
// other rats and flees, and leaves the level once shot. A mad rat chases
// characters, leaps at them and bites. Clients see it only through the
// actor's state: place, heading, skin, visibility and the leap's offset.
#include "game/characters/Actor.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

// mState of the rat.
inline constexpr uint8_t kRatWander = 0;
inline constexpr uint8_t kRatLookAround = 1;
inline constexpr uint8_t kRatFlee = 2; // a mad rat chases instead
inline constexpr uint8_t kRatLeave = 3;

class rat : public actor {
public:
    rat();
    ENTITY_CLASS_OPERATIONS(sClass)

    void ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    // Onto the floor below, or out of the level.
    void PostSpawn() override;
    void Update(float dt) override;
    void Shot(const TraceResult& hit, ShotPath& shot) override;
    // A rat never collides with actors, but shot traces still meet it.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                               float& entry, float& exit) override;

    void Wander(float dt);
    void LookAround(float dt);
    void FleeOrAttack(float dt);
    void TurnToward(float dt, float heading);
    void Sense();

    NetVarU8 mState;
    NetVarVector mNavPoint;
    NetVarFloat mAlertness;
    NetVarFloat mUpdateTime;
    NetVarFloat mSenseTime;
    EntityHandle mFleeChar;
    NetVarVector mFleePos;
    NetVarFloat mScanDir;
    NetVarFloat mSoundTime;
    NetVarU8 mMad;
    NetVarFloat mMadDir;
    NetVarFloat mMPTimeout;

    static inline EntityClass<12> sClass{"rat", 1025, "actor"};

private:
    // Runs the actor test with actor collision on, when a shot trace asks.
    template <class Test> auto ShotTest(uintptr_t argument, Test test) -> decltype(test());
    bool CanSee(GameEntity& other, uint32_t flags);
    // The calm rat's place to run to, away from mFleePos and off the walls.
    void ChooseEscape();
    // A mad rat's leap and bite; false when the step ends here.
    bool Attack(float dt, GameEntity& victim);
    void RunToNavPoint(float dt, float speed);
    void Calm();
};
