/*
 * Forwards the movement code's questions to the brain's vision, the leader lookup and the AI
 * manager, and holds no state of its own.
 */
#include "ai/core/AIMotionLinks.h"

#include "ai/core/AILineOfFire.h"
#include "ai/core/AI_Entity.h"

int32_t KnownOfficersAndSuspects(AICharacter& brain) {
    return brain.vision.CountSeen(kBrainOfficer, false) + brain.vision.CountSeen(kBrainSuspect, false);
}

bool CanSeePointFromEye(AICharacter& brain, const GridPoint& point) { return brain.CanSeePoint(point, LineModes{}); }

const GridPoint& LeaderPositionOf(int side) { return AI_Entity::GetLeaderPosition(side); }

// Without a manager the array is left as it was.
void CollectOccupied(PathPointArray& out, AICharacter* except) {
    if (AI_Entity* manager = TheAIManager()) manager->CollectOccupiedPoints(out, except);
}

void RunCaptureRule(AICharacter& brain, float) { brain.CheckDeathmatchCapture(); }
