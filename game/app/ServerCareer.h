#pragma once
// What the server game asks of the career for a mission: the record it starts,
// the results block that message 21 carries and the mission summary of
// messages 18, 21 and 24. Until the career keeps mission records the records
// are empty: the results and the summary header are zeros and there are no
// objective summaries.
#include <cstdint>
#include <vector>

inline constexpr uint32_t kMissionResultsSize = 504;
inline constexpr uint32_t kMissionSummaryHeaderSize = 16;
inline constexpr uint32_t kObjectiveSummarySize = 8;

struct ServerMissionSummary {
    uint8_t header[kMissionSummaryHeaderSize] = {};
    // count x 8 bytes.
    std::vector<uint8_t> objectives;
    uint32_t Count() const { return static_cast<uint32_t>(objectives.size() / kObjectiveSummarySize); }
};

// The career's mission record begins.
void BeginServerMission();
// Builds the end-of-mission results, stores them as the career's current
// results and writes the 504-byte block of message 21.
void BuildServerMissionResults(uint8_t* block);
ServerMissionSummary BuildServerMissionSummary();
