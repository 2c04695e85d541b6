#include "engine/sound/DeltaLevelTable.h"

#include <algorithm>

DeltaLevelTable::DeltaLevelTable(int32_t limit, int32_t stepCount) {
    limit_ = std::max(limit, 0);
    stepCount_ = std::max(stepCount, 2);
    valueCount_ = 2 * limit_ + 1;
    levels_ = static_cast<int32_t*>(TrackedNew(sizeof(int32_t) * (stepCount_ + 1)));
    nearest_ = static_cast<int32_t*>(TrackedNew(sizeof(int32_t) * valueCount_));

    const int32_t h = stepCount_ / 2;
    for (int32_t i = 0; i <= h; ++i) {
        // Double keeps n * i / h exact enough that truncation lands on the true floor.
        const auto t = static_cast<int32_t>(static_cast<double>(limit_) * i / h);
        levels_[h + i] = t;
        levels_[h - i] = -t;
    }
    levels_[0] = -limit_;
    levels_[stepCount_] = limit_;

    // Levels ascend, so one sweep upwards finds every nearest level; a midpoint goes to the lower one.
    int32_t k = 0;
    for (int32_t v = -limit_; v <= limit_; ++v) {
        while (k < stepCount_ && v > (levels_[k] + levels_[k + 1]) / 2)
            ++k;
        nearest_[v + limit_] = k;
    }
}

DeltaLevelTable::~DeltaLevelTable() {
    Release();
}

void DeltaLevelTable::Release() {
    TrackedDelete(levels_);
    TrackedDelete(nearest_);
    levels_ = nullptr;
    nearest_ = nullptr;
    limit_ = valueCount_ = stepCount_ = 0;
}

int32_t DeltaLevelTable::Level(int32_t index) const {
    if (!levels_) return 0;
    return levels_[std::clamp(index, 0, stepCount_)];
}

int32_t DeltaLevelTable::Nearest(int32_t value) const {
    if (!nearest_) return 0;
    return nearest_[std::clamp(value, -limit_, limit_) + limit_];
}
