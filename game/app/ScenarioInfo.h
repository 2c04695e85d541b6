#pragma once
// What the setup record reads of one custom scenario of the current map: the
// scenario list fills it (the application's links hand it over).
#include <cstdint>
#include <vector>

#include "game/data/Str.h"

struct ScenarioObjective {
    Str target; // a character name, or a kind of character such as "Suspect"
    Str kind;   // "Arrest", "Rescue", "RequireEvents" and the others
    int32_t count = 1;
    Str textKey; // empty for the kind's own text
};

struct ScenarioCharacter {
    Str name;
    Str displayName;
};

// One start entry: the name the clients are sent and the label shown on the host.
struct ScenarioStartEntry {
    Str name;
    Str label;
};

struct ScenarioInfo {
    Str title;
    Str description;
    std::vector<ScenarioObjective> objectives;
    std::vector<ScenarioCharacter> characters;
    std::vector<ScenarioStartEntry> officerStarts;
    std::vector<ScenarioStartEntry> opposingStarts;
};
