// What the path following does to a path as a whole.
#include "ai/nav/AIPath.h"

void AIPath::ClearRoute() {
    firstLeg.result.Clear();
    nodeRoute.route.Clear();
    lastLeg.result.Clear();
    state = 0;
}

bool AIPath::IsEndPoint(const GridPoint& point) const {
    if (!goal.IsSet() || !point.IsSet()) return true;
    return GridPointsMatch(goal, point);
}
