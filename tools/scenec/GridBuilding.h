#pragma once
// A generated building source: a grid of rooms of varied sizes, each joined
// to its east and north neighbours by doorways. Large scenes for benchmarks
// and tests come from it.
#include <string>

namespace scenec {

std::string GridBuildingSource(int columns, int rows);

} // namespace scenec
