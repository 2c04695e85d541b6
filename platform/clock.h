#pragma once
// The one clock every part of the program reads.
#include <cstdint>

namespace plat {

// Milliseconds, 32 bits, wrapping. Real monotonic time under SDL; under the
// headless backend a virtual clock that tests set (headless.h).
uint32_t timeGetTime();
inline uint32_t GetTickCount() { return timeGetTime(); }
// Under a frozen headless clock this advances the clock and returns at once.
void Sleep(uint32_t ms);

} // namespace plat
