#pragma once
// Nearest points on segments and on the edges of a polygon.
#include "engine/math/GVector.h"

// A segment shorter than sqrt(0.001) counts as its start point, and outT is then not written;
// otherwise outT (optional) receives the parameter before it is clamped to [0, 1].
GVector& ClosestPointOnSegment(GVector& out, const GVector& p, const GVector& a, const GVector& b,
                               float* outT = nullptr);
// The same on the first two floats of each point.
void ClosestPointOnSegment2D(float out[2], const float p[2], const float a[2], const float b[2], float* outT = nullptr);
// Smallest squared distance from p to the edges of the closed polygon, and the nearest edge point.
// With no vertices: 1e8, out unchanged.
float ClosestPointOnPolygonEdges(const GVector* verts, int n, const GVector& p, GVector& out);
