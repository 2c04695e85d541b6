/*
 * Answers questions about members, sides and grid points from the manager, the side's leader and
 * the cell map, and keeps no state of its own. Questions about a side go through the team's
 * SideIndex. A missing manager, leader or map gives a fixed answer, so callers need not test for
 * them first.
 */
#include "ai/team/TeamSupport.h"

#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"

namespace teamai {

float Now() {
    const AI_Entity* manager = TheAIManager();
    return manager ? manager->now : 0.0f;
}

bool IsFree(const AICharacter* m) {
    if (!m || !m->IsPresent()) return false;
    // Condition is asked only of someone present.
    const int32_t c = m->Condition();
    return c == kCharStanding || c == kCharComplying;
}

bool IsAvailable(const AICharacter* m) {
    return m && m->IsPlaced() && m->IsActive();
}

void StopMember(AIOfficer& m, float time) {
    m.StopMove(time, false);
    m.taskStarted = 0;
    m.CancelItemAction();
}

bool LeaderIsPlayer(const AITeam& team) {
    const AIOfficer* leader = AI_Entity::GetLeader(team.SideIndex());
    return !leader || !leader->character || leader->character->mIsClientControlled.value != 0;
}

uint8_t Camp(const AITeam& team) {
    const AIOfficer* leader = AI_Entity::GetLeader(team.SideIndex());
    return leader && leader->character && leader->character->mAIFriendly.value == 1 ? 1 : 0;
}

bool SideDynamic(const AITeam& team) {
    const AI_Entity* manager = TheAIManager();
    return manager && manager->sideDynamic[team.SideIndex()] != 0;
}

uint8_t Hurry(const AITeam& team) {
    // The or binds before the question mark, so either condition alone gives 1.
    return !IsTeamGameType() || SideDynamic(team) ? 1 : 0;
}

uint16_t CellOf(const GridPoint& p) {
    // An unset point never reaches the map lookup.
    if (!p.IsSet() || !gCubeCellMap) return kNoCell;
    return gCubeCellMap->CellOfGridPoint(p);
}

int32_t Root(uint32_t squared) {
    return TruncatedRoot(squared);
}

GVector World(const GridPoint& p) {
    GVector w;
    GridToWorld(p, w);
    return w;
}

} // namespace teamai
