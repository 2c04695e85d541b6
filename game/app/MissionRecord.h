#pragma once
// What a co-op mission keeps of itself: the characters present at the start,
// the game events in arrival order, the counters no objective covers and the
// two element leaders' leadership totals; and what travels to the clients at
// its end, the results block and the mission summary. Wire forms are written
// field by field, little-endian.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/Str.h"

// Event word: bits 0-7 the type, 8-15 the actor index (255 none), 16-23 the target index.
inline constexpr uint32_t kNoCharacterIndex = 255;
inline uint32_t GameEventWord(uint32_t type, uint32_t actor, uint32_t target) {
    return (type & 0xFFu) | (actor & 0xFFu) << 8 | (target & 0xFFu) << 16;
}
inline uint32_t GameEventType(uint32_t word) {
    return word & 0xFFu;
}
inline uint32_t GameEventActor(uint32_t word) {
    return (word >> 8) & 0xFFu;
}
inline uint32_t GameEventTarget(uint32_t word) {
    return (word >> 16) & 0xFFu;
}

enum GameEventCode : uint32_t {
    kEventShotThreat = 1,
    kEventShotNonThreat = 2,
    kEventDownedThreat = 3,
    kEventDownedNonThreat = 4,
    kEventKilledThreat = 5,
    kEventKilledNonThreat = 6,
    kEventSecured = 7,
    kEventEscaped = 8,
    kEventEvacuated = 9,
    kEventFiredShot = 10,
    kEventUsedFlashbang = 11,
    kEventUsedCSGas = 12,
    kEventUsedSemtex = 13,
    kEventDefusedBomb = 14,
    kEventDroppedWeapon = 15,
    kEventSecuredEvidence = 16,
    kEventDumbOrder = 17,
    kEventHitPlane = 18,
    kEventBombExploded = 19,
    kEventBlownUpSelf = 20,
};

// Character types of a mission's characters.
enum MissionCharType : uint32_t {
    kCharTypeOfficer = 1,
    kCharTypeCivilian = 2,
    kCharTypeSuspect = 3,
    kCharTypeHostage = 4,
};

// Seventeen counters of one leader's conduct; indexes 0 to 10 accumulate over a career.
struct LeadershipTotals {
    enum : int32_t {
        kSurvivalGood = 0,
        kSurvivalBad = 1,
        kForceGood = 2,
        kForceBad = 3,
        kRespectGood = 4,
        kRespectBad = 5,
        kRespectBonus = 6,
        kRescueGood = 7,
        kRescueBad = 8,
        kMissionsSucceeded = 9,
        kMissionsFailed = 10,
        kPercentFirst = 11, // survival, force, respect, rescue, mission
        kScore = 16,
        kCount = 17,
        kSavedCount = 11,
    };
    int32_t value[kCount] = {};

    // The starting counts from the game's settings; the rest 0.
    void Init();
    // 0 to 100; stores the five percentages and the score in indexes 11 to 16.
    int32_t ComputeScore();
};

struct MissionCharacter {
    Str name;
    uint32_t charId = 0;
    uint32_t index = 0; // roster slots 0 to 9 for officers and players
    uint32_t type = 0;  // MissionCharType
    uint8_t secured = 0;
    uint8_t shot = 0;
    uint8_t downed = 0;
    uint8_t killedAsThreat = 0;
    uint8_t killedAsNonThreat = 0;
    uint8_t evacuated = 0;
    uint8_t health = 0;
    uint16_t firedAt = 0;
    uint16_t shotsAtSuspects = 0;
    uint16_t evidence = 0;
    uint16_t flashbangs = 0;
    uint16_t gas = 0;
    uint16_t c2 = 0;
};

class MODataTable;

struct MissionRecord {
    MissionRecord();
    ~MissionRecord();
    MissionRecord(const MissionRecord&) = delete;
    MissionRecord& operator=(const MissionRecord&) = delete;

    // First character of the name (case-blind) or the index; null for none.
    MissionCharacter* FindCharacter(const char* name) const;
    MissionCharacter* FindCharacterByIndex(uint32_t index) const;
    // Events of the type, of that target only when target >= 0.
    int32_t CountEvents(uint32_t type, int32_t target) const;
    // KilledNonThreat events by the officer's character (number 68 to 77), and for
    // the two leaders (68, 73) also their DownedNonThreat events against players.
    int32_t CountUnjustifiedForce(int32_t number) const;

