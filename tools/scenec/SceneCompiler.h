#pragma once
// Compiles a building source into a scene file: the world solid with its
// cells, portals and collision trees, one movable solid per door, and the
// entities; no lightmap section (the lightmap builder adds one later).
#include <cstdint>
#include <string>
#include <vector>

namespace scenec {

struct Building;

// The scene file's bytes, or false with "<source>:<line>: <what>" in error.
bool CompileBuilding(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& out,
                     std::string& error);
// The same from a parsed and checked building.
bool CompileScene(const Building& building, std::vector<uint8_t>& out, std::string& error);

} // namespace scenec
