// The render context's set-up: planes, colour scale, culling and the shared projection.
#include "engine/render/GRenderContext.h"

#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GTexture.h"

namespace {

// While no lookup is set, Init leaves a context's world null.
SceneWorldLookup gSceneWorld = nullptr;

constexpr float kHalfRoot2 = 0.70710677f;

// Truncates instead of rounding: 0.5 gives 127.
uint32_t Byte(float v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF;
}

GPlane Plane(float x, float y, float z, float d) {
    return GPlane{GVector{x, y, z}, d};
}

} // namespace

void SetSceneWorldLookup(SceneWorldLookup lookup) {
    gSceneWorld = lookup;
}

GTextureSurface* TextureSurfaceOf(GTexture* texture, int level) {
    if (!texture) return nullptr;
    // Loading must come before levelCount is read. A level past the end then falls back to the
    // last one: 9 of 4 levels gives level 3.
    texture->EnsureLoaded();
    if (texture->levelCount <= 0) return nullptr;
    if (level >= texture->levelCount) level = texture->levelCount - 1;
    if (level < 0) level = 0;
    if (GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr; engine && engine->textureStatsOn)
        CountTextureUse(*engine, *texture);
    return texture->Level(level);
}

// Returns 0 when there is no rasteriser or its scratch memory is short. The other fields are set
// by then, but planes is null and the context must not be used for culling.
int GRenderContext::Init(GResource* scene_, const GVector& eye_, const GTransform* transform_, int mirrored_,
                         int planeCount_, int makeFrustum, GRenderContext* parent_, const float* scale) {
    scene = scene_;
    world = gSceneWorld && scene_ ? gSceneWorld(scene_) : nullptr;
    eye = eye_;
    transform = transform_;
    mirrored = mirrored_;
    reserved = 0;
    // A context without a parent is its own, so the pointer is not null after Init.
    parent = parent_ ? parent_ : this;
    planeCount = planeCount_ > 0 ? planeCount_ : 0;
    if (scale) {
        SetColorScale(scale[0], scale[1], scale[2]);
    } else {
        const GEngine* engine = gEngineGlobals->game;
        const float neutral[3] = {1, 1, 1};
        const float* c = engine ? engine->colourScale : neutral;
        SetColorScale(c[0], c[1], c[2]);
    }
    GRasterizer* r = CurrentRasterizer();
    // The planes live in frame scratch and start out unfilled. Unless the frustum is made below,
    // they must be filled, for example by BuildPortalPlanes, before CullBox reads them.
    planes = r ? static_cast<GPlane*>(r->AllocScratch(static_cast<uint32_t>(planeCount) * sizeof(GPlane))) : nullptr;
    if (!planes) return 0;
    if (makeFrustum && planeCount >= 6) {
        const GCamera* camera = r->camera;
        const float nearDist = camera ? camera->nearDist : r->nearZ;
        const float farDist = camera ? camera->farDist : r->farZ;
        // Normals point inwards, so a positive distance is inside. The far plane sits 10 units
        // early: with farDist 1000, a point at z = 990 lies on it.
        planes[0] = Plane(0, 0, 1, -nearDist);
        planes[1] = Plane(0, 0, -1, farDist - 10.0f);
        // The four sides hold x and y between -z and z, which matches Project: x = -z lands at
        // centreX - halfWidthF, the left edge of the view.
        planes[2] = Plane(kHalfRoot2, 0, kHalfRoot2, 0);
        planes[3] = Plane(-kHalfRoot2, 0, kHalfRoot2, 0);
        planes[4] = Plane(0, -kHalfRoot2, kHalfRoot2, 0);
        planes[5] = Plane(0, kHalfRoot2, kHalfRoot2, 0);
    }
    return 1;
}

void GRenderContext::BuildPortalPlanes(const GRenderContext& from, const GVector* points, int count,
                                       const GPlane& portal) {
    // Slot 0 is the portal's plane, slot 1 the far plane and the rest one per edge, so a
    // four-sided portal needs 6.
    if (!planes || !points || count < 1 || planeCount < count + 2) return;
    planes[1] = from.planeCount > 1 ? from.planes[1] : Plane(0, 0, -1, 0);
    for (int i = 1; i <= count; ++i) {
        const GVector& a = points[i - 1];
        // The remainder closes the outline: with 4 points the last edge runs from point 3 back to
        // point 0.
        const GVector& b = points[i % count];
        GVector n;
        if (from.mirrored)
            GVector::Cross(n, a, b);
        else
            GVector::Cross(n, b, a);
        // Each edge plane passes through the origin, hence d = 0, so the points must be given
        // relative to the eye. A mirrored view turns the winding round, and the swapped operands
        // above flip the normal to match.
        n.Normalize();
        planes[i + 1] = GPlane{n, 0.0f};
    }
    GPlane p = portal;
    if (from.mirrored) {
        portal.normal.Scale(-1.0f, p.normal);
        p.d = -portal.d;
    }
    // The plane is laid through a spot 0.001 along the normal from the first point, which puts the
    // portal's own outline just outside it.
    GVector step, beyond;
    p.normal.Scale(0.001f, step);
    points[0].Add(step, beyond);
    p.d = -beyond.Dot(p.normal);
    planes[0] = p;
}

