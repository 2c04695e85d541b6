// The sprites placed by a transform: flat quads, ground shadows and light volumes.
#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GRenderContext.h"
#include "game/entity/Sprite3D.h"
#include "game/entity/VarServices.h"

namespace {

// Paired by index with corners in the order top left, top right, bottom right, bottom left; a
// change to either order must be made in both.
constexpr float kU[4] = {0, 1, 1, 0};
constexpr float kV[4] = {0, 0, 1, 1};

void Place(const GTransform& transform, const GVector local[4], GVector out[4]) {
    for (int i = 0; i < 4; ++i)
        transform.TransformPoint(out[i], local[i]);
}

} // namespace

// Takes radians: a third of pi gives 0.5. From a right angle up to pi the cosine is not above 0,
// and ConePasses lets every view through.
void sprite3dXform::SetAngle(float angle) {
    coneCosine = std::cos(angle);
}

// Reads the transform member, so callers store the new placement first. The normal is the cross
// product of two edges from corner 0, so corner order decides its side: the XY quads get local -Z,
// the shadow's quad +Y. The distance makes normal · point + distance zero on the plane.
void sprite3dXform::PlaceMainQuad(const GVector local[4]) {
    Place(transform, local, corners);
    GVector a, b;
    corners[1].Subtract(corners[0], a);
    corners[2].Subtract(corners[0], b);
    GVector::Cross(planeNormal, a, b);
    planeNormal.Normalize();
    planeDistance = -planeNormal.Dot(corners[0]);
}

void sprite3dXform::SetTransform(const GTransform& placement) {
    transform = placement;
    const float w = HalfWidth(), h = HalfHeight();
    const GVector local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
    PlaceMainQuad(local);
    // Comes after the corners are placed, since this kind's bounds are built from them.
    UpdateCellsInScene(*this);
}

void sprite3dXform::ComputeBounds() {
    GBounds box = GBounds::Empty();
    for (const GVector& c : corners)
        ExtendBounds(box, c);
    const GVector* extra = ExtraCorners();
    // Reads the nested corner arrays as one flat run, so the count must match their layout: 8 for
    // sprite3dVolume, 16 for sprite3dVolumeC with three quads. The base kind's count of 0 keeps
    // its null pointer unread.
    for (int32_t i = 0; i < ExtraCornerCount(); ++i)
        ExtendBounds(box, extra[i]);
    boundsMin = box.min;
    boundsMax = box.max;
}

// Looks from the viewer to the centre of the bounds, so these must be current. With a cosine of
// 0.5, a dot product of 0.3 is refused as too edge-on, while 0.7 and -0.7 both pass.
bool sprite3dXform::ConePasses(const GRenderContext& context) const {
    if (coneCosine <= 0.0f) return true;
    const GVector viewer = Viewer(context);
    GVector d{(boundsMin.x + boundsMax.x) * 0.5f - viewer.x, (boundsMin.y + boundsMax.y) * 0.5f - viewer.y,
              (boundsMin.z + boundsMax.z) * 0.5f - viewer.z};
    d.Normalize();
    const float along = d.Dot(planeNormal);
    return !(along > -coneCosine && along < coneCosine);
}

void sprite3dXform::Draw(GRenderContext& context) {
    if (!ConePasses(context)) return;
    DrawWorldQuad(context, corners, kU, kV);
}

void sprite3dShadow::SetPosition(const GVector& point) {
    if (std::fabs(point.x - position.x) < 0.001f && std::fabs(point.y - position.y) < 0.001f &&
        std::fabs(point.z - position.z) < 0.001f)
        return;
    position = point;
    SurfaceTrace trace;
    const GVector below{point.x, point.y - kDropDistance, point.z};
    // Used when the trace finds no ground: the shadow then lies level at the sprite's own point.
    GVector at = point, up{0, 1, 0};
    if (TheVarServices().TraceSurface(trace, point, below, nullptr, kTraceFlags)) {
        at = trace.point;
        up = trace.normal;
        if (up.Normalize() < 1e-6f) up = {0, 1, 0};
    }
    // Y along the surface normal; X the world's x made perpendicular to it.
    GVector x{1, 0, 0}, along;
    // On level ground this leaves x as it is and the three axes match the world's. A normal along
    // x leaves nothing, hence the fallback to z.
    x.Subtract(up.Scale(x.Dot(up), along), x);
    if (x.Normalize() < 1e-6f) x = {0, 0, 1};
    GVector z;
    GVector::Cross(z, x, up);
    SetTransform({{{x.x, x.y, x.z}, {up.x, up.y, up.z}, {z.x, z.y, z.z}, {at.x, at.y, at.z}}});
}

