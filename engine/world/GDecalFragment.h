#pragma once
// A clipped piece of a decal kept on one face; the decal code makes and draws
// them, the face owns its list.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/math/ScreenVertex.h"

class GRenderContext;
class GTextureSurface;

struct GDecalFragment : TrackedObject {
    // Copies both arrays (second: count pairs of floats, may be null).
    GDecalFragment(uint32_t handle, const GScreenVertex* vertices, const float* second, uint32_t count);
    ~GDecalFragment();
    GDecalFragment(const GDecalFragment&) = delete;
    GDecalFragment& operator=(const GDecalFragment&) = delete;

    // 1 when drawn, 0 when the fragment's decal has gone (the caller unlinks it).
    static int Draw(GDecalFragment& fragment, GRenderContext& context, bool clip);
    // The decal texture and the lightmap page (or none) in two stages; modulating decals as Draw.
    static int DrawMultitexture(GDecalFragment& fragment, GRenderContext& context, GTextureSurface* page, bool clip);

    uint32_t handle = 0;
    GScreenVertex* vertices = nullptr; // owned
    float* second = nullptr;           // owned, count pairs
    GDecalFragment* next = nullptr;
    uint32_t count = 0;
};

// Deletes the fragment and every one after it.
void FreeDecalFragments(GDecalFragment* first);
