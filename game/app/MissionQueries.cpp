/*
 * Hands out the installed query object, or a shared default one while none is, and draws roster
 * races at random.
 */
#include "game/app/MissionQueries.h"

#include "game/data/Random.h"

namespace {

MissionQueries gNullQueries;
MissionQueries* gQueries = nullptr;

} // namespace

int32_t MissionQueries::GetRosterRace(int32_t) {
    return RandomInt(-1, 5);
}

MissionQueries& TheMissionQueries() {
    return gQueries ? *gQueries : gNullQueries;
}

void SetMissionQueries(MissionQueries* queries) {
    gQueries = queries;
}
