#pragma once
// The calendar clock, the system time, the size of the current disk and the
// operating system's entropy source. Under the headless backend each can be
// fixed by a test (plat::headless below); Reset brings back the real ones.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Seconds since 1970-01-01 00:00 UTC, as the standard time function gives it.
int64_t WallClockSeconds();

// The system time as 100 ns units since 1601-01-01 00:00 UTC.
uint64_t SystemTime100ns();

// The disk of the current directory in the classic cluster terms. Counts too
// large for 32 bits are clamped to 0xFFFFFFFF.
struct DiskSpace {
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
    uint32_t freeClusters = 0;
    uint32_t totalClusters = 0;
};
// False when the figures cannot be read.
bool GetCurrentDiskSpace(DiskSpace* out);

// Fills n bytes from the operating system's entropy source; false (and the
// bytes unspecified) when the source fails.
bool GetEntropyBytes(void* out, size_t n);

// Hands an http(s) address or an absolute file path to the desktop's opener,
// as one argument and never through a shell. Callers decide what may be
// opened. Headless nothing is opened: the target is recorded. False when no
// opener took it.
bool OpenTarget(const char* target);

namespace headless {

// Each holds until cleared or until headless::Reset. Under SDL they do nothing.
void SetWallClock(int64_t seconds);
void ClearWallClock();
void SetSystemTime100ns(uint64_t value);
void ClearSystemTime();
// Null: the figures cannot be read.
void SetDiskSpace(const DiskSpace* space);
void ClearDiskSpace();
// The source answers instead of the operating system; null restores it.
void SetEntropySource(std::function<bool(void* out, size_t n)> source);
// The targets OpenTarget recorded, oldest first (cleared by headless::Reset).
const std::vector<std::string>& OpenedTargets();

} // namespace headless
} // namespace plat
