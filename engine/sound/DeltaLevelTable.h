#pragma once
// The ladder of evenly spaced delta levels the compressed sound format steps
// over, and the reverse index from a value to its nearest level.
#include <cstdint>

#include "engine/Memory.h"

class DeltaLevelTable : public TrackedObject {
public:
    // The table the engine builds when sound starts.
    static constexpr int32_t kEngineLimit = 65535;
    static constexpr int32_t kEngineStepCount = 4095;

    // Levels from -limit to limit in stepCount steps. A step count below 2
    // would divide by zero and is raised to 2; a negative limit becomes 0.
    explicit DeltaLevelTable(int32_t limit = kEngineLimit, int32_t stepCount = kEngineStepCount);
    ~DeltaLevelTable();
    DeltaLevelTable(const DeltaLevelTable&) = delete;
    DeltaLevelTable& operator=(const DeltaLevelTable&) = delete;

    int32_t Limit() const { return limit_; }
    int32_t ValueCount() const { return valueCount_; }
    int32_t StepCount() const { return stepCount_; }
    // stepCount + 1 levels, indices 0 to stepCount.
    int32_t LevelCount() const { return stepCount_ + 1; }
    const int32_t* Levels() const { return levels_; }

    // An index outside the ladder reads its nearest end.
    int32_t Level(int32_t index) const;
    // Index of the level nearest to value; a value outside -limit..limit reads as its nearest end.
    int32_t Nearest(int32_t value) const;

    // Frees both arrays; the table is empty afterwards.
    void Release();

private:
    int32_t limit_ = 0;
    int32_t valueCount_ = 0;
    int32_t stepCount_ = 0;
    int32_t* levels_ = nullptr;
    int32_t* nearest_ = nullptr;
};
