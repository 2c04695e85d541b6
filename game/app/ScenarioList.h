#pragma once
// The mission scenarios found in the scenarios folder. Until scenarios are
// read none is found: the selected map has no custom scenario and no named
// entry points.
#include <cstdint>

class ScenarioList {
public:
    using Progress = void (*)(int percent);
    void Scan(Progress) {}
    // The map whose scenarios and entry points the other answers are about.
    void SelectMap(const char* /*mapName*/) {}
    // Null when the selected map has no scenario of that index.
    const char* ScenarioName(int32_t /*index*/) const { return nullptr; }
    // The display name of an entry point of a side of the selected map; null for none.
    const char* EntryPointName(int32_t /*side*/, int32_t /*index*/) const { return nullptr; }
};
