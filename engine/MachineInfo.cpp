#include "engine/MachineInfo.h"

#include <algorithm>
#include <string>

#include "engine/EngineUtils.h"
#include "platform/machine.h"

namespace {

void CopyName(char (&destination)[32], const std::string& name, const char* fallback) {
    SafeStrCopy(destination, name.empty() ? fallback : name.c_str(), sizeof destination);
}

} // namespace

MachineInfo::MachineInfo() {
    CopyName(computerName, plat::ComputerName(), "(unknown machine)");
    CopyName(userName, plat::UserName(), "(unknown user)");
    systemInfo.pageSize = plat::PageSize();
    systemInfo.allocationGranularity = plat::AllocationGranularity();
    systemInfo.processorCount = plat::ProcessorCount();
    systemKind = 0;
    // A plain cut to 32 bits would turn 8 GB into almost nothing; the field saturates instead.
    physicalMemory = static_cast<uint32_t>(std::min<uint64_t>(plat::PhysicalMemoryBytes(), UINT32_MAX));
}
