#include "game/app/Career.h"

bool Career::HasMissionRecord(const char*) const {
    return false;
}

int32_t Career::GetMissionStat(const char*, int32_t) const {
    return 0;
}

int32_t Career::CountMissionEvents(const char*, int32_t, const char*) const {
    return 0;
}

void Career::RecordGameEvent(int32_t) {}
