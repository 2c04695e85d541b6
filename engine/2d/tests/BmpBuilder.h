#pragma once
// BMP files made by the tests: 8-bit (with a palette) or 24-bit, either row order.
#include <cstdint>
#include <functional>
#include <string>

namespace bmptest {

struct Spec {
    uint16_t bitCount = 24;
    int32_t width = 2;
    int32_t height = 2; // negative: top-down
    uint32_t coloursUsed = 0;
    uint32_t headerSize = 40;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint16_t magic = 0x4D42;
    uint32_t paletteEntries = 0; // entries written (8-bit); 0: what coloursUsed implies
};

inline void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint32_t RowBytes(uint16_t bits, int32_t width) {
    return ((bits * static_cast<uint32_t>(width) + 31) / 32) * 4;
}

// pixel(x, y) with y the image row from the top: the colour 0x00BBGGRR (24-bit) or the index (8-bit);
// palette(i): the colour of entry i.
inline std::string Make(const Spec& spec, const std::function<uint32_t(int x, int y)>& pixel,
                        const std::function<uint32_t(int i)>& palette = nullptr) {
    const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
    const int32_t columns = spec.width > 0 ? spec.width : 0; // a nonsense width still makes a small file
    const uint32_t rowBytes = RowBytes(spec.bitCount, columns);
    std::string s;
    Put(s, spec.magic, 2);
    Put(s, 0, 4);
    Put(s, 0, 4);
    Put(s, 54, 4);
    Put(s, spec.headerSize, 4);
    Put(s, static_cast<uint32_t>(spec.width), 4);
    Put(s, static_cast<uint32_t>(spec.height), 4);
    Put(s, spec.planes, 2);
    Put(s, spec.bitCount, 2);
    Put(s, spec.compression, 4);
    Put(s, rowBytes * static_cast<uint32_t>(rows), 4);
    Put(s, 2835, 4);
    Put(s, 2835, 4);
    Put(s, spec.coloursUsed, 4);
    Put(s, 0, 4);
    if (spec.bitCount == 8) {
        uint32_t n = spec.paletteEntries ? spec.paletteEntries : (spec.coloursUsed ? spec.coloursUsed : 256);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t c = palette ? palette(static_cast<int>(i)) : 0;
            Put(s, ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16), 4); // blue, green, red, 0
        }
    }
    for (int32_t stored = 0; stored < rows; ++stored) {
        const int y = spec.height < 0 ? stored : rows - 1 - stored;
        std::string row;
        for (int x = 0; x < columns; ++x) {
            uint32_t v = pixel(x, y);
            if (spec.bitCount == 24) {
                row.push_back(static_cast<char>((v >> 16) & 0xFF));
                row.push_back(static_cast<char>((v >> 8) & 0xFF));
                row.push_back(static_cast<char>(v & 0xFF));
            } else {
                row.push_back(static_cast<char>(v & 0xFF));
            }
        }
        row.resize(rowBytes, '\0');
        s += row;
    }
    return s;
}

} // namespace bmptest
