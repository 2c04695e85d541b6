#pragma once
// The demo building compiled from its source (VESK_DEMO_SOURCE) and loaded,
// with the bounds of its world solid, for the benchmarks that test against it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GWSolid.h"
#include "tools/scenec/SceneCompiler.h"

struct DemoBuilding {
    SceneFileContents scene;
    GWSolid* world = nullptr;
    GVector lo{1e8f, 1e8f, 1e8f}, hi{-1e8f, -1e8f, -1e8f};

    DemoBuilding() {
        std::ifstream source(VESK_DEMO_SOURCE);
        const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes;
        std::string error;
        if (!scenec::CompileBuilding(text, "demo.bld", bytes, error)) std::abort();
        GMemStream stream;
        void* block = TrackedNew(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
        if (!scene.Load(stream, "demo.scn", "demo")) std::abort();
        world = scene.World();
        for (uint32_t i = 0; i < world->vertexCount; ++i) {
            const GVector& v = world->vertices[i];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    }
    // Mid-way across, the height above the lowest floor.
    GVector Centre(float height) const { return {(lo.x + hi.x) * 0.5f, lo.y + height, (lo.z + hi.z) * 0.5f}; }
};
