// Shots against a skin, and the placement frame of one of its triangles.
#include "engine/GEngine.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/math/Intersect.h"

namespace {

// The corner's 15-bit colour widened to bytes, red lowest.
uint32_t WidenHitColour(uint16_t c) {
    // Five bits times 8 give 0 to 248, so full white widens to 248 per component. The top bit of
    // the word is ignored.
    const uint32_t red = ((c >> 10) & 0x1F) * 8;
    const uint32_t green = ((c >> 5) & 0x1F) * 8;
    const uint32_t blue = (c & 0x1F) * 8;
    return red + green * 0x100 + blue * 0x10000;
}

float DistanceSquared(const GVector& a, const GVector& b) {
    GVector d;
    return a.Subtract(b, d).LengthSquared();
}

} // namespace

// Finds the nearest front-facing hit closer than best, which is a squared distance. Without one,
// the default result is returned.
GSkinHit GSkin::RayTest(const GVector& start, const GVector& end, float best) {
    Deform(false);
    GSkinHit result;
    if (!IsLoaded()) return result;
    GVector entry;
    if (!SegmentBoxIntersect(start, end, GBounds{boundsMin, boundsMax}, &entry)) return result;
    // No face can be hit before the segment enters the box, so an entry beyond the best hit so far
    // rules out the whole skin.
    if (DistanceSquared(entry, start) > best) return result;
    // A frozen skin's vertices are out of date. They are moved only now, once the box, which
    // follows the bones even when frozen, has been reached.
    if (frozen) Deform(true);

    const uint32_t faceCount = static_cast<uint32_t>(data->faces.size());
    for (uint32_t f = 0; f < faceCount; ++f) {
        const GSkinFace& face = data->faces[f];
        GVector p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = positions[data->corners[face.corners[i]].position];
        const GPlane plane = {FaceNormal(f), 0.0f};
        const float d = -plane.normal.Dot(p[0]);
        // Only faces the start lies in front of can be hit.
        if (plane.normal.Dot(start) + d <= 0.01f) continue;
        GVector hit;
        if (!SegmentPolygonIntersect(start, end, p, 3, GPlane{plane.normal, d}, hit)) continue;
        const float q = DistanceSquared(hit, start);
        if (!(q < best)) continue;
        // Narrowing best for each hit makes the result the nearest one, whatever the order of the
        // faces.
        best = q;
        result.point = hit;
        result.distanceSquared = q;
        result.normal = plane.normal;
        const float d0 = DistanceSquared(hit, p[0]), d1 = DistanceSquared(hit, p[1]), d2 = DistanceSquared(hit, p[2]);
        // The hit takes the colour of the closest corner, without blending between corners.
        const int nearest = d0 < d1 ? (d0 < d2 ? 0 : 2) : (d1 < d2 ? 1 : 2);
        result.colour = WidenHitColour(data->corners[face.corners[nearest]].hitColour);
    }
    return result;
}

// Either output may be null. On an error both are left untouched, so callers can't rely on them
// being set.
void GSkin::GetPolygonTransform(int32_t face, GVector* centre, GVector* normal) {
    if (!IsLoaded()) {
        GEngine::Error(nullptr, "Attempt to access unloaded skin %s", name);
        return;
    }
    const int32_t faceCount = static_cast<int32_t>(data->faces.size());
    if (face < 0 || face >= faceCount) {
        GEngine::Error(nullptr, "Attempt to access invalid polygon: skin=%s, index=%d, #tris = %d", name, face,
                       faceCount);
        return;
    }
    // A frozen skin must be forced, or the centre and normal would come from an old pose.
    Deform(frozen != 0);
    const GSkinFace& f = data->faces[static_cast<size_t>(face)];
    const GVector& p0 = positions[data->corners[f.corners[0]].position];
    const GVector& p1 = positions[data->corners[f.corners[1]].position];
    const GVector& p2 = positions[data->corners[f.corners[2]].position];
    if (normal) *normal = FaceNormal(static_cast<uint32_t>(face));
    if (centre) {
        const float third = 1.0f / 3.0f;
        *centre = {(p0.x + p1.x + p2.x) * third, (p0.y + p1.y + p2.y) * third, (p0.z + p1.z + p2.z) * third};
    }
}
