#pragma once
// What the server game asks of the career for a mission: the record it
// starts, the results block that message 21 carries and the mission summary
// of messages 18, 21 and 24, in their wire forms. Without a career the
// records are empty: the results and the summary header are zeros and there
// are no objective summaries.
#include <cstdint>
#include <vector>

#include "game/app/MissionRecord.h"

class Career;

struct ServerMissionSummary {
    uint8_t header[kMissionSummaryHeaderSize] = {};
    // count x 8 bytes.
    std::vector<uint8_t> objectives;
    uint32_t Count() const { return static_cast<uint32_t>(objectives.size() / kObjectiveSummarySize); }
};

// The career's mission record begins.
void BeginServerMission(Career* career);
// Builds the end-of-mission results, which the career keeps as its current
// results, and writes the 504-byte block of message 21.
void BuildServerMissionResults(Career* career, uint8_t (&block)[kMissionResultsSize]);
ServerMissionSummary BuildServerMissionSummary(Career* career);
