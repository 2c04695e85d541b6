// The data-line reader over a memory stream, as every text data file is read.
// The first byte picks the destination size and whether comments are stripped.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/DataLine.h"
#include "engine/GMemStream.h"
#include "engine/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t destinationSize = data[0] & 0x7F;
    const bool stripComments = (data[0] & 0x80) == 0;
    ++data, --size;

    auto* block = static_cast<uint8_t*>(TrackedNew(size));
    if (size) std::memcpy(block, data, size);
    GMemStream stream;
    stream.OpenOnBuffer(block, static_cast<uint32_t>(size), true, GStream::kRead);

    // Exactly sized, so that the sanitizer sees a write past the stated size.
    std::vector<char> destination(destinationSize ? destinationSize : 1);
    int lines = 0;
    size_t delivered = 0;
    while (ReadDataLineEx(stream, destination.data(), destinationSize, &lines, stripComments)) {
        if (destinationSize && std::strlen(destination.data()) >= destinationSize) __builtin_trap();
        // Each delivered line consumes at least one byte.
        if (++delivered > size) __builtin_trap();
    }
    return 0;
}
