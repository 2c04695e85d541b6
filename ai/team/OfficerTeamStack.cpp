#include "ai/team/OfficerTeam.h"

void OfficerTeam::BeginStack(uint16_t, const GridPoint&, float, uint8_t) {}
void OfficerTeam::BeginTryDoor(uint16_t, const GridPoint&, float) {}
bool OfficerTeam::PlaceAtDoor(uint16_t, const GridPoint&, float) { return false; }
bool OfficerTeam::AllInPlace() { return false; }
void OfficerTeam::ReportStackReady() {}
void OfficerTeam::PlanEntry(uint16_t, const GridPoint&) {}
void OfficerTeam::PlanStackPositions(const GridPoint&, const GridPoint&) {}
void OfficerTeam::RankMembers(const GridPoint&, float) {}
void OfficerTeam::ScoreMembers(const GridPoint&, const GridPoint&) {}
void OfficerTeam::SortClearOrder(uint8_t, uint8_t) {}
void OfficerTeam::MarkPointsNearOtherTeams(PathPointArray&) {}
