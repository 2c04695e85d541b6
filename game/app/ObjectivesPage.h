#pragma once
// The objectives and status page of the briefing and the debrief, in the
// text layout's mark-up: the objectives with their states, the unforeseen
// events no objective asked for, and the elapsed time. Every word comes from
// the objective texts by key.
#include <cstdint>

#include "game/app/MissionRecord.h"
#include "game/data/Str.h"

class MODataTable;
struct MissionObjective;

struct ObjectivesPageInput {
    MissionSummaryHeader stats;                 // the counts no objective names, the red flags, the time
    const ObjectiveSummary* statuses = nullptr; // one per objective of the table, in its order
    int32_t count = 0;
    const MODataTable* objectives = nullptr;
    bool final = false;         // the debrief's page
    bool bombDetonated = false; // only the bomb line among the unforeseen events
    int32_t finalSeconds = -1;  // the career record's time on the final page; -1: the stats' time
};

void BuildObjectivesText(const ObjectivesPageInput& input, Str& out);
// Title and status of one objective; nothing for a kind outside 1 to 8 or a missing part.
void FormatObjectiveLine(const ObjectiveSummary* status, const MissionObjective* objective, Str* title, Str* statusText,
                         bool final);
