#pragma once
// The Windows BMP files the engine reads (8-bit palettised or 24-bit,
// uncompressed) and writes (24-bit). The reader trusts nothing: every header
// field, the palette and every pixel row are checked against the bytes there are.
#include <cstddef>
#include <cstdint>

class GStream;
class GSurface;

inline constexpr size_t kBmpHeaderBytes = 54; // file header 14, information header 40
inline constexpr int32_t kBmpMaxSide = 16384;

struct BmpImage {
    int32_t width = 0, height = 0; // height > 0; topDown tells the row order stored
    bool topDown = false;
    uint16_t bitCount = 0; // 8 or 24
    uint32_t rowBytes = 0; // a stored row, padded to 4 bytes
    const uint8_t* palette = nullptr; // 4 bytes per entry: blue, green, red, unused
    uint32_t paletteCount = 0;
    const uint8_t* bits = nullptr; // the first stored row

    // The colour 0x00BBGGRR of pixel x of image row y (0 the top row). A palette
    // index past the palette reads black.
    uint32_t Pixel(int x, int y) const;
};

// The row length of a BMP: ((bits x width + 31) / 8) rounded down to a multiple of 4.
uint32_t BmpRowBytes(uint32_t bitCount, uint32_t width);

// data: the file from its first byte. Null on success; otherwise what is wrong.
// The pixel data is taken directly after the headers (and the palette), as the
// engine always has: the file header's offset to the bits is not consulted.
// A negative height is a top-down image.
const char* ParseBmp(const uint8_t* data, size_t size, BmpImage* out);

// The surface as a 24-bit bottom-up BMP, each channel unpacked with the
// display's masks; 1, or 0 when a write falls short. The surface is locked
// while it runs (and unlocked on every path).
int WriteBmp24(GSurface& surface, GStream& stream);
