#include "engine/CpuSpeed.h"

#include "platform/clock.h"
#include "platform/machine.h"

int64_t MeasureCpuSpeed() {
    constexpr uint32_t kSpanMs = 500;
    plat::RaiseThreadPriority();
    uint64_t first = plat::ReadTimeStampCounter();
    uint32_t start = plat::timeGetTime();
    // Sleeping rather than spinning: the counter runs on either way, and a
    // frozen test clock moves only through Sleep, so a pure spin would never end.
    while (plat::timeGetTime() - start < kSpanMs)
        plat::Sleep(1);
    uint64_t second = plat::ReadTimeStampCounter();
    plat::RestoreThreadPriority();
    return static_cast<int64_t>(static_cast<double>(second - first) * 2.0 / 1048576.0);
}
