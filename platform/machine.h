#pragma once
// What the program learns of the machine and the user.
#include <cstdint>
#include <string>

namespace plat {

std::string ComputerName(); // empty when unknown
std::string UserName();     // empty when unknown
uint64_t PhysicalMemoryBytes();
uint32_t PageSize();
// Views of mapped files start at multiples of this (65536, as the original system's).
uint32_t AllocationGranularity();
uint32_t ProcessorCount();
// The processor's cycle counter, or a nanosecond clock where there is none.
uint64_t ReadTimeStampCounter();
// Best effort; a process without the right keeps its priority.
void RaiseThreadPriority();
void RestoreThreadPriority();

} // namespace plat
