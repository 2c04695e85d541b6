// A point file from outside, as "ptfile" reads it: at most the cap of points,
// every one finite or as the text gave it, never more than the file holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzScratch.h"
#include "game/app/ConsoleCommandTable.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    const std::string path = WriteFuzzFile("points.txt", data, size);
    std::vector<GScreenVertex> points;
    if (!ReadPointFile(path.c_str(), points)) __builtin_trap();
    if (points.size() > kMaxPointFilePoints) __builtin_trap();
    return 0;
}
