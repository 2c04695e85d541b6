#pragma once
// The vocabularies of mission objectives: objective types and game-event
// types, by name (without regard to case) and by code.
#include <cstdint>

enum ObjectiveType : int32_t {
    kObjectiveNone = 0,
    kObjectiveArrest = 1,
    kObjectiveNeutralize = 2,
    kObjectiveRescue = 3,
    kObjectiveSave = 4,
    kObjectiveDefuseBombs = 5,
    kObjectiveSecureEvidence = 6,
    kObjectiveRequireEvents = 7,
    kObjectivePreventEvents = 8,
};

inline constexpr int32_t kGameEventTypeCount = 29; // 0 none .. 28 Custom7

// 0 for a name that is none of them.
int32_t ParseObjectiveType(const char* name);
int32_t ParseGameEventType(const char* name);
// "none" for a code out of range.
const char* GameEventTypeName(int32_t code);

// What the mission records of a career answer; the career implements it.
class CareerRecords {
public:
    virtual ~CareerRecords() = default;
    virtual bool HasMissionRecord(const char* mission) const = 0;
    // Statistic 21 is 1 when the mission ended in success.
    virtual int32_t GetMissionStat(const char* mission, int32_t stat) const = 0;
    // Events of the type in the mission's record, of the character only when
    // one is given (null or empty: every character).
    virtual int32_t CountMissionEvents(const char* mission, int32_t eventType, const char* character) const = 0;
};
