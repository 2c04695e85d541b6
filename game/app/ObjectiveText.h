#pragma once
// The objective lines of the game set-up screens. Their texts come from
// "objectives.dat", a string table read on first use, then from the game's
// string table.
#include <cstdint>

class Str;
struct ScenarioInfo;
struct ScenarioObjective;

// The text of the key; found tells whether either table had it.
const char* LookupObjectiveText(const char* key, bool* found);
// Forgets the loaded "objectives.dat"; the next lookup reads it again.
void ReleaseObjectiveTexts();
// Adds the texts of another string file (a drop-in mission's), its keys replacing the loaded ones.
void MergeObjectiveTexts(const char* fileName);
// The line shown for one objective of the scenario, at most 511 characters.
void BuildObjectiveLine(const ScenarioInfo& scenario, const ScenarioObjective& objective, Str& out);
