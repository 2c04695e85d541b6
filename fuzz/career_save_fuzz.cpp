// A career save file from outside: the summary reader and the whole load,
// which must either take the file or leave a new career, never read past it.
#include <cstddef>
#include <cstdint>

#include "game/app/Career.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Career::ReadSaveSummaryBytes(data, size);
    Career career;
    if (!career.LoadBytes(data, size)) career.StartNewCareer();
    if (career.Element() < 1 || career.Element() > 6) __builtin_trap();
    for (int32_t number = 67; number <= 85; ++number)
        career.GetOfficerYears(number);
    career.GetMissionStat(21, 68, "");
    return 0;
}
