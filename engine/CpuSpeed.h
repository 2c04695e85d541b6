#pragma once
// Estimate of the processor clock over half a second at raised priority.
#include <cstdint>

// The clock rate in units of 2^20 Hz.
int64_t MeasureCpuSpeed();