// Splits each channel at 1, since the diffuse colour cannot go higher: (1.5, 1, 0.5) gives diffuse
// 0xFFFFFF7F and overbright 0xFF7F0000. The overBright flag belongs to the rasteriser, not the
// context, so the latest call decides it for all contexts.
void GRenderContext::SetColorScale(float r, float g, float b) {
    const float in[3] = {r, g, b};
    uint32_t excess = 0, clamped = 0;
    for (int i = 0; i < 3; ++i) {
        const float c = in[i] > 1.0f ? 1.0f : in[i];
        const float over = in[i] > 1.0f ? in[i] - 1.0f : 0.0f;
        colourScale[i] = c;
        clamped |= Byte(c) << (16 - 8 * i);
        excess |= Byte(over) << (16 - 8 * i);
    }
    diffuse = 0xFF000000 | clamped;
    overbright = 0xFF000000 | excess;
    if (GRasterizer* rasterizer = CurrentRasterizer()) rasterizer->overBright = excess != 0 ? 1 : 0;
}

void GRenderContext::ScaleVertexColours(GScreenVertex* vertices, int count) const {
    if (!vertices) return;
    static constexpr uint32_t kMasks[3] = {0xFF0000, 0xFF00, 0xFF};
    for (int i = 0; i < count; ++i) {
        uint32_t c = vertices[i].diffuse & 0xFF000000;
        for (int k = 0; k < 3; ++k) {
            const float field = static_cast<float>(vertices[i].diffuse & kMasks[k]);
            // Each channel is scaled in place, without shifting it down, and the mask cuts off
            // what falls below it. At 0.5 a full red 0xFF0000 becomes 0x7F8000 and then 0x7F0000.
            // The scale is at most 1 after SetColorScale, so a channel cannot grow into its
            // neighbour; alpha is kept.
            c |= static_cast<uint32_t>(std::lround(field * colourScale[k])) & kMasks[k];
        }
        vertices[i].diffuse = c;
    }
}

// Returns 0 for outside, 1 for inside and 2 for crossing. A box is rejected only when all 8
// corners fail the same plane, so one near a corner of the frustum may still give 2 though no part
// of it shows. Without planes the answer is 1.
int GRenderContext::CullBox(const GBounds& box) const {
    GVector corners[8];
    GetBoxCorners(box, corners);
    if (transform)
        for (GVector& c : corners)
            transform->TransformPoint(c, c);
    bool crossing = false;
    for (int p = 0; p < planeCount; ++p) {
        int outside = 0;
        for (const GVector& c : corners)
            outside += planes[p].Distance(c) < 0.01f;
        if (outside == 8) return 0;
        crossing = crossing || outside > 0;
    }
    return crossing ? 2 : 1;
}

uint32_t GRenderContext::FogSpecular(float depth) const {
    const GRasterizer* r = CurrentRasterizer();
    // No fog returns overbright as it is, with its alpha of 255. The negated comparison also sends
    // a depth that is not a number this way.
    if (!r || !(depth > r->fogStart)) return overbright;
    // Past the far plane the factor stays at full fog rather than wrapping round.
    const float k = (depth - r->fogStart) * r->fogScale;
    // Fog goes into the alpha byte inverted, 255 for none and 0 for full: k = 127.5 is cut to 127
    // and stored as 128.
    const uint32_t fog = k >= 255.0f ? 255u : static_cast<uint32_t>(k);
    return (overbright & 0xFFFFFF) | ((255u - fog) << 24);
}

namespace {

template <typename Vertex> void ProjectVertex(const GRenderContext& context, Vertex& v, float bias) {
    const GRasterizer* r = CurrentRasterizer();
    if (!r) return;
    // The eye depth is saved because v.z is overwritten last, while fog, x and y need the
    // original. The depth must be neither 0 nor equal to the bias, so vertices have to be clipped
    // first.
    const float z = v.z;
    v.specular = context.FogSpecular(z);
    // The bias reaches only rhw and the depth made from it: at z = 100 a bias of 1 stores the
    // depth of 99, drawing the vertex nearer without moving it on the screen.
    v.rhw = 1.0f / (z - bias);
    v.x = r->centreX + r->halfWidthF * v.x / z;
    // Subtracted because screen rows count downwards while y points up in view space.
    v.y = r->centreY - r->halfHeightF * v.y / z;
    v.z = r->zOffset + r->zScale * v.rhw;
}

} // namespace

void GRenderContext::Project(GScreenVertex& v, float bias) const {
    ProjectVertex(*this, v, bias);
}

void GRenderContext::Project(GScreenVertex2& v, float bias) const {
    ProjectVertex(*this, v, bias);
}
