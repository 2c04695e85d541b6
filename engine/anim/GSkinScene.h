#pragma once
// What a skin asks of the world it stands in and of the view that draws it. A level answers
// through GSkin::SetWorldScene; GSkin::Render makes the view and the target from its context.
#include <cstdint>

#include "engine/math/GBounds.h"
#include "engine/math/GPlane.h"
#include "engine/math/GTransform.h"
#include "engine/math/ScreenVertex.h"

class GCell;
class GRenderable;
class GResource;

// A light of a world cell as the skin's lighting reads it.
struct GSkinLight {
    static constexpr uint32_t kOn = 0x1;
    static constexpr uint32_t kDynamic = 0x2;
    static constexpr uint32_t kAmbient = 2; // type

    uint32_t type = 0;
    uint32_t flags = 0;
    GVector origin = {0.0f, 0.0f, 0.0f};
    float colour[3] = {0.0f, 0.0f, 0.0f};
    GVector boxMin = {0.0f, 0.0f, 0.0f};
    GVector boxMax = {0.0f, 0.0f, 0.0f};
    float rangeSquared = 0.0f;
    float inverseRangeSquared = 0.0f;
};

class GSkinScene {
public:
    virtual ~GSkinScene() = default;
    // Stores in the renderable's cell list the cells its bounds (already computed) lie in.
    virtual void PlaceInCells(GRenderable& renderable) = 0;
    // Up to max lights of the cell, in its list order; returns how many were written.
    virtual int32_t CellLights(GCell* cell, GSkinLight* out, int32_t max) = 0;
};

// The view a skin is drawn in, taken from the render context's parent (the context itself
// when it has none), with the rasteriser's projection constants.
struct GSkinView {
    GTransform transform = kIdentityTransform; // world to view
    GVector eye = {0.0f, 0.0f, 0.0f};          // world
    const GPlane* planes = nullptr;            // view space
    int32_t planeCount = 0;
    uint32_t diffuse = 0xFFFFFFFF;
    float colourScale[3] = {1.0f, 1.0f, 1.0f};
    bool mirrored = false;
    bool lightmapsLoaded = false;
    float centreX = 320.0f, centreY = 240.0f;
    float halfWidth = 320.0f, halfHeight = 240.0f;
    float zScale = 1.0f, zOffset = 0.0f;
};

// Where a skin's batches go: the render context's parent, in GSkin::Render.
class GSkinDrawTarget {
public:
    virtual ~GSkinDrawTarget() = default;
    // True when the box lies wholly outside the view (the context's own test, not its parent's).
    virtual bool CullBox(const GBounds& box) = 0;
    virtual void DrawIndexedTriangles(const GScreenVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                      int32_t indexCount, GResource* texture) = 0;
    // The rasteriser's polygon counters.
    virtual void CountPolygons(uint32_t unclipped, uint32_t clipped) {
        (void)unclipped;
        (void)clipped;
    }
};
