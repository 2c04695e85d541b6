/*
 * Cuts convex polygons and segments against a list of planes, one plane per pass. The public
 * functions pick a vertex type and a work size for the shared templates. ClipPass copies the
 * vertices in front and adds an interpolated one at each crossing, while its callers alternate
 * between two buffers, so that each pass reads the output of the one before. LerpAny overloads
 * lead from the templates to the interpolation function of the vertex type. LerpWord4 decides what
 * becomes of the diffuse word, and the float bit wins if both mode bits are set.
 */
#include "engine/math/Clip.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/math/FloatControl.h"

namespace {

uint32_t LerpWord4(uint32_t a, uint32_t b, float t, int mode) {
    if (mode & kClipWordFloat) {
        float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
        return std::bit_cast<uint32_t>(fa + (fb - fa) * t);
    }
    if (mode & kClipWordColour) {
        uint32_t result = a & 0xFF000000u;
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
            float ca = static_cast<float>(a & mask), cb = static_cast<float>(b & mask);
            // Each channel is interpolated in place, without shifting it down. The mask then cuts
            // off the fraction that would spill into the channel below: green halfway from 0x0000
            // to 0x0100 gives 0x80, which masks to 0.
            result |= static_cast<uint32_t>(RoundToInt(ca + (cb - ca) * t)) & mask;
        }
        return result;
    }
    return a;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// In extended precision, so that the in-front test is exact for points lying on the plane.
template <class V> double Side(const GPlane& plane, const V& v) {
    return static_cast<double>(plane.normal.x) * v.x + static_cast<double>(plane.normal.y) * v.y +
           static_cast<double>(plane.normal.z) * v.z;
}

void LerpAny(GVector& out, const GVector& a, const GVector& b, float t, int) {
    LerpPoint(out, a, b, t);
}
void LerpAny(GScreenVertex& out, const GScreenVertex& a, const GScreenVertex& b, float t, int mode) {
    LerpVertex(out, a, b, t, mode);
}
void LerpAny(GScreenVertex2& out, const GScreenVertex2& a, const GScreenVertex2& b, float t, int mode) {
    LerpVertex2(out, a, b, t, mode);
}

// One plane: src (n vertices) into dst. -1 when dst has no room for the result.
template <class V> int ClipPass(V* dst, int capacity, const V* src, int n, const GPlane& plane, int mode) {
    // Being in front means n·p + d > 0, rewritten as n·p > -d so that Side need not add d. The
    // test is strict, which puts points on the plane behind it.
    const double limit = -static_cast<double>(plane.d);
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const V& vi = src[i];
        // The last vertex pairs with the first, which closes the ring.
        const V& vj = src[i + 1 == n ? 0 : i + 1];
        double si = Side(plane, vi), sj = Side(plane, vj);
        bool frontI = si > limit, frontJ = sj > limit;
        if (frontI) {
            if (m == capacity) return -1;
            dst[m++] = vi;
        }
        // One side is above the limit and the other is not, so the two differ and the division
        // below has a nonzero divisor. With limit 1, si = 3 and sj = -1, t is (1 - 3) / (-1 - 3) =
        // 0.5.
        if (frontI != frontJ) {
            if (m == capacity) return -1;
            // Always from the vertex in front, so an edge shared by two polygons is cut at the same point.
            if (frontI)
                LerpAny(dst[m++], vi, vj, static_cast<float>((limit - si) / (sj - si)), mode);
            else
                LerpAny(dst[m++], vj, vi, static_cast<float>((limit - sj) / (si - sj)), mode);
        }
    }
    return m;
}

template <class V, int WorkSize>
int ClipPolygon(std::span<V> out, const V* in, int count, const GPlane* planes, int planeCount, int mode) {
    if (count < 3 || planeCount < 0) return 0;
    // out also serves as an intermediate buffer, so the smaller of the two sizes bounds every
    // pass, not just the final result.
    const int capacity = static_cast<int>(std::min<size_t>(out.size(), WorkSize));
    if (planeCount == 0) {
        if (count > capacity) return 0;
        std::copy_n(in, count, out.data());
        return count;
    }
    V work[WorkSize];
    // The first pass goes to the work buffer, so in is never overwritten while it is read.
    const V* current = in;
    V* target = work;
    int n = count;
    for (int p = 0; p < planeCount; ++p) {
        n = ClipPass(target, capacity, current, n, planes[p], mode);
        // This also catches the -1 of a full buffer. From the second pass on, out has been written
        // to, so its contents mean nothing when 0 is returned.
        if (n < 3) return 0;
        current = target;
        target = target == work ? out.data() : work;
    }
    // Passes write to work, out, work and so on. An odd number of planes therefore ends in work
    // and needs this copy.
    if (current != out.data()) std::copy_n(current, n, out.data());
    return n;
}

