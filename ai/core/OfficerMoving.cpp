// Moving into a stack place, covering a point and following the side leader.
#include "ai/core/AICharacter.h"

bool AIOfficer::MoveToStackPoint(GridPoint&, float, uint8_t, const GridPoint&, const GridPoint&, uint8_t, uint8_t,
                                 const PathPointArray&) {
    return false;
}
void AIOfficer::MoveToCover(uint8_t, const GridPoint&) {}
bool AIOfficer::RunPrepareCover(float, uint8_t, const GridPoint&, int32_t, uint8_t) {
    return false;
}
void AIOfficer::RunCovering(float) {}
void AIOfficer::FollowTo(const GridPoint&, const GridPoint&, uint8_t) {}
void AIOfficer::RunFallIn(const GridPoint&, const GridPoint&, float, uint8_t, uint8_t) {}
void AIOfficer::RunFollowing() {}
