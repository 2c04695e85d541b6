#pragma once
// The AI as the games and the entity services reach it. The AI manager
// installs itself while it exists (only when the AI runs), the AI status
// entity likewise on the client, and the order dispatch of the command
// interface at start; with none installed there is no AI and nothing is asked.
#include <cstdint>

#include "engine/math/GVector.h"

class GameEntity;
class EntityHandle;

class AIManagerService {
public:
    virtual ~AIManagerService() = default;
    virtual void OnShotFired(GameEntity* shooter, const void* shotData, int32_t valueA, int32_t valueB,
                             int32_t flag) = 0;
    // A shot that hit no character: where it ended, its ammunition and gun.
    virtual void OnShotImpact(GameEntity* shooter, const GVector& point, int32_t ammoType, int32_t gun) {
        (void)shooter, (void)point, (void)ammoType, (void)gun;
    }
    virtual void OnExplosion(GameEntity* const* characters, int32_t count, const GVector& position) = 0;
    virtual void OnDeathmatchScore(GameEntity& character) = 0;
    virtual void OnCharacterWounded(GameEntity& character, const GVector& point, int32_t gunEntry,
                                    int32_t ammoEntry) = 0;
    virtual void OnDoorBreached(GameEntity& door) = 0;
    virtual void OnDoorBreachedBy(GameEntity& door, GameEntity* character) = 0;
    virtual void OnDoorClosed(const GVector& point) = 0;
    virtual void OnGasCloud(const GVector& point) = 0;
    // Gives the character's brain the command "RESTRAIN".
    virtual void RestrainCharacter(GameEntity& character) = 0;
    // Whether the character has a brain, and whether that brain has the other in sight
    // (with now set: at the latest sight update).
    virtual bool HasBrain(GameEntity& character) = 0;
    virtual bool CanSee(GameEntity& viewer, GameEntity& other, bool now) = 0;
    // The manager's flag of team 0 or 1.
    virtual bool TeamFlag(int32_t team) = 0;
    // The preferences' two AI time values into the per-frame budgets.
    virtual void ApplyTimeBudgets() = 0;
};

// The AI status entity of the client.
class AIStatusService {
public:
    virtual ~AIStatusService() = default;
    // Side flag 0 the first side, any other the second.
    virtual void SetDynamicMode(int32_t mode, int32_t sideFlag) = 0;
    // mAIDynamicMode1/2 (the side's AI went dynamic) and mDynamicMode1/2 (the mode the side asked for).
    virtual int32_t GetAIDynamicMode(int32_t /*side*/) const { return 0; }
    virtual int32_t GetDynamicMode(int32_t /*side*/) const { return 0; }
};

// The command interface's order dispatch; it builds the order record from the raw fields.
class TeamOrderDispatch {
public:
    virtual ~TeamOrderDispatch() = default;
    virtual void DispatchTeamOrder(int32_t command, const EntityHandle& target, const EntityHandle& second,
                                   const GVector& point, int32_t sideFlag, int32_t valueA, int32_t valueB,
                                   GameEntity* character) = 0;
};

// Null uninstalls; each getter is null while nothing is installed.
void SetAIManagerService(AIManagerService* manager);
AIManagerService* TheAIManagerService();
void SetAIStatusService(AIStatusService* status);
AIStatusService* TheAIStatusService();
void SetTeamOrderDispatch(TeamOrderDispatch* dispatch);
TeamOrderDispatch* TheTeamOrderDispatch();
