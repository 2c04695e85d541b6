/*
 * Wraps the grenade world's set-up and tear-down with the device tests' mission answers and a
 * debug sink, both put back before the base world ends.
 */
#include "DeviceTestSupport.h"

#include "game/entity/GameError.h"

namespace devicetest {

std::vector<std::string>& DeviceWorld::DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

void DeviceWorld::SetUp() {
    grenadetest::GrenadeWorld::SetUp();
    SetMissionQueries(&device);
    DebugLines().clear();
    // The lambda captures nothing, so the lines it keeps are static.
    SetEntityDebugSink([](const char* line) { DebugLines().emplace_back(line); });
}

void DeviceWorld::TearDown() {
    SetEntityDebugSink(nullptr);
    SetMissionQueries(&queries);
    grenadetest::GrenadeWorld::TearDown();
}

bool DeviceWorld::Debugged(const std::string& text) const {
    for (const std::string& line : DebugLines())
        if (line == text) return true;
    return false;
}

} // namespace devicetest
