// The last frame as an 8-bit RGB PNG, made with zlib.
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/files.h"
#include "platform/headless/HeadlessService.h"

namespace plat::headless {
namespace {

// Most significant byte first, the order PNG uses for its integers: 640 (0x280) goes out as 00 00
// 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Appends one PNG chunk. The length counts the data alone, while the CRC covers the four type
// letters and the data.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool SaveLastFramePng(const std::string& nativePath) {
    HeadlessService* h = Current();
    if (!h) return false;
    Frame frame = h->Last(); // a copy: another thread may present meanwhile
    if (frame.width <= 0 || frame.height <= 0) return false;
    const size_t w = static_cast<size_t>(frame.width), hgt = static_cast<size_t>(frame.height);
    std::vector<uint8_t> raw;
    // Each row takes one filter byte and three bytes a pixel, so 640 pixels make 1921 bytes.
    raw.reserve(hgt * (1 + 3 * w));
    for (size_t y = 0; y < hgt; ++y) {
        raw.push_back(0); // filter: none
        for (size_t x = 0; x < w; ++x) {
            uint16_t p = frame.pixels[y * w + x];
            uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            // Repeating the top bits in the low ones stretches 5 bits over the full range: 31
            // gives 248 | 7 = 255, and 0 stays 0.
            raw.push_back(static_cast<uint8_t>((r << 3) | (r >> 2)));
            raw.push_back(static_cast<uint8_t>((g << 2) | (g >> 4)));
            raw.push_back(static_cast<uint8_t>((b << 3) | (b >> 2)));
        }
    }
    // Goes into compress as the buffer's capacity and comes back as the length used, hence the
    // resize after it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(w));
    Put32(ihdr, static_cast<uint32_t>(hgt));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter set, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});

    // Opened only once the image is complete, so an earlier failure leaves an existing file
    // untouched.
    FILE* f = std::fopen(nativePath.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that it runs even after a short write; it also reports buffered data
    // that could not be flushed.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

} // namespace plat::headless