    Str name;
    std::vector<uint32_t> events;
    std::vector<std::unique_ptr<MissionCharacter>> characters;
    float elapsed = 0; // the start time until scored
    bool scored = false;
    uint32_t result = 0;
    // The current record shares the career's table.
    std::shared_ptr<MODataTable> objectives;
    int32_t officersDowned = 0;
    int32_t officersEvacuated = 0;
    int32_t hostagesEvacuated = 0;
    int32_t hostagesKilled = 0;
    int32_t civiliansEvacuated = 0;
    int32_t civiliansKilled = 0;
    int32_t suspectsEvacuated = 0;
    int32_t suspectsKilled = 0;
    int32_t bombsDefused = 0;
    LeadershipTotals totalsA; // the leader of element 0 (roster slot 0)
    LeadershipTotals totalsB; // the leader of element 1 (roster slot 5)
};

inline constexpr int32_t kResultRows = 10;
inline constexpr size_t kMissionResultsSize = 504;
inline constexpr size_t kResultRowSize = 44;
inline constexpr size_t kResultNameSize = 32;
inline constexpr uint32_t kNoAwards = 0xFFFFFFFFu; // both halves 65535
inline constexpr uint16_t kNoAward = 0xFFFFu;

struct MissionResultRow {
    Str name;                    // at most 31 characters travel
    uint32_t awards = kNoAwards; // first award in the low 16 bits, second in the high
    uint8_t firedAt = 0;
    uint8_t flashbangs = 0;
    uint8_t gas = 0;
    uint8_t c2 = 0;
    uint8_t evidence = 0;
    uint8_t health = 0;
};

// Secured, evacuated, shot, killed of one kind of character.
struct ResultCounts {
    uint8_t secured = 0;
    uint8_t evacuated = 0;
    uint8_t shot = 0;
    uint8_t killed = 0;
};

struct MissionResults {
    MissionResultRow rows[kResultRows];
    uint8_t teamFiredAt = 0;
    uint8_t teamFlashbangs = 0;
    uint8_t teamGas = 0;
    uint8_t teamC2 = 0;
    uint8_t teamEvidence = 0;
    uint16_t suspectsFiredAt = 0;
    uint8_t leaderScore[2] = {};
    ResultCounts suspects;
    ResultCounts hostages;
    ResultCounts civilians;
    uint8_t officersDown = 0;
    uint8_t officersEvacuated = 0;
    uint8_t success = 0;
    Str missionName; // never in the wire block
    uint16_t elapsedSeconds = 0;
    uint16_t sumFiredAt = 0;
    uint8_t sumFlashbangs = 0;
    uint8_t sumGas = 0;
    uint8_t sumC2 = 0;
    uint8_t sumEvidence = 0;
    uint8_t careerScore = 0;
    uint16_t careerStat0 = 0;
    uint8_t careerStats[14] = {}; // career-wide statistics 1 to 14 of the leader
    uint8_t campaignOutcome = 0;  // 0 none, 1 the campaign ends in success, 2 in failure

    // The 504-byte block; its reserved name bytes and padding are zero.
    void Write(uint8_t (&out)[kMissionResultsSize]) const;
    // Reads every field but the mission name, which is left as it was.
    void Read(const uint8_t (&in)[kMissionResultsSize]);
    // The counts as one line of the debug notes, on the host and on every client.
    void NoteInDebugLog(const char* mission) const;
};

inline constexpr size_t kMissionSummaryHeaderSize = 16;
inline constexpr size_t kObjectiveSummarySize = 8;

// The 16-byte header of the mission summary.
struct MissionSummaryHeader {
    uint8_t result = 0;
    // Officers downed and evacuated, hostages evacuated and killed, civilians
    // evacuated and killed, suspects evacuated and killed, bombs defused.
    uint8_t counters[9] = {};
    uint8_t allDown = 0;
    uint8_t hostageKilled = 0;
    uint8_t civilianKilled = 0;
    uint8_t suspectKilled = 0;
    uint16_t elapsedSeconds = 0;

    void Write(uint8_t (&out)[kMissionSummaryHeaderSize]) const;
    void Read(const uint8_t (&in)[kMissionSummaryHeaderSize]);
};

// One objective's state (0 incomplete, 1 complete, 2 failed) and counters as bytes.
struct ObjectiveSummary {
    enum : int32_t {
        kState = 0,
        kKilledAsThreat = 1,
        kKilledAsNonThreat = 2,
        kEvacuated = 3,
        kEscaped = 4,
        kSecured = 5,
        kDowned = 6,
        kRequired = 7,
    };
    uint8_t bytes[kObjectiveSummarySize] = {};
};
