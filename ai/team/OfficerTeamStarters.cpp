// The door, room and item actions with their least behaviour: each keeps its
// parameters and its action number, and the members hold where they stand.
#include "ai/team/OfficerTeam.h"

void OfficerTeam::BeginClearRoom(uint16_t, const GridPoint&, float, uint8_t, uint8_t) {}
void OfficerTeam::BeginSidedClear(uint16_t, const GridPoint&, float, uint8_t, uint8_t, int8_t) {}
void OfficerTeam::StartClearing(float) {}
void OfficerTeam::BeginBang(uint16_t, const GridPoint&, float) {}
void OfficerTeam::BeginPie(uint16_t, const GridPoint&, float) {}
void OfficerTeam::BeginMirror(uint16_t, const GridPoint&, float) {}
void OfficerTeam::BeginCleared(float) {}
void OfficerTeam::SecureWeapons(uint16_t, float) {}
void OfficerTeam::OpenDoor(float) {}
void OfficerTeam::UpdateOpening(float) {}
void OfficerTeam::BeginDeployBang(const GridPoint&, float) {}
void OfficerTeam::BeginDeployGas(const GridPoint&, float) {}
void OfficerTeam::BeginDeployChem(const GridPoint&, float) {}
void OfficerTeam::BeginDeployC2(GameEntity*, float) {}
void OfficerTeam::BeginDeploySlug(GameEntity*, float) {}
void OfficerTeam::BeginRestrain(AICharacter*, float) {}
void OfficerTeam::BeginDisable(GameEntity*, const GridPoint&, float) {}