// A two-vertex ring: a crossing leaves the part in front followed by a repeated intersection,
// so the first two vertices are the clipped segment.
template <class V, int WorkSize> bool ClipSegment(V ends[2], const GPlane* planes, int planeCount, int mode) {
    if (planeCount < 0) return false;
    V bufferA[WorkSize], bufferB[WorkSize];
    bufferA[0] = ends[0];
    bufferA[1] = ends[1];
    V* current = bufferA;
    V* target = bufferB;
    int n = 2;
    for (int p = 0; p < planeCount; ++p) {
        n = ClipPass(target, WorkSize, current, n, planes[p], mode);
        // Both ends behind give 0 and a full buffer gives -1. Either way the caller's ends are
        // left as they were.
        if (n < 2) return false;
        std::swap(current, target);
    }
    ends[0] = current[0];
    ends[1] = current[1];
    return true;
}

} // namespace

int ClipPolygonPoints(std::span<GVector> out, const GVector* in, int count, const GPlane* planes, int planeCount, int) {
    // A bare point has no diffuse word, so the mode is ignored.
    return ClipPolygon<GVector, kClipBufferPoints>(out, in, count, planes, planeCount, 0);
}

int ClipPolygonVertices(std::span<GScreenVertex> out, const GScreenVertex* in, int count, const GPlane* planes,
                        int planeCount, int mode) {
    return ClipPolygon<GScreenVertex, kClipBufferVertices>(out, in, count, planes, planeCount, mode);
}

int ClipPolygonVertices2(std::span<GScreenVertex2> out, const GScreenVertex2* in, int count, const GPlane* planes,
                         int planeCount, int mode) {
    return ClipPolygon<GScreenVertex2, kClipBufferVertices>(out, in, count, planes, planeCount, mode);
}

bool ClipSegmentPoints(GVector points[2], const GPlane* planes, int planeCount) {
    return ClipSegment<GVector, kClipBufferPoints>(points, planes, planeCount, 0);
}

bool ClipSegmentVertices(GScreenVertex vertices[2], const GPlane* planes, int planeCount, int mode) {
    return ClipSegment<GScreenVertex, kClipBufferVertices>(vertices, planes, planeCount, mode);
}

GVector& LerpPoint(GVector& out, const GVector& a, const GVector& b, float t) {
    return out.Set(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t));
}

GScreenVertex& LerpVertex(GScreenVertex& out, const GScreenVertex& a, const GScreenVertex& b, float t, int mode) {
    // Building the result in a local copy lets out be the same object as a or b.
    GScreenVertex r = a; // rhw and specular are the pipeline's to fill
    r.x = Lerp(a.x, b.x, t);
    r.y = Lerp(a.y, b.y, t);
    r.z = Lerp(a.z, b.z, t);
    r.diffuse = LerpWord4(a.diffuse, b.diffuse, t, mode);
    r.u = Lerp(a.u, b.u, t);
    r.v = Lerp(a.v, b.v, t);
    return out = r;
}

GScreenVertex2& LerpVertex2(GScreenVertex2& out, const GScreenVertex2& a, const GScreenVertex2& b, float t, int mode) {
    GScreenVertex2 r = a;
    r.x = Lerp(a.x, b.x, t);
    r.y = Lerp(a.y, b.y, t);
    r.z = Lerp(a.z, b.z, t);
    r.diffuse = LerpWord4(a.diffuse, b.diffuse, t, mode);
    r.u = Lerp(a.u, b.u, t);
    r.v = Lerp(a.v, b.v, t);
    r.u2 = Lerp(a.u2, b.u2, t);
    r.v2 = Lerp(a.v2, b.v2, t);
    return out = r;
}
