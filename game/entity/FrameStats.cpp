/*
 * Counts queries in one process-wide record made on first use. Each counter keeps its count for
 * the current frame, a running total and the highest frame count seen since the window began.
 */
#include "game/entity/FrameStats.h"

#include "engine/EngineGlobals.h"
#include "platform/clock.h"

namespace {
FrameStats& Record() {
    // Built by the first caller, so gEngineGlobals must be set by then.
    static FrameStats stats = [] {
        FrameStats s;
        s.startTime = plat::timeGetTime();
        s.startFrame = gEngineGlobals->frameNumber;
        return s;
    }();
    return stats;
}
} // namespace

FrameStats& TheFrameStats() {
    return Record();
}

void RestartFrameStats() {
    FrameStats& s = Record();
    s = FrameStats{};
    s.startTime = plat::timeGetTime();
    s.startFrame = gEngineGlobals->frameNumber;
}

void CountFrameStat(FrameStatCounter counter) {
    if (counter < 0 || counter >= kFrameStatCounters) return;
    FrameStatValues& v = Record().counters[counter];
    ++v.thisFrame;
    ++v.total;
    if (v.thisFrame > v.peak) v.peak = v.thisFrame;
}

void CountFrameStats(FrameStatCounter counter, uint32_t count) {
    if (counter < 0 || counter >= kFrameStatCounters || count == 0) return;
    FrameStatValues& v = Record().counters[counter];
    v.thisFrame += count;
    v.total += count;
    // With 4 counted and a peak of 5, adding 3 gives 7 and lifts the peak to 7.
    if (v.thisFrame > v.peak) v.peak = v.thisFrame;
}
