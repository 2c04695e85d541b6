#include "engine/Memory.h"

#include <atomic>
#include <cstdlib>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "platform/process.h"

namespace {

// The header keeps the caller's block aligned for any type (a size-only
// header of 4 or 8 bytes would misalign 16-byte types on this machine).
constexpr size_t kHeaderSize = 16;
static_assert(kHeaderSize >= sizeof(size_t) && kHeaderSize % alignof(std::max_align_t) == 0);

// Only a statistic, but the online library's threads allocate too.
std::atomic<size_t> sAllocatedBytes{0};

[[noreturn]] void ReportOutOfMemory() {
    if (GEngine* game = gEngineGlobals->game) game->OutOfMemory();
    // The game's slot normally ends the process; should it return, or there be no
    // game yet, end it here, saying why.
    plat::WriteFatalText("out of memory");
    plat::ExitProcess(1);
}

} // namespace

void* TrackedNew(size_t size) {
    // A zero-size block still gets a byte of its own, so the pointer lies inside its allocation
    // (past the header alone the leak checker would not see it as held).
    const size_t body = size == 0 ? 1 : size;
    void* raw = body <= SIZE_MAX - kHeaderSize ? std::malloc(body + kHeaderSize) : nullptr;
    if (!raw) ReportOutOfMemory();
    *static_cast<size_t*>(raw) = size;
    sAllocatedBytes.fetch_add(size, std::memory_order_relaxed);
    return static_cast<char*>(raw) + kHeaderSize;
}

void TrackedDelete(void* block) {
    if (!block) return;
    char* raw = static_cast<char*>(block) - kHeaderSize;
    sAllocatedBytes.fetch_sub(*reinterpret_cast<size_t*>(raw), std::memory_order_relaxed);
    std::free(raw);
}

size_t GetAllocatedBytes() {
    return sAllocatedBytes.load(std::memory_order_relaxed);
}
