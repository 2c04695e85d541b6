// Applying decals: finding the faces a decal's box reaches, clipping each
// against the box and keeping the pieces on the faces.
#include <algorithm>
#include <cmath>
#include <span>

#include "engine/math/Clip.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GDecal.h"
#include "engine/world/GDecalFragment.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"

namespace {

// Slack that lets a face just behind the decal's position, or just outside its box, still take it.
constexpr float kSlack = 0.01f;
// A later decal of the same texture removes an older piece it covers by more than this, both ways.
constexpr float kCoverRatio = 0.75f;

// Starts inside out, min above max, so the first point added sets both ends.
struct Extent {
    GVector min{kUnset, kUnset, kUnset};
    GVector max{-kUnset, -kUnset, -kUnset};
    void Add(const GVector& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// The part of [0, size] an older piece spanning [lo, hi] is overlapped by.
float Overlap(float lo, float hi, float size) {
    // With size 32, a piece over [-8, 20] gives 20 and one over [8, 40] gives 24. A piece beyond
    // either end gives zero or less. One wholly inside may give more than its own length, which
    // Covers still counts as covered.
    return lo <= 0 ? std::min(size, hi) : size - lo;
}

// Measures the old piece in the new decal's space, so the decal must already be prepared for the
// solid that holds the piece.
bool Covers(const GDecal& decal, const GDecalFragment& old) {
    Extent e;
    for (uint32_t i = 0; i < old.count; ++i) {
        GVector p{old.vertices[i].x, old.vertices[i].y, old.vertices[i].z};
        decal.solidToDecal.TransformPoint(p, p);
        e.Add(p);
    }
    const float across = Overlap(e.min.x, e.max.x, decal.width);
    const float up = Overlap(e.min.y, e.max.y, decal.height);
    if (!(across > 0 && up > 0)) return false;
    // The ratio is taken against the old piece's size, not the decal's: a piece 40 wide with 32 of
    // it overlapped gives 0.8 and passes. Both directions must pass.
    return across / (e.max.x - e.min.x) > kCoverRatio && up / (e.max.y - e.min.y) > kCoverRatio;
}

// The decal's way of facing a face: into it, with up along the world's y unless the face is a floor or ceiling.
void OrientOnto(GDecal& decal, const GVector& normal) {
    // For a unit normal either choice keeps up at least 30 degrees away from it, so Orient has
    // enough left to build an upright from.
    const GVector up = std::fabs(normal.y) <= 0.5f ? GVector{0, 1, 0} : GVector{0, 0, 1};
    decal.Orient({-normal.x, -normal.y, -normal.z}, up);
}

bool WithinReach(const GPlane& plane, const GVector& point, float depth) {
    const float d = plane.Distance(point);
    // The point must be on the front side of the plane, give or take the slack: with depth 8,
    // distances of -0.005 and 7.9 pass, while 8 does not.
    return d > -kSlack && d < depth;
}

} // namespace

// Needs a decal prepared for this solid. The face is tested and clipped in decal space, and the
// piece is stored in the solid's frame, so it moves with the solid. Every early return comes
// before the face's list is touched.
void GSolid::ClipDecal(uint32_t face, GDecal& decal) {
    if (face >= faceCount) return;
    GSolidFace& f = faces[face];
    if (decal.special) {
        if (!(f.flags & kFaceSpecialDecals) || (f.flags & kFaceHidden)) return;
    } else if (f.flags & GDecal::kOrdinarySkipFlags) {
        return;
    }

    const GTransform& toDecal = decal.solidToDecal;
    const GVector& n = FacePlane(face).normal;
    // The z part of the face normal in decal space: -1 when the decal hits it straight on, -0.5 at
    // 60 degrees, which passes, and about -0.087 at 85 degrees, which does not.
    const float facing = n.x * toDecal.m[0][2] + n.y * toDecal.m[1][2] + n.z * toDecal.m[2][2];
    if (!(facing <= GDecal::kMaxFacingZ)) return;

    const GFacePolygon& polygon = polygons[face];
    const int n0 = polygon.cornerCount;
    // Checked before the corners are copied into the fixed-size buffers below.
    if (n0 < 3 || n0 > kMaxFaceCorners) return;
    GVector corners[kClipBufferPoints];
    GScreenVertex fragment[kClipBufferVertices];
    Extent e;
    for (int k = 0; k < n0; ++k) {
        const uint32_t corner = polygon.firstCorner + static_cast<uint32_t>(k);
        toDecal.TransformPoint(corners[k], vertices[cornerVertices[corner]]);
        e.Add(corners[k]);
        const GTexCoord& t = texCoords[cornerTexCoords[corner]];
        // The vertex carries the decal-space position together with the face's own texture
        // coordinates, so clipping works out both for the new corners.
        fragment[k] = {corners[k].x, corners[k].y, corners[k].z, 1.0f, 0xFFFFFFFF, 0, t.u, t.v};
    }
    if (e.max.x < -kSlack || e.min.x >= decal.width || e.max.y < -kSlack || e.min.y >= decal.height ||
        e.max.z < -kSlack || e.min.z >= decal.depth)
        return;
    // A polygon smaller than the slack along all three axes is too small to keep.
    if (e.max.x - e.min.x < kSlack && e.max.y - e.min.y < kSlack && e.max.z - e.min.z < kSlack) return;

    // x >= 0, x <= width, y >= 0, y <= height; then z >= -1, z <= depth for the test of reach alone.
    const GPlane box[6] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, decal.width}, {{0, 1, 0}, 0}, {{0, -1, 0}, decal.height},
                           {{0, 0, 1}, 1}, {{0, 0, -1}, decal.depth}};
    // This clip only answers whether any part lies within the depth; its points are not used
    // again. The kept piece is cut by the first four planes alone, so a face that slopes out of
    // the box in depth is not trimmed there.
    if (ClipPolygonPoints(std::span<GVector>(corners, kClipBufferPoints), corners, n0, box, 6) < 3) return;
    const int count =
        ClipPolygonVertices(std::span<GScreenVertex>(fragment, kClipBufferVertices), fragment, n0, box, 4, 0);
    if (count < 3) return;

