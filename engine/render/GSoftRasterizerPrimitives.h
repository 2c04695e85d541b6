#pragma once
// The records the software rasteriser collects during a frame, in its scratch
// arena: a perspective-correct polygon per triangle fan and an affine triangle
// per three indices of a list. Each walks its left and right edges down the
// rows it covers and draws its span on each.
#include <cstdint>

#include "engine/render/GSoftRasterizerSpans.h"

class GTextureSurface;
struct GScreenVertex;

// A corner as the walk uses it: screen position, depth 0..65535, texture
// coordinates already scaled (by w and texels for a polygon, 16.16 texels for a
// triangle) and the reciprocal depth w (polygons only). 32 bytes, as a vertex.
struct SoftVertex {
    float x, y, depth, w, u, v;
    float unused[2];
};
static_assert(sizeof(SoftVertex) == 32);

// One side of the polygon at the current row and its increments per row.
struct SoftEdge {
    float x = 0, depth = 0, u = 0, v = 0, w = 0;
    float dx = 0, dDepth = 0, du = 0, dv = 0, dw = 0;
    int32_t endRow = 0;
    int32_t vertex = 0; // the corner the edge runs from
};

// What a span is drawn into: the current row of the frame and of the depth
// buffer, and the columns of the viewport.
struct SoftRow {
    uint16_t* screen = nullptr;
    uint16_t* depth = nullptr;
    int32_t left = 0, right = 0;
};

// The part of a record set up the same for both kinds.
struct SoftSetup {
    GTextureSurface* texture = nullptr;
    int mode = 0;
    uint32_t key = 0;
    int32_t rowTop = 0, rowBottom = 0; // rows the frame walks
};

class GSoftPrimitive {
public:
    virtual ~GSoftPrimitive() = default;
    // Unlocks the texture.
    virtual void Release();
    // Moves both edges to the row, setting up the next edge where one ends.
    virtual void StepRow(int row);
    // Draws the row's span between the two edges as they stood at that row
    // (the walk records them, so that rows can be drawn in any order).
    virtual void DrawSpan(const SoftRow& row, const SoftEdge (&at)[2]) const = 0;

    GSoftPrimitive* nextStart = nullptr;
    GSoftPrimitive* nextEnd = nullptr;
    GSoftPrimitive* prevActive = nullptr;
    GSoftPrimitive* nextActive = nullptr;
    uint32_t key = 0;
    GTextureSurface* texture = nullptr;
    const uint16_t* texels = nullptr;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t sizeClass = -1;
    SoftSpanLoop loop = nullptr;
    SoftEdge edges[2]; // left chain (walks backwards), right chain (forwards)
    // Per pixel: depth in 16.16; per 16 pixels: u, v and w.
    int32_t depthStep = 0;
    float uStep16 = 0, vStep16 = 0, wStep16 = 0;
    int32_t firstRow = 0, lastRow = 0; // rows drawn: first .. last - 1

protected:
    // The mode's span mode and the texture's size class and loop; false when
    // either is refused. Locks nothing.
    bool TakeTexture(const SoftSetup& setup);
    // Gradients, rows and edges of the ring; locks the texture. False (nothing
    // locked) when it is not drawn.
    bool SetupRing(const SoftSetup& setup);
    // The left and right x of the row, ordered; false when the span is empty.
    static bool Columns(const SoftRow& row, const SoftEdge (&at)[2], const SoftEdge*& left, int32_t& x0, int32_t& x1,
                        int32_t& skipped);

    SoftVertex* ring_ = nullptr;
    int32_t count_ = 0;

private:
    void StepEdge(SoftEdge& e, int row, int direction);
};

class GSoftPolygon : public GSoftPrimitive {
public:
    // A fan of count corners of stride bytes, copied into copy (count entries).
    bool Setup(const uint8_t* vertices, uint32_t stride, int count, SoftVertex* copy, const SoftSetup& setup);
    void DrawSpan(const SoftRow& row, const SoftEdge (&at)[2]) const override;
};

class GSoftTriangle : public GSoftPrimitive {
public:
    bool Setup(const GScreenVertex* a, const GScreenVertex* b, const GScreenVertex* c, const SoftSetup& setup);
    void DrawSpan(const SoftRow& row, const SoftEdge (&at)[2]) const override;

private:
    SoftVertex corners_[3] = {};
};
