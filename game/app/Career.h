#pragma once
// The player's career as the application reads it after a mission. Until
// careers are kept it holds no mission record: no current mission, no
// statistics and no game events.
#include <cstdint>

#include "game/data/GameEvents.h"
#include "game/data/Str.h"

class Career : public CareerRecords {
public:
    bool HasMissionRecord(const char* mission) const override;
    int32_t GetMissionStat(const char* mission, int32_t stat) const override;
    int32_t CountMissionEvents(const char* mission, int32_t eventType, const char* character) const override;

    // The record of the mission being played; false when there is none.
    bool HasCurrentMissionRecord() const { return false; }
    // "" without a current mission.
    const char* CurrentMissionName() const { return currentMission_.Text(); }
    // "victory" or "defeat" once the career has ended, else the next mission's name.
    const char* NextMissionEntry() const { return nextMission_.Text(); }
    // The mission the setup record chose, and that its entry points went back to the first; a career
    // without missions keeps nothing of either.
    void ChooseMission(const char* /*mapName*/) {}
    void ResetEntryPoints() {}
    // Adds a game event of the type to the current mission's record.
    void RecordGameEvent(int32_t eventType);

private:
    Str currentMission_;
    Str nextMission_;
};
