#include "game/app/ServerCareer.h"

#include <cstring>

void BeginServerMission() {}

void BuildServerMissionResults(uint8_t* block) {
    std::memset(block, 0, kMissionResultsSize);
}

ServerMissionSummary BuildServerMissionSummary() {
    return {};
}
