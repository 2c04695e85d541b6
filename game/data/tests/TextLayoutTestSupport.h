#pragma once
// Hand-made font sprites whose glyph cells are solid blocks, one colour per
// code, so a test can read back which glyph landed in which column.
#include <map>
#include <string>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "game/data/tests/UIElementTestSupport.h"

namespace ui_test {

struct HandFont {
    int height = 8;
    int baseline = 6;           // row of the column-0 marker; 0 for none
    uint32_t baselineRed = 112; // line spacing 0
    // Cell widths from the blank on; the last marker closes the last cell.
    std::vector<int> widths;
    // Marker (red, green) per cell; missing ones are neutral.
    std::map<int, std::pair<uint32_t, uint32_t>> markers;
};

inline constexpr uint32_t kKey = 0xF800F8;

// Codes 32..90: the blank 2 wide, "D" 5 wide (spacing 1), the rest 3.
inline HandFont PlainFont() {
    HandFont f;
    for (int c = 32; c <= 90; ++c)
        f.widths.push_back(c == ' ' ? 2 : c == 'D' ? 5 : 3);
    return f;
}

inline std::string MakeFontFile(const HandFont& f) {
    std::vector<int> starts;
    int x = 2;
    for (int w : f.widths) {
        starts.push_back(x);
        x += w;
    }
    const int closing = x;
    return bmptest::Make({.width = closing + 1, .height = f.height}, [&](int px, int py) -> uint32_t {
        if (px == 0) return f.baseline && py == f.baseline ? f.baselineRed : kKey;
        if (py == 0) {
            if (px == closing) return 0x008080;
            for (size_t i = 0; i < starts.size(); ++i)
                if (starts[i] == px) {
                    auto it = f.markers.find(static_cast<int>(i));
                    const auto rg = it == f.markers.end() ? std::make_pair(128u, 128u) : it->second;
                    return rg.first | (rg.second << 8);
                }
            return kKey;
        }
        // Solid glyph blocks above the baseline; the blank stays clear.
        for (size_t i = starts.size(); i-- > 0;)
            if (px >= starts[i]) {
                if (i == 0 || py >= f.baseline) return kKey;
                return 0x400000u | ((static_cast<uint32_t>(i) * 8u) & 0xF8u) |
                       (((static_cast<uint32_t>(i) / 32u) * 64u + 64u) << 8);
            }
        return kKey;
    });
}

} // namespace ui_test
