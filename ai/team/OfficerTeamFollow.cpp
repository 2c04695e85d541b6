// Fall in, follow, move and cover: the team's side of the formation.
#include "ai/team/OfficerTeam.h"

void OfficerTeam::BeginMove(const GridPoint& at, float time) {
    targetPoint = at;
    SetTeamAction(kActMove, time);
}
void OfficerTeam::BeginFallIn(float time, uint8_t, uint8_t) {
    SetTeamAction(kActFollow, time);
}
void OfficerTeam::UpdateFollow(float) {}
void OfficerTeam::BeginMoveToCover(const GridPoint& at, AICharacter* threat, float time) {
    coverPoint = at;
    targetBrain = threat;
    SetTeamAction(kActMoveToCover, time);
}
