#pragma once
// Small text helpers of the search paths and the archive index: path lists,
// bare file names and the lower-casing the indexes store names in.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The pieces of a ';'-separated list with white space removed at both ends;
// empty pieces are dropped and at most maxPieces are kept.
std::vector<std::string> SplitPathList(std::string_view text, size_t maxPieces);

// A-Z become a-z; every other byte stays (names are code page 1252).
std::string LowerCaseAscii(std::string_view text);

// The file name and extension: what follows the last '/' or '\', and a drive prefix such as "c:" never counts.
std::string_view BaseFileName(std::string_view path);

// The directory followed by the name, with a backslash between them unless the directory already ends in a separator.
std::string JoinDirectory(std::string_view directory, std::string_view name);
