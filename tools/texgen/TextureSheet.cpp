/*
 * Turns the text of a texture sheet into picture files held in memory, in three steps that share
 * no changing state. ParseSheet checks each line and appends a TextureSpec, Texels draws one spec
 * as rows of red, green, blue from the top, and EncodeBmp turns such rows into BMP bytes. Texels
 * does not check the spec again: its divisions by n / 4 and n / 8 rely on the sizes of at least 8
 * that ParseSheet lets through. The noise depends on the position alone, so a spec gives the same
 * bytes each time.
 */
#include "tools/texgen/TextureSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace texgen {
namespace {

struct PatternName {
    const char* word;
    Pattern pattern;
};
constexpr PatternName kPatterns[] = {{"plain", Pattern::Plain},     {"checker", Pattern::Checker},
                                     {"speckle", Pattern::Speckle}, {"panels", Pattern::Panels},
                                     {"planks", Pattern::Planks},   {"pointer", Pattern::Pointer},
                                     {"glow", Pattern::Glow},       {"disc", Pattern::Disc}};

// Nine characters at most keep the number below 10^9, so strtol cannot overflow even a 32-bit
// long. "64x" fails because strtol stops at the x, and value may be overwritten even when the
// answer is false.
bool ParseWhole(const std::string& word, long low, long high, long& value) {
    if (word.empty() || word.size() > 9) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

// A fixed hash of the texel position: the same noise on every run and machine.
uint32_t Noise(int x, int y) {
    // Unsigned on purpose: the products wrap, where signed ones would overflow with undefined
    // results. Position (0, 0) hashes to 0.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

} // namespace

// Stops at the first fault and leaves the specs of the earlier lines in out. Specs already in out
// on entry count in the search for duplicate names.
bool ParseSheet(const std::string& text, const std::string& fileName, std::vector<TextureSpec>& out,
                std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the file.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> w;
        // Splitting on white space also drops the carriage return of a Windows line end.
        for (std::string word; in >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const std::string where = fileName + "(" + std::to_string(number) + "): ";
        if (w.size() != 9) {
            error = where + "expected: name pattern size red green blue red green blue";
            return false;
        }
        // The name becomes a file name in the output folder: no folders of its own.
        if (w[0].find_first_of("/\\:") != std::string::npos || w[0][0] == '.') {
            error = where + "texture name " + w[0] + " must be a plain file name";
            return false;
        }
        TextureSpec spec;
        spec.name = w[0];
        bool known = false;
        for (const PatternName& p : kPatterns)
            if (w[1] == p.word) spec.pattern = p.pattern, known = true;
        if (!known) {
            error = where + "unknown pattern " + w[1];
            return false;
        }
        // A plain texture may be oblong: "128x32".
        const size_t by = w[2].find('x');
        // Without an x, by is npos and substr takes the whole word. "128x32" gives "128" here and
        // "32" from by + 1; "x32" gives an empty word, which ParseWhole refuses.
        const std::string across = w[2].substr(0, by);
        long size = 0, height = 0;
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
        // Zero would pass as well, so the range check has to come first.
        const auto power = [](long v) { return (v & (v - 1)) == 0; };
        if (!ParseWhole(across, 8, 256, size) || !power(size) ||
            (by != std::string::npos && (!ParseWhole(w[2].substr(by + 1), 8, 256, height) || !power(height)))) {
            error = where + "size must be a power of two from 8 to 256";
            return false;
        }
        if (by != std::string::npos && spec.pattern != Pattern::Plain) {
            error = where + "only a plain texture may be oblong";
            return false;
        }
        spec.size = static_cast<int>(size);
        // Stays 0 when the word had no x, which Height reads as square.
        spec.height = static_cast<int>(height);
        for (int c = 0; c < 6; ++c) {
            long v = 0;
            if (!ParseWhole(w[3 + c], 0, 255, v)) {
                error = where + "colour values run from 0 to 255";
                return false;
            }
            (c < 3 ? spec.base[c] : spec.second[c - 3]) = static_cast<uint8_t>(v);
        }
        // The name becomes the file name, so a second texture of the same name would overwrite the
        // first.
        for (const TextureSpec& other : out)
            if (other.name == spec.name) {
                error = where + "texture " + spec.name + " named twice";
                return false;
            }
        out.push_back(spec);
    }
    return true;
}

// The arrow's outline on a 32-unit square, tip at the origin.
bool InArrow(int x, int y, int n) {
    static constexpr int kCorners[][2] = {{0, 0}, {0, 22}, {6, 17}, {10, 26}, {13, 25}, {9, 16}, {16, 16}};
    constexpr int kCount = 7;
    // The pixel's centre, in 32nds of the square, doubled to stay whole.
    const int px = (2 * x + 1) * 32, py = (2 * y + 1) * 32;
    bool inside = false;
    // Even-odd rule: each edge that crosses the pixel's row to its right flips inside. j trails i
    // by one, so the first round takes the edge from the last corner back to the first and closes
    // the outline.
    for (int i = 0, j = kCount - 1; i < kCount; j = i++) {
        const int xi = kCorners[i][0] * 2 * n, yi = kCorners[i][1] * 2 * n;
        const int xj = kCorners[j][0] * 2 * n, yj = kCorners[j][1] * 2 * n;
        // The crossing point is compared by multiplying out instead of dividing, which stays
        // exact. For an edge with yj below yi the inequality turns round, hence the comparison
        // with yj > yi on the next line.
        const bool left = static_cast<long long>(px - xi) * (yj - yi) < static_cast<long long>(xj - xi) * (py - yi);
        if ((yi > py) != (yj > py) && left == (yj > yi)) inside = !inside;
    }
    return inside;
}

std::vector<uint8_t> PointerTexels(const TextureSpec& spec) {
    const int n = spec.size;
    std::vector<uint8_t> rgb(static_cast<size_t>(n) * n * 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            static constexpr uint8_t kKey[3] = {248, 0, 248};
            const uint8_t* colour = kKey;
            if (InArrow(x, y, n)) {
                // The outline is cut from the arrow itself: an inside pixel with an outside
                // neighbour takes the second colour. The tests for x and y at 0 outline the sides
                // that lie along the picture's border.
                const bool edge = x == 0 || y == 0 || !InArrow(x - 1, y, n) || !InArrow(x + 1, y, n) ||
                                  !InArrow(x, y - 1, n) || !InArrow(x, y + 1, n);
                colour = edge ? spec.second : spec.base;
            }
            std::copy(colour, colour + 3, &rgb[(static_cast<size_t>(y) * n + x) * 3]);
        }
    return rgb;
}

// Pointer and Plain are drawn apart, and Plain alone uses Height. The other patterns are square
// and only choose the weight t, which the blend at the end of the loop turns into a colour.
std::vector<uint8_t> Texels(const TextureSpec& spec) {
    if (spec.pattern == Pattern::Pointer) return PointerTexels(spec);
    if (spec.pattern == Pattern::Plain) {
        std::vector<uint8_t> rgb(static_cast<size_t>(spec.size) * Height(spec) * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = spec.base[i % 3];
        return rgb;
    }
    const int n = spec.size;
    std::vector<uint8_t> rgb(static_cast<size_t>(n) * n * 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // t: how far towards the second colour, 0..256.
            int t = 0;
            switch (spec.pattern) {
            case Pattern::Plain:
                break;
            case Pattern::Checker:
                // x * 4 / n is the cell's column, 0 to 3. With n = 64, texel (20, 0) lies in
                // column 1, row 0; the sum is odd, so it takes the second colour.
                t = ((x * 4 / n + y * 4 / n) % 2) ? 256 : 0;
                break;
            case Pattern::Speckle:
                t = static_cast<int>(Noise(x, y) % 97);
                break;
            case Pattern::Panels: {
                // Four panels each way with a seam, and a faint grain inside.
                const int px = x % (n / 4), py = y % (n / 4);
                // Only the left and top edge of a panel carry the seam, so repeated copies meet in
                // a single line.
                t = (px == 0 || py == 0) ? 256 : static_cast<int>(Noise(x, y) % 24);
                break;
            }
            case Pattern::Pointer:
                break;
            case Pattern::Glow:
            case Pattern::Disc: {
                // Distance of the texel's centre from the middle, in 256ths of the half size.
                const int dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
                // dx and dy are doubled distances, so dividing by n measures against the half
                // size. With n = 64 the texel (63, 32) gives 252, while the corner (63, 63) gives
                // 356, beyond the rim.
                const int r = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) * 256.0 / n);
                // Glow squares the distance, so halfway out (r = 128) t is only 64; the clamp
                // keeps t within 256 in the corners. Disc ends at 192, three quarters of the half
                // size.
                if (spec.pattern == Pattern::Glow)
                    t = std::min(r, 256) * std::min(r, 256) / 256;
                else
                    t = r < 192 ? static_cast<int>(Noise(x, y) % 48) : 256;
                break;
            }
            case Pattern::Planks: {
                // Vertical boards with a dark gap and a grain that wavers along them.
                const int board = n / 8;
                const int px = x % board;
                // The noise holds for four rows of one board and the second term adds a fine ramp.
                // The sum is at most 39 + 15, so t stays at 108 or less.
                const int grain = static_cast<int>((Noise(x / board, y / 4) % 40)) + (px * 7 + y / 3) % 16;
                t = px == 0 ? 256 : grain * 2;
                break;
            }
            }
            uint8_t* p = &rgb[(static_cast<size_t>(y) * n + x) * 3];
            // t must stay within 0 to 256, or the weights would leave the range between the
            // colours. For 200 and 10 with t = 96 the result is 128.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((spec.base[c] * (256 - t) + spec.second[c] * t) / 256);
        }
    return rgb;
}

// rgb must hold width * height * 3 bytes.
std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgb, int width, int height) {
    const uint32_t row = static_cast<uint32_t>(width) * 3;
    // BMP rows fill whole groups of four bytes: a width of 10 has 30 bytes and is padded to 32.
    // Texture widths are multiples of 8 and need no padding, but sprites may have other widths.
    const uint32_t padded = (row + 3) & ~3u;
    const uint32_t pixels = padded * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.reserve(54 + pixels);
    // Low byte first, as BMP wants, whatever the machine's own byte order.
    const auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out.push_back('B'), out.push_back('M');
    // The pixels start at 54: 14 bytes of file header and 40 of picture header.
    u32(54 + pixels), u32(0), u32(54);
    // A positive height tells readers that the bottom row comes first, so the loop below must run
    // upwards.
    u32(40), u32(static_cast<uint32_t>(width)), u32(static_cast<uint32_t>(height)), u16(1), u16(24), u32(0),
        u32(pixels), u32(2835), u32(2835), u32(0), u32(0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* p = &rgb[static_cast<size_t>(y) * row];
        for (int x = 0; x < width; ++x, p += 3)
            out.push_back(p[2]), out.push_back(p[1]), out.push_back(p[0]);
        for (uint32_t pad = row; pad < padded; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace texgen