    const GWSolid* world = Scene() ? Scene()->World() : nullptr;
    const bool pageCoordinates = world && world->lightmapsLoaded;
    float second[2 * kClipBufferVertices];
    for (int i = 0; i < count; ++i) {
        GScreenVertex& v = fragment[i];
        // The second pair must be taken before u and v are overwritten with the decal's own. With
        // u 0.5, scale 0.25 and offset 0.5 the page coordinate is 0.625.
        second[2 * i] = pageCoordinates ? v.u * f.lightmapScaleU + f.lightmapOffsetU : v.u;
        second[2 * i + 1] = pageCoordinates ? v.v * f.lightmapScaleV + f.lightmapOffsetV : v.v;
        v.u = decal.U(v.x);
        v.v = decal.V(v.y);
    }

    const DecalRecord* record = FindDecalRecord(Scene(), decal.handle);
    if (!record) return;

    // Stale pieces go, and so do older ones of the same look that this one covers.
    GDecalFragment** link = &f.decals;
    // Walking by the address of each pointer lets the head be unlinked like any other piece. The
    // walk ends at the last null pointer, where the new piece is hung, so it is drawn after the
    // older ones.
    while (GDecalFragment* old = *link) {
        const DecalRecord* oldRecord = FindDecalRecord(Scene(), old->handle);
        if (!oldRecord || (!oldRecord->keep && oldRecord->texture == record->texture && Covers(decal, *old))) {
            *link = old->next;
            delete old;
            continue;
        }
        link = &old->next;
    }

    // Back to the solid's frame only now, since U and V above needed decal-space positions.
    for (int i = 0; i < count; ++i) {
        GVector p{fragment[i].x, fragment[i].y, fragment[i].z};
        decal.decalToSolid.TransformPoint(p, p);
        fragment[i].x = p.x;
        fragment[i].y = p.y;
        fragment[i].z = p.z;
    }
    *link = new GDecalFragment(decal.handle, fragment, second, static_cast<uint32_t>(count));
}

// Visits the children, then the node's own faces. A node whose box misses the decal's ends the
// descent, so its box must enclose everything below it.
void GWSolid::ApplyDecal(GDecal& decal, const GCollisionNode& node) {
    if (!BoxesOverlap(node.min, node.max, decal.worldBoxMin, decal.worldBoxMax)) return;
    for (int32_t i = 0; i < node.ChildCount(); ++i)
        ApplyDecal(decal, *node.Child(i));
    if (decal.wrap) {
        for (uint32_t k = 0; k < node.faceCount; ++k) {
            const uint32_t face = node.faces[k];
            // The index is checked here as well as in ClipDecal because FacePlane is asked first.
            // Each accepted face then needs the order orient, prepare, clip, as all three share
            // the one decal.
            if (face >= faceCount || !WithinReach(FacePlane(face), decal.position, decal.depth)) continue;
            OrientOnto(decal, FacePlane(face).normal);
            decal.PrepareForWorld();
            ClipDecal(face, decal);
        }
        return;
    }
    decal.PrepareForWorld();
    for (uint32_t k = 0; k < node.faceCount; ++k)
        ClipDecal(node.faces[k], decal);
}

void GDecal::ProjectOntoSolid(GDSolid& solid, GDecal& decal) {
    if (!BoxesOverlap(decal.worldBoxMin, decal.worldBoxMax, solid.boundsMin, solid.boundsMax)) return;
    const GCollisionNode& node = solid.collision;
    if (!decal.wrap) {
        decal.PrepareForSolid(solid.transform, solid.inverse);
        for (uint32_t k = 0; k < node.faceCount; ++k)
            solid.ClipDecal(node.faces[k], decal);
        return;
    }
    GVector local;
    // The face planes are in the solid's frame, so the position is brought there. A rigid
    // transform keeps distances, so the depth can be compared unchanged.
    solid.inverse.TransformPoint(local, decal.position);
    for (uint32_t k = 0; k < node.faceCount; ++k) {
        const uint32_t face = node.faces[k];
        if (face >= solid.faceCount || !WithinReach(solid.FacePlane(face), local, decal.depth)) continue;
        const GVector& n = solid.FacePlane(face).normal;
        const GTransform& t = solid.transform;
        // Orient works in world space, so the normal is turned by the rotation rows alone, without
        // the translation. If row 0 is (0, 0, -1), a normal of (1, 0, 0) becomes (0, 0, -1).
        GVector normal{n.x * t.m[0][0] + n.y * t.m[1][0] + n.z * t.m[2][0],
                       n.x * t.m[0][1] + n.y * t.m[1][1] + n.z * t.m[2][1],
                       n.x * t.m[0][2] + n.y * t.m[1][2] + n.z * t.m[2][2]};
        OrientOnto(decal, normal);
        decal.PrepareForSolid(solid.transform, solid.inverse);
        solid.ClipDecal(face, decal);
    }
}
