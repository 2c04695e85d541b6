// "mpofc.dat" from outside: the records of the file, each profile read, and
// written back; a written record reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/app/OfficerProfile.h"
#include "game/app/OfficerProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& record : SplitOfficerRecords(text)) {
        OfficerProfile profile;
        profile.Parse(record);
        const std::string written = profile.Format();
        OfficerProfile back;
        back.Parse(written);
        if (back.Format() != written) std::abort();
    }
    return 0;
}
