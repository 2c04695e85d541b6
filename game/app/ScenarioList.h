#pragma once
// The mission scenarios found in the scenarios folder.
class ScenarioList {
public:
    using Progress = void (*)(int percent);
    void Scan(Progress) {}
};
