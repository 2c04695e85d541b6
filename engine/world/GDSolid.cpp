/*
 * Handles a solid that moves: its geometry stays in its own frame, while transform and inverse
 * carry points out of that frame and into it. LoadFromStream prepares a padded local box and one
 * flat collision node. The queries first reject against the world bounds, then take their input
 * through inverse, test in the local frame and bring a hit back through transform. They therefore
 * rely on SetTransform to keep the two matrices in step, and on ComputeBounds having run for the
 * present transform.
 */
#include "engine/world/GDSolid.h"

#include <cmath>
#include <vector>

#include "engine/math/GBounds.h"
#include "engine/math/Intersect.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/LightmapChecks.h"
#include "engine/world/RenderableCells.h"

namespace {

// Leaves out row 3 of the matrix, the translation, because a direction has no position. The length
// is kept when the other rows are a pure rotation.
GVector RotateNormal(const GTransform& t, const GVector& n) {
    return {n.x * t.m[0][0] + n.y * t.m[1][0] + n.z * t.m[2][0], n.x * t.m[0][1] + n.y * t.m[1][1] + n.z * t.m[2][1],
            n.x * t.m[0][2] + n.y * t.m[1][2] + n.z * t.m[2][2]};
}

} // namespace

GDSolid::GDSolid(const char* name, GWorldScene* scene) : GSolid(name, scene) {}

GDSolid::~GDSolid() = default;

