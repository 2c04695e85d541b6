#pragma once
// Comparing a shot with its golden image where a part of the frame may differ from run to
// run (a clock, the network graph of two programs whose packets arrive when they will).
#include <filesystem>
#include <string>

namespace shotcompare {

// A part of a shot left out of its comparison: x, y, width, height.
struct Skip {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixel for pixel equal outside the skipped part; false when either image cannot be read.
bool SameOutside(const std::string& shotFile, const std::filesystem::path& golden, const Skip& skip);

// The shot's bytes equal to the golden image's, the golden named under the tests' fixtures;
// with VESK_UPDATE_GOLDEN set the shot is written as the golden first.
bool MatchesGolden(const std::string& shot, const char* name);

} // namespace shotcompare
