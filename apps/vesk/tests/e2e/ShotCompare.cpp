/*
 * Compares a shot with its golden image in two ways: by decoded pixels with one rectangle left
 * out, or by the raw bytes of the file.
 */
#include "ShotCompare.h"

#include "DemoCopy.h"
#include "platform/tests/DeviceCompare.h"

#include <cstdlib>
#include <fstream>

namespace shotcompare {

bool SameOutside(const std::string& shotFile, const std::filesystem::path& golden, const Skip& skip) {
    devicecompare::Image a, b;
    if (!devicecompare::ReadPng(shotFile, &a) || !devicecompare::ReadPng(golden.string(), &b)) return false;
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The right and bottom edges are exclusive, so a default Skip, zero wide and high,
            // leaves nothing out.
            if (x >= skip.x && x < skip.x + skip.width && y >= skip.y && y < skip.y + skip.height) continue;
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
            if (a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] || a.rgb[at + 2] != b.rgb[at + 2])
                return false;
        }
    return true;
}

bool MatchesGolden(const std::string& shot, const char* name) {
    const std::filesystem::path golden = std::filesystem::path(VESK_TEST_FIXTURES) / name;
    // The temporary stream closes at the end of this statement, so the read below sees the whole
    // golden.
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    return !shot.empty() && shot == democopy::ReadAll(golden);
}

} // namespace shotcompare