int GDSolid::LoadFromStream(GStream& stream, uint32_t* header) {
    if (!GSolid::LoadFromStream(stream, header)) return 0;
    // Its one collision node lists the faces by 16-bit index.
    if (faceCount > 0x10000) return Problem("a movable solid has %u faces, more than 65536", faceCount);

    GBounds box = GBounds::Empty();
    for (uint32_t i = 0; i < vertexCount; ++i)
        ExtendBounds(box, vertices[i]);
    const GVector c{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    // Grows the box by 5 percent about its centre and then by one unit a side: -10 to 10 becomes
    // -11.5 to 11.5. The fixed unit gives even a flat solid some thickness.
    localMin = {c.x + 1.05f * (box.min.x - c.x) - 1, c.y + 1.05f * (box.min.y - c.y) - 1,
                c.z + 1.05f * (box.min.z - c.z) - 1};
    localMax = {c.x + 1.05f * (box.max.x - c.x) + 1, c.y + 1.05f * (box.max.y - c.y) + 1,
                c.z + 1.05f * (box.max.z - c.z) + 1};

    // One node without children lists every face, so the collision tests have a single box to pass
    // before the faces.
    std::vector<uint16_t> all(faceCount);
    for (uint32_t i = 0; i < faceCount; ++i)
        all[i] = static_cast<uint16_t>(i);
    collision.SetFaces(all.data(), faceCount);
    collision.min = localMin;
    collision.max = localMax;
    centre = {(localMin.x + localMax.x) * 0.5f, (localMin.y + localMax.y) * 0.5f, (localMin.z + localMax.z) * 0.5f};

    UpdateRenderableCells(*this, Scene() ? Scene()->World() : nullptr);
    return 1;
}

uint32_t GDSolid::MemoryUsage(uint32_t& secondBytes) {
    uint32_t bytes = GSolid::MemoryUsage(secondBytes);
    uint32_t second = 0;
    return bytes + collision.MemoryUsage(second);
}

void GDSolid::ComputeBounds() {
    // Starts from the padded local box, not the last world box, so repeated moves do not make the
    // bounds grow.
    GBounds box{localMin, localMax};
    TransformBounds(box, transform);
    boundsMin = box.min;
    boundsMax = box.max;
}

// Compares with the transform in use, so ignored small steps add up: moving by 0.0004 a call, the
// third call differs by 0.0012 and is taken.
void GDSolid::SetTransform(const GTransform& next) {
    bool same = true;
    for (int r = 0; r < 4 && same; ++r)
        for (int c = 0; c < 3 && same; ++c)
            same = std::fabs(next.m[r][c] - transform.m[r][c]) < 0.001f;
    if (same) return;
    GTransform inverted = next;
    // Inverted in a copy first, so a matrix without an inverse leaves both transform and inverse
    // as they were.
    if (!inverted.Invert()) return;
    transform = next;
    inverse = inverted;
    UpdateRenderableCells(*this, Scene() ? Scene()->World() : nullptr);
}

int GDSolid::SphereTest(const GVector& worldCentre, float radius, float& outDistanceSquared, GVector& outPoint) {
    outDistanceSquared = kUnset;
    const GVector worldMin{worldCentre.x - radius, worldCentre.y - radius, worldCentre.z - radius};
    const GVector worldMax{worldCentre.x + radius, worldCentre.y + radius, worldCentre.z + radius};
    if (!BoxesOverlap(worldMin, worldMax, boundsMin, boundsMax)) return 0;
    GVector local;
    inverse.TransformPoint(local, worldCentre);
    const GVector localBoxMin{local.x - radius, local.y - radius, local.z - radius};
    const GVector localBoxMax{local.x + radius, local.y + radius, local.z + radius};
    GVector point;
    // The radius and the squared distance pass between the frames unchanged, which holds as long
    // as the transform keeps lengths.
    if (SphereTestNode(collision, localBoxMin, localBoxMax, local, radius, outDistanceSquared, point)) {
        transform.TransformPoint(outPoint, point);
        return 1;
    }
    // Deep inside a large solid no face is within reach, so the leaf's contents decide; a centre
    // in solid matter is a hit at distance 0.
    if ((FindLeaf(local).contents & kContentClassBits) >= kContentSolidClass) {
        outDistanceSquared = 0;
        outPoint = worldCentre;
        return 1;
    }
    return 0;
}

int GDSolid::BoxTest(const GVector& worldCentre, float halfWidth, float above, float below, float& outDistanceSquared,
                     GVector& outPoint) {
    outDistanceSquared = kUnset;
    // below and above are measured from the centre: y 50 with below 40 and above 10 spans 10 to
    // 60.
    const GVector worldMin{worldCentre.x - halfWidth, worldCentre.y - below, worldCentre.z - halfWidth};
    const GVector worldMax{worldCentre.x + halfWidth, worldCentre.y + above, worldCentre.z + halfWidth};
    if (!BoxesOverlap(worldMin, worldMax, boundsMin, boundsMax)) return 0;
    GVector local;
    inverse.TransformPoint(local, worldCentre);
    // The cylinder stands on the solid's own y axis.
    const GVector localBoxMin{local.x - halfWidth, local.y - halfWidth, local.z - halfWidth};
    const GVector localBoxMax{local.x + halfWidth, local.y + halfWidth, local.z + halfWidth};
    GVector point;
    if (BoxTestNode(collision, localBoxMin, localBoxMax, local, halfWidth, above, below, outDistanceSquared, point)) {
        transform.TransformPoint(outPoint, point);
        return 1;
    }
    // As in SphereTest, a centre inside solid matter counts as touching even when no face is near.
    if ((FindLeaf(local).contents & kContentClassBits) >= kContentSolidClass) {
        outDistanceSquared = 0;
        outPoint = worldCentre;
        return 1;
    }
    return 0;
}

GSolidHit& GDSolid::RayCast(GSolidHit& out, const GVector& start, const GVector& end, float limitSquared,
                            uint32_t mask) {
    out = GSolidHit{};
    out.contents = mask;
    GVector entry;
    if (!SegmentBoxIntersect(start, end, GBounds{boundsMin, boundsMax}, &entry)) return out;
    GVector offset;
    // No hit inside the bounds can be nearer than the point of entry. With a limit of 100, an
    // entry 12 units away gives 144 and ends the cast.
    if (entry.Subtract(start, offset).LengthSquared() > limitSquared) return out;
    GVector localStart, localEnd;
    inverse.TransformPoint(localStart, start);
    inverse.TransformPoint(localEnd, end);
    GSolid::RayCast(out, localStart, localEnd, limitSquared, mask);
    // Written as a negation so that a distance equal to the limit, or one that is not a number,
    // also counts as a miss.
    if (!(out.distanceSquared < limitSquared)) {
        // A hit beyond the limit is no hit: its point and normal are still in the solid's frame.
        out = GSolidHit{};
        out.contents = mask;
        return out;
    }
    // Copied so that TransformPoint does not read the same vector it is writing.
    const GVector localPoint = out.point;
    transform.TransformPoint(out.point, localPoint);
    out.normal = RotateNormal(transform, out.normal);
    return out;
}

int GDSolid::ReadLightmapPlacement(GStream& stream) {
    if (!GSolid::ReadLightmapPlacement(stream)) return 0;
    // The placements are checked against the world solid, so it has to be in the scene before this
    // runs.
    const GWSolid* world = Scene() ? Scene()->World() : nullptr;
    if (!world) return Problem("a movable solid's lightmaps come before the world's");
    return CheckFacePlacements(*this, *world);
}

void GDSolid::ClearDynamicLights() {
    if (!dynamicLightsPresent) return;
    for (uint32_t i = 0; i < faces.Size(); ++i) {
        // Faces without links keep their lightmaps; those that had some are marked dirty, so
        // UpdateLighting builds them again without the old lights.
        if (faces[i].dynamicLinks == kNoDynamicLinks) continue;
        faces[i].dynamicLinks = kNoDynamicLinks;
        faces[i].flags |= kFaceLightmapDirty;
    }
    dynamicLightsPresent = 0;
}
