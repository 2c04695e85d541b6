#pragma once
// Writes the default figure's files, then each class body's mesh and texture and the classes'
// animations, into a folder.
#include <string>
#include <vector>

namespace figgen {

// Each file goes to a temporary name first and is renamed over the old one. Returns the names
// written; an empty list and the reason in error when a file could not be written.
std::vector<std::string> WriteFigureFiles(const std::string& folder, std::string& error);

} // namespace figgen
