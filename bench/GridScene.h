#pragma once
// The generated building of about 5,000 faces that the query benchmarks share.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/scene/SceneFileContents.h"
#include "tools/scenec/GridBuilding.h"
#include "tools/scenec/SceneCompiler.h"

// Compiles the grid building and loads it into scene; a benchmark without it has nothing to measure.
inline GWSolid* LoadGridScene(SceneFileContents& scene) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!scenec::CompileBuilding(scenec::GridBuildingSource(14, 13), "grid.bld", bytes, error)) std::abort();
    GMemStream stream;
    void* block = TrackedNew(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    if (!scene.Load(stream, "grid.scn", "grid")) std::abort();
    return scene.World();
}
