#pragma once
// The officer teams' status as the client's copy of the AI status entity
// carries it: each team's command, the entity and point it is about, and
// where the team last went. The status entity installs itself on the client
// while it exists; with none installed the HUD offers and shows nothing.
#include <cstdint>

#include "engine/math/GVector.h"

class GameEntity;

class AITeamStatusService {
public:
    virtual ~AITeamStatusService() = default;
    // Teams 0-5; any other number reads team 2.
    virtual int32_t GetCommand(int32_t team) = 0;
    // The entity the team's order is about; null for none or a number outside 0-5.
    virtual GameEntity* GetCharacter(int32_t team) = 0;
    virtual GameEntity* GetLastCell(int32_t team) = 0;
    virtual GameEntity* GetLastDoor(int32_t team) = 0;
    virtual GVector GetLastPoint(int32_t team) = 0;
    virtual bool IsTeamValid(int32_t team) = 0;
    // The side leader's suspect, hostage or civilian (kind 3, 4 or 2); null for none.
    virtual GameEntity* GetLeaderTarget(int32_t side, int32_t kind) = 0;
    // The point of the team's order, and of the order that concerns a roster role; 1e8 in all three for none.
    virtual GVector GetCommandPoint(int32_t team) const {
        (void)team;
        return {1e8f, 1e8f, 1e8f};
    }
    virtual GVector GetCommandPointForSquadPosition(int32_t role) const {
        (void)role;
        return {1e8f, 1e8f, 1e8f};
    }
};

// Null uninstalls; null while nothing is installed.
void SetAITeamStatus(AITeamStatusService* status);
AITeamStatusService* TheAITeamStatus();
