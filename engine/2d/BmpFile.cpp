/*
 * Reads uncompressed 8-bit and 24-bit BMP data in place and writes a surface out as a 24-bit BMP.
 * ParseBmp checks the headers and lengths once and fills a BmpImage whose pointers lead into the
 * caller's buffer, so that buffer must outlive the image. BmpImage::Pixel then computes addresses
 * from those checked fields. WriteBmp24 goes the other way: headers first, then one converted row
 * at a time while the surface is locked.
 */
#include "engine/2d/BmpFile.h"

#include <vector>

#include "engine/2d/GSurface.h"
#include "engine/GStream.h"
#include "engine/display/PixelMasks.h"

namespace {

// Put together byte by byte, so neither alignment nor the host's byte order matters: 42 4D gives
// 0x4D42.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

} // namespace

uint32_t BmpRowBytes(uint32_t bitCount, uint32_t width) {
    // The product is taken in 64 bits so a large width cannot wrap. Five pixels of 8 bits: (40 +
    // 31) / 8 = 8, already a multiple of 4, so 8 bytes are stored for 5 used.
    return static_cast<uint32_t>(((static_cast<uint64_t>(bitCount) * width + 31) / 8) & ~uint64_t{3});
}

uint32_t BmpImage::Pixel(int x, int y) const {
    // In a bottom-up image of height 10, row 0 is stored as row 9. Neither x nor y is checked
    // here; the caller keeps them inside the image.
    const int stored = topDown ? y : height - 1 - y;
    const uint8_t* row = bits + static_cast<size_t>(stored) * rowBytes;
    const uint8_t* bgr;
    if (bitCount == 24) {
        bgr = row + static_cast<size_t>(x) * 3;
    } else {
        const uint8_t index = row[x];
        // A file may declare fewer than 256 colours while a pixel byte still holds up to 255, so
        // the index is checked before it becomes an address.
        if (index >= paletteCount) return 0;
        bgr = palette + static_cast<size_t>(index) * 4;
    }
    return static_cast<uint32_t>(bgr[2]) | (static_cast<uint32_t>(bgr[1]) << 8) | (static_cast<uint32_t>(bgr[0]) << 16);
}

const char* ParseBmp(const uint8_t* data, size_t size, BmpImage* out) {
    if (!data || size < 14) return "the file header is short";
    if (U16(data) != 0x4D42) return "not a BMP file";
    if (size < kBmpHeaderBytes) return "the information header is short";
    const uint8_t* info = data + 14;
    if (U32(info) != 40) return "an information header of another size";
    const int32_t width = static_cast<int32_t>(U32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
    const uint16_t planes = U16(info + 12), bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16), coloursUsed = U32(info + 32);
    if (planes != 1) return "a plane count other than 1";
    if (compression != 0) return "a compressed image";
    if (bitCount != 8 && bitCount != 24) return "a bit depth other than 8 or 24";
    // INT32_MIN is refused because its negation on the next line would overflow.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return "an empty image";
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (width > kBmpMaxSide || height > kBmpMaxSide) return "an image too large";

    // Filled locally and copied to out only at the end, so a refused file leaves the caller's
    // image unchanged.
    BmpImage image;
    image.width = width;
    image.height = height;
    image.topDown = rawHeight < 0;
    image.bitCount = bitCount;
    image.rowBytes = BmpRowBytes(bitCount, static_cast<uint32_t>(width));
    size_t at = kBmpHeaderBytes;
    if (bitCount == 8) {
        // A count of 0 in the header stands for the full 256 entries.
        image.paletteCount = coloursUsed ? coloursUsed : 256;
        if (image.paletteCount > 256) return "a palette of more than 256 colours";
        const size_t paletteBytes = static_cast<size_t>(image.paletteCount) * 4;
        // The subtraction cannot wrap: size is at least 54 by now, and at moves on only after the
        // palette is known to fit.
        if (size - at < paletteBytes) return "the palette is cut short";
        image.palette = data + at;
        at += paletteBytes;
    }
    const uint64_t pixelBytes = static_cast<uint64_t>(image.rowBytes) * static_cast<uint64_t>(height);
    if (size - at < pixelBytes) return "the pixel data is cut short";
    image.bits = data + at;
    *out = image;
    return nullptr;
}

int WriteBmp24(GSurface& surface, GStream& stream) {
    const uint32_t width = surface.width, height = surface.height;
    const uint32_t rowBytes = ((width * 24 + 31) / 32) * 4;
    const uint32_t imageBytes = rowBytes * height;
    uint8_t header[kBmpHeaderBytes] = {};
    Put16(header, 0x4D42);
    Put32(header + 2, static_cast<uint32_t>(kBmpHeaderBytes) + imageBytes);
    Put32(header + 10, static_cast<uint32_t>(kBmpHeaderBytes));
    Put32(header + 14, 40);
    Put32(header + 18, width);
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last row.
    Put32(header + 22, height);
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, imageBytes);
    if (stream.Write(header, 14) != 14 || stream.Write(header + 14, 40) != 40) return 0;

    const uint16_t* pixels = surface.Lock();
    // A failed lock is an error only when there are rows to read.
    int result = pixels || height == 0 ? 1 : 0;
    // Starts zeroed, and the loop overwrites just the first width * 3 bytes, so the padding stays
    // zero in every row.
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t y = height; result && y-- > 0;) {
        const uint16_t* line = pixels + static_cast<size_t>(y) * (surface.pitch / 2);
        for (uint32_t x = 0; x < width; ++x) {
            // The colour holds red in its low byte, while the file wants blue first, hence the
            // reversed shifts.
            const uint32_t c = DisplayPixelToColor(line[x]);
            row[x * 3] = static_cast<uint8_t>(c >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(c);
        }
        if (stream.Write(row.data(), rowBytes) != rowBytes) result = 0;
    }
    surface.Unlock();
    return result;
}
