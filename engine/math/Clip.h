#pragma once
// Sutherland-Hodgman clipping of convex polygons and segments: the part in front of every plane is kept
// (a point exactly on a plane is behind it). A cut edge is interpolated from its vertex in front, so an edge
// shared by two polygons is cut at the same point, and a new colour takes that vertex's alpha. out may be the
// input buffer.
//
// The polygon clippers write at most out.size() vertices, and no more than their work buffers hold
// (kClipBufferPoints, kClipBufferVertices). A polygon that would outgrow that room at any stage is
// refused: the result is 0, as for a polygon clipped away.
#include <span>

#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"
#include "engine/math/ScreenVertex.h"

inline constexpr int kClipBufferPoints = 102;
inline constexpr int kClipBufferVertices = 100;

// How the diffuse word of a new vertex is made (the clippers' last argument). With neither bit it is left
// as the start vertex's, like the rhw and specular words, which the pipeline fills after clipping.
enum ClipWordMode : int {
    kClipWordFloat = 1,  // a float, interpolated like the position
    kClipWordColour = 2, // packed ARGB: red, green, blue interpolated, alpha from the vertex in front
};

// Each returns the vertex count of the clipped polygon in out, 0 when fewer than 3 remain.
int ClipPolygonPoints(std::span<GVector> out, const GVector* in, int count, const GPlane* planes, int planeCount,
                      int mode = 0);
int ClipPolygonVertices(std::span<GScreenVertex> out, const GScreenVertex* in, int count, const GPlane* planes,
                        int planeCount, int mode);
int ClipPolygonVertices2(std::span<GScreenVertex2> out, const GScreenVertex2* in, int count, const GPlane* planes,
                         int planeCount, int mode);

// The two points are clipped in place; true when a part of the segment remains.
bool ClipSegmentPoints(GVector points[2], const GPlane* planes, int planeCount);
bool ClipSegmentVertices(GScreenVertex vertices[2], const GPlane* planes, int planeCount, int mode);

// out = a + (b - a) * t; the diffuse word by the mode, the alpha of a colour from a.
GVector& LerpPoint(GVector& out, const GVector& a, const GVector& b, float t);
GScreenVertex& LerpVertex(GScreenVertex& out, const GScreenVertex& a, const GScreenVertex& b, float t, int mode);
GScreenVertex2& LerpVertex2(GScreenVertex2& out, const GScreenVertex2& a, const GScreenVertex2& b, float t, int mode);
