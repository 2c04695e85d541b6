#pragma once
// A bounding-box tree over a cell's faces, written in pre-order as the loader reads it.
#include <cstdint>
#include <vector>

#include "tools/scenec/ByteWriter.h"
#include "tools/scenec/SolidRecord.h"

namespace scenec {

// Nodes list at most this many faces before they split.
inline constexpr size_t kCollisionLeafFaces = 8;

void WriteCollisionTree(ByteWriter& out, const SolidRecord& solid, std::vector<uint32_t> faces);

} // namespace scenec
