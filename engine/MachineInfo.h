#pragma once
// What the engine learns once of the machine and the user it runs for.
#include <cstdint>

#include "engine/Memory.h"

class MachineInfo : public TrackedObject {
public:
    // The few fields of the system information record the program uses.
    struct SystemInfo {
        uint32_t pageSize = 0;
        uint32_t allocationGranularity = 0; // views of mapped files start at multiples of it
        uint32_t processorCount = 0;
    };

    // Fills every field from the platform; names fall back to "(unknown machine)" and "(unknown user)".
    MachineInfo();

    char computerName[32] = {};
    char userName[32] = {};
    SystemInfo systemInfo;
    // 0 any other system (always here), 1 and 2 the 95 family, 3 and 4 NT.
    uint32_t systemKind = 0;
    // Total physical memory in bytes, held at 0xFFFFFFFF on larger machines.
    uint32_t physicalMemory = 0;
};
