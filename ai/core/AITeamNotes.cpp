// The debug notes of a scripted run: every two seconds of game time, what each
// officer team does and where its members stand against their places.
#include <cstdio>
#include <string>

#include "ai/core/AI_Entity.h"
#include "engine/DebugPrint.h"

namespace {

constexpr float kNoteEvery = 2.0f;

std::string WorldText(const GridPoint& p) {
    if (!p.IsSet()) return "unset";
    GVector w;
    GridToWorld(p, w);
    char text[48];
    std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f", w.x, w.y, w.z);
    return text;
}

} // namespace

void AI_Entity::NoteTeams() {
    if (now < nextTeamNote_) return;
    nextTeamNote_ = now + kNoteEvery;
    // Nobody reads the notes in play: the positions are not formatted for nothing.
    if (!DebugNotesListened()) return;
    for (const auto& team : teams) {
        if (!team || team->MemberCount() == 0) continue;
        const AIOfficer* leader = GetLeader(team->SideIndex());
        std::string line = "AI team " + std::to_string(team->Number()) + " action " + std::to_string(team->action) +
                           ", leader at " + (leader ? WorldText(leader->position) : "unset") + ":";
        for (int seat = 0; seat < kTeamSeats; ++seat) {
            const AIOfficer* m = team->Member(seat);
            if (!m) continue;
            line += " officer " + std::to_string(m->index) + " at " + WorldText(m->position) + " place " +
                    WorldText(team->memberPlaces[seat].place) + " state " + std::to_string(m->commandState) + ";";
        }
        DebugPrint("%s", line.c_str());
    }
}
