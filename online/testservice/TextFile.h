#pragma once
// The service's text files: read whole, then taken a line at a time.
#include <functional>
#include <string>

namespace testservice {

// The whole file by a game name or a native path; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Calls `entry` with the number and text of every line that is neither blank
// nor a comment ('#' first); CR, LF and CR LF all end a line. Stops at, and
// returns, the first false.
bool ForEachLine(const std::string& text, const std::function<bool(int number, const std::string& line)>& entry);

// ASCII letters made small; names of users and headers compare this way.
std::string LowerAscii(std::string text);

} // namespace testservice
