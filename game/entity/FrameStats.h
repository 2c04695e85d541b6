#pragma once
// Per-frame counts of the expensive queries (traces and point-in-cell tests
// on both sides), kept over a window of about a minute for the statistics line.
#include <cstdint>

enum FrameStatCounter : int32_t {
    kStatTraceRay,
    kStatClientTraceRay,
    kStatPointInCell,
    kStatClientPointInCell,
    kFrameStatCounters,
};

struct FrameStatValues {
    uint32_t thisFrame = 0;
    uint32_t total = 0;
    uint32_t peak = 0;
};

struct FrameStats {
    uint32_t startTime = 0;
    uint32_t startFrame = 0;
    FrameStatValues counters[kFrameStatCounters];
};

// The process's one record.
FrameStats& TheFrameStats();
// Every value 0 and a new window from now and the engine's frame counter.
void RestartFrameStats();
// One more of that query in this frame.
void CountFrameStat(FrameStatCounter counter);
// That many more at once: the same values as counting them one by one.
void CountFrameStats(FrameStatCounter counter, uint32_t count);
