#pragma once
// A decal stamped on one face of a skin: the registry handle of its look and the decal texture
// coordinates of the face's three corners. The skin keeps its nodes in a list, oldest first.
#include <cstdint>

#include "engine/Memory.h"

class GRenderContext;
class GSkin;

struct GSkinDecal : TrackedObject {
    // 0 when the node's registry record has gone (the skin then drops it), else 1.
    static int Draw(GSkinDecal& node, GRenderContext& context, GSkin& skin);

    uint32_t handle = 0;
    uint16_t face = 0;
    uint16_t material = 0;
    float uv[3][2] = {};
    GSkinDecal* next = nullptr;
};
