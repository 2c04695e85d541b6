#include "ai/core/AIMotionLinks.h"

#include "ai/core/AI_Entity.h"

int32_t KnownOfficersAndSuspects(AICharacter&) { return 0; }

bool CanSeePointFromEye(AICharacter&, const GridPoint&) { return true; }

const GridPoint& LeaderPositionOf(int side) {
    static const GridPoint kNone;
    const AI_Entity* m = TheAIManager();
    if (!m) return kNone;
    const int leader = side == 1 && m->sideLeader2 >= 0 ? m->sideLeader2 : m->sideLeader1;
    return leader >= 0 && leader < m->officerCount ? m->officers[leader].position : kNone;
}

void CollectOccupied(PathPointArray&, AICharacter*) {}

void RunCaptureRule(AICharacter&, float) {}
