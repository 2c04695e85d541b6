#pragma once
// The AI-driven side leader as his element's leader: at most every 4 s while
// the element is busy (at once when it is idle) he picks one of six things
// for it to do, says the radio line and gives the order through the same
// handlers the player's command menu uses; then he follows his team.
#include <cstdint>

#include "ai/core/AICharacter.h"

class AI_Entity;
class AITeam;
class CubeCell;
class TeamOrderHandlerService;
struct TeamOrder;

class ElementLeader {
public:
    // The leader's modes, as leaderMode keeps them.
    enum Mode : int32_t { kNone = 0, kFallIn = 1, kSearch = 2, kDisable = 3, kEntry = 4, kCivilian = 5, kSuspect = 6 };

    // Null manager: the running one.
    ElementLeader(AIOfficer& leader, float now, AI_Entity* manager = nullptr);

    // One decision; an element without an able member runs the leader's free-for-all turn instead.
    void Run();

    // The tests of the choice, in their order; each sets the cells the worker uses.
    bool WantsDisable();
    bool WantsSearch();
    bool WantsEntry();
    // The cell to lead the team to; with every cell cleared the side starts over from its own cell.
    void PickFallInCell();

    // The workers.
    void LeadFallIn();
    void LeadSearch();
    void LeadDisable();
    void LeadEntry();
    void LeadCivilian();
    void LeadSuspect();
    // Stack, TryDoor, PickLock and Clear on the stealthy road; gas only for Clear.
    void LeadStealthEntry(int32_t command, bool gas);

    int32_t Side() const { return side_; }
    int32_t TeamNumber() const { return teamNumber_; }

private:
    bool Cleared(uint16_t cell) const;
    bool Dynamic() const;
    // "DYNAMIC" outside team games and on a dynamic side, else "STEALTH".
    const char* ModeWord() const;
    float Say(const char* key, const char* mode = nullptr);
    void GoDynamicIfDue();
    // The character worker of modes 5 and 6.
    void LeadCharacter(AICharacter*& kept, bool suspect);
    // The nearest character of the kind the element sees now, kept only in a cleared cell.
    void KeepNearest(AICharacter*& kept, int32_t kind);
    void FollowTeam();
    bool LeaderOutdoors() const;
    CubeCell& CellAt(uint16_t cell) const;
    // The room entity of a cell, as an order target.
    GameEntity* RoomOf(uint16_t cell) const;

    AIOfficer& o_;
    float now_;
    AI_Entity* manager_;
    // The handlers of the player's command menu: the manager's own unless others are installed.
    TeamOrderHandlerService* handlers_ = nullptr;
    AITeam* team_ = nullptr;
    int32_t side_ = 0;
    int32_t teamNumber_ = 0;
    uint8_t camp_ = 0;
};

// Installs the leader's turn for the officer brains (done at start by a static object; tests call it again).
void InstallElementLeader();
