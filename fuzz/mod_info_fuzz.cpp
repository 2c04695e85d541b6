// A mod's "modinfo.dat" from outside.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/GMemStream.h"
#include "game/app/ModManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GMemStream stream;
    // The buffer is one byte longer than the input and ends in a NUL that the stream's length
    // leaves out; even an empty input gets a real block.
    void* block = TrackedNew(size + 1);
    std::memcpy(block, data, size);
    static_cast<char*>(block)[size] = '\0';
    stream.OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);
    ModRecord mod;
    ModManager::ReadModInfoFile(mod, stream);
    return 0;
}