void sprite3dShadow::SetTransform(const GTransform& placement) {
    transform = placement;
    const float w = HalfWidth(), h = HalfHeight();
    // The quad lies in the XZ plane, and this corner order makes the normal point up, which the
    // one-sided test in Draw relies on.
    const GVector local[4] = {{-w, 0, h}, {w, 0, h}, {w, 0, -h}, {-w, 0, -h}};
    PlaceMainQuad(local);
    UpdateCellsInScene(*this);
}

void sprite3dShadow::Draw(GRenderContext& context) {
    // Draws only while the eye is more than 0.01 above the shadow's plane, so it never shows from
    // below.
    if (planeNormal.Dot(context.eye) + planeDistance <= 0.01f) return;
    GScreenVertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] =
            GScreenVertex{corners[i].x, corners[i].y, corners[i].z, 1.0f, 0xFFFFFFFF, 0xFF000000, kU[i], kV[i]};
    // The vertices stay white and the alpha byte goes in separately, so SetAlpha affects a shadow
    // but SetColor does not.
    context.DrawPolygon(vertices, 4, FrameTexture(), 0, AlphaMode(), static_cast<int>(alphaByte), 1, 0);
}

void sprite3dVolume::SetTransform(const GTransform& placement) {
    transform = placement;
    const float w = HalfWidth(), h = HalfHeight();
    const GVector local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
    PlaceMainQuad(local);
    // Two more quads cross the main one at right angles through the same centre, giving the sprite
    // some body from any side.
    const GVector xz[4] = {{-w, 0, h}, {w, 0, h}, {w, 0, -h}, {-w, 0, -h}};
    const GVector yz[4] = {{0, -w, h}, {0, w, h}, {0, w, -h}, {0, -w, -h}};
    Place(transform, xz, quads[0]);
    Place(transform, yz, quads[1]);
    UpdateCellsInScene(*this);
}

void sprite3dVolume::Draw(GRenderContext& context) {
    if (!ConePasses(context)) return;
    DrawWorldQuad(context, corners, kU, kV);
    for (const auto& quad : quads)
        DrawWorldQuad(context, quad, kU, kV);
}

// The clamp keeps the index in SetTransform within the two further quads that halves can hold.
sprite3dVolumeC::sprite3dVolumeC(const SpriteData* row, int32_t index, int32_t count)
    : sprite3dXform(row, index), quadCount(std::clamp(count, 2, 3)) {}

void sprite3dVolumeC::SetTransform(const GTransform& placement) {
    transform = placement;
    const float w = HalfWidth(), h = HalfHeight();
    const GVector local[4] = {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
    PlaceMainQuad(local);
    for (int32_t i = 1; i < quadCount; ++i) {
        GTransform turn = kIdentityTransform;
        // Spreads the quads evenly over half a turn, as a quad turned by pi covers its own plane
        // again: two quads stand 90 degrees apart, three 60.
        turn.RotateY(static_cast<float>(i) * kPi / static_cast<float>(quadCount));
        turn.Multiply(transform);
        // Each half stops 0.01 short of the shared axis, so the further quads leave a thin gap
        // where they would cross the main one.
        const GVector left[4] = {{-w, h, 0}, {-0.01f, h, 0}, {-0.01f, -h, 0}, {-w, -h, 0}};
        const GVector right[4] = {{0.01f, h, 0}, {w, h, 0}, {w, -h, 0}, {0.01f, -h, 0}};
        Place(turn, left, halves[i - 1][0]);
        Place(turn, right, halves[i - 1][1]);
    }
    UpdateCellsInScene(*this);
}

void sprite3dVolumeC::Draw(GRenderContext& context) {
    if (!ConePasses(context)) return;
    DrawWorldQuad(context, corners, kU, kV);
    const float w = HalfWidth();
    // The same gap in texture space, so the image is not squeezed: with w = 1 it is 0.005, and the
    // halves end at 0.495 and start at 0.505. A zero width would divide by zero.
    const float inner = w > 0.0f ? 0.01f / (2.0f * w) : 0.0f;
    const float leftU[4] = {0, 0.5f - inner, 0.5f - inner, 0};
    const float rightU[4] = {0.5f + inner, 1, 1, 0.5f + inner};
    for (int32_t i = 0; i + 1 < quadCount; ++i) {
        DrawWorldQuad(context, halves[i][0], leftU, kV);
        DrawWorldQuad(context, halves[i][1], rightU, kV);
    }
}
