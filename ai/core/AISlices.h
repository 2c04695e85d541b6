#pragma once
// The manager's time slices: each pass keeps a cursor, runs at most one round
// of its entries from there and stops at its millisecond deadline, so the
// next call resumes where this one stopped. Deadlines are compared across the
// clock's wrap.
#include <cstdint>

#include "ai/nav/CubeCellMap.h"
#include "platform/clock.h"

// The deadline of a pass that starts now with that budget in milliseconds.
inline uint32_t SliceDeadline(uint32_t budgetMs) {
    return plat::GetTickCount() + budgetMs;
}

// Nothing runs when the deadline has passed by the first check; a cursor
// left beyond the count (from a larger count) starts again at 0.
template <class Entry> void RunSlice(uint16_t& cursor, uint32_t count, uint32_t deadline, Entry&& entry) {
    if (DeadlinePassed(plat::GetTickCount(), deadline)) return;
    if (count == 0) return;
    if (cursor >= count) cursor = 0;
    uint32_t done = 0;
    do {
        entry(cursor);
        ++done;
        if (++cursor >= count) cursor = 0;
    } while (done < count && !DeadlinePassed(plat::GetTickCount(), deadline));
}
