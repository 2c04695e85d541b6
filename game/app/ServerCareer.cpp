/*
 * Turns the career's mission results and summary into the byte layouts the server sends, passing
 * the mission start straight on to the career.
 */
#include "game/app/ServerCareer.h"

#include <cstring>

#include "game/app/Career.h"

void BeginServerMission(Career* career) {
    if (career) career->BeginMission();
}

void BuildServerMissionResults(Career* career, uint8_t (&block)[kMissionResultsSize]) {
    // Zeroed before the career check, so the caller's block is defined even without a career.
    std::memset(block, 0, kMissionResultsSize);
    if (!career) return;
    MissionResults results;
    career->BuildMissionResults(results);
    results.Write(block);
}

ServerMissionSummary BuildServerMissionSummary(Career* career) {
    ServerMissionSummary summary;
    if (!career) return summary;
    MissionSummaryHeader header;
    std::vector<ObjectiveSummary> objectives;
    career->BuildMissionSummary(nullptr, header, objectives);
    header.Write(summary.header);
    // The objectives are laid end to end at a fixed size, which is what lets Count divide the byte
    // length.
    for (const ObjectiveSummary& objective : objectives)
        summary.objectives.insert(summary.objectives.end(), objective.bytes, objective.bytes + kObjectiveSummarySize);
    return summary;
}
