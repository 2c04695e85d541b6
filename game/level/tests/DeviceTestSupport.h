#pragma once
// What the camera, rat and zapper tests share: the test building with its
// rooms and people, the mission answers the devices read, and the entity
// debug print kept.
#include <string>
#include <vector>

#include "GrenadeTestSupport.h"

namespace devicetest {

class DeviceQueries : public FakeMissionQueries {
public:
    bool IsSinglePlayerMode() override { return singlePlayerMode; }
    bool IsTutorialZappersOn() override { return tutorialZappers; }
    bool IsHardwareRendering() override { return hardware; }
    bool singlePlayerMode = false;
    bool tutorialZappers = false;
    bool hardware = true;
};

class DeviceWorld : public grenadetest::GrenadeWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // Seconds of frames.
    void Run(float seconds) { Step(static_cast<int>(seconds / testworld::kFrame + 0.5f)); }
    bool Debugged(const std::string& text) const;

    DeviceQueries device;
    static std::vector<std::string>& DebugLines();
};

} // namespace devicetest
