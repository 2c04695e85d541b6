#pragma once
// What the setup record reads of one custom scenario of the current map: the
// scenario list fills it (the application's links hand it over). The scenario
// list's own records add what the placement and the spawn texts need.
#include <cstdint>
#include <vector>

#include "engine/math/GVector.h"
#include "game/data/Str.h"

struct ScenarioObjective {
    Str target; // a character name, or a kind of character such as "Suspect"
    Str kind;   // "Arrest", "Rescue", "RequireEvents" and the others
    int32_t count = 1;
    Str textKey; // empty for the kind's own text
};

struct ScenarioCharacter {
    Str name; // the target name: the spawned entity's name, which objectives refer to
    Str displayName;
    Str skin;
    int32_t weapon = 0;
    int32_t ammoPercent = 0;
    int32_t weapon2 = 0;
    int32_t ammoPercent2 = 0;
    int32_t health = 0;
    uint8_t immuneToGas = 0;
    uint32_t spawnFlags = 0;
    std::vector<Str> rooms;
    uint8_t friendly = 1;
    int32_t type = 2; // 2 civilian, 3 suspect, 4 hostage
    GVector origin{0, 0, 0};
    float angle = 0;
};

// One start entry: the name the clients are sent and the label shown on the host.
struct ScenarioStartEntry {
    Str name;
    Str label;
    std::vector<Str> rooms;
};

struct ScenarioInfo {
    Str title;
    Str description;
    std::vector<ScenarioObjective> objectives;
    std::vector<ScenarioCharacter> characters;
    std::vector<ScenarioStartEntry> officerStarts;
    std::vector<ScenarioStartEntry> opposingStarts;
};
