// BMP files from outside: the header and palette checks, then every pixel of
// whatever they accept, each of which must lie inside the input.
#include <cstddef>
#include <cstdint>

#include "engine/2d/BmpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    BmpImage image;
    if (ParseBmp(data, size, &image)) return 0;
    const uint8_t* end = data + size;
    const uint64_t stored = static_cast<uint64_t>(image.rowBytes) * static_cast<uint64_t>(image.height);
    if (image.bits < data || static_cast<uint64_t>(end - image.bits) < stored) __builtin_trap();
    if (image.bitCount == 8 && image.palette + static_cast<size_t>(image.paletteCount) * 4 > image.bits)
        __builtin_trap();
    if (static_cast<uint64_t>(image.width) * (image.bitCount / 8) > image.rowBytes) __builtin_trap();
    uint32_t sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            sum += image.Pixel(x, y);
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
