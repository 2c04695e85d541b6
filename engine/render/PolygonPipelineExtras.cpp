// The pipeline's other draws: lines, the sky, mirror seals and screen quads; and its small helpers.
#include <cstring>
#include <span>

#include "engine/math/Clip.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"

namespace {

// Null until SetFaceTextureLookup is called; CompareFacesByTexture then treats all faces as equal.
FaceTextureLookup gFaceTexture = nullptr;

constexpr uint32_t kMirrorSealColour = 0x08FF0000; // red, nearly transparent
constexpr float kMirrorSealBias = -0.5f;           // the seal loses depth ties

} // namespace

// Takes the indices in pairs, so an odd last index is left over and ignored. Each segment is
// copied before it is coloured, clipped and projected, so the caller's vertices stay unchanged,
// and it goes out as a line list of its own.
void GRenderContext::DrawLines(const GScreenVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                               uint32_t colour) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices || !indices) return;
    r->SetTexture(nullptr, 0);
    r->SetMode(3);
    for (int i = 0; i + 1 < indexCount; i += 2) {
        // The indices are unsigned, so only the upper bound needs a test. A bad pair costs its own
        // segment and the loop goes on.
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount) continue;
        GScreenVertex segment[2] = {vertices[indices[i]], vertices[indices[i + 1]]};
        // Set before clipping, so both ends carry the one colour whichever of them is cut.
        segment[0].diffuse = segment[1].diffuse = colour;
        if (!ClipSegmentVertices(segment, planes, planeCount, kClipWordColour)) continue;
        for (GScreenVertex& v : segment) {
            Project(v, 0.0f);
            v.specular = 0xFFFFFFFF;
        }
        r->DrawPrimitive(kLineList, kScreenVertexFormat, segment, 2, kNoClipFlags);
    }
}

void GRenderContext::DrawSkyPolygon(const GScreenVertex* vertices, int count, GTexture* texture) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices || count < 3 || count > kPipelineVertices) return;
    GScreenVertex buffer[kPipelineVertices];
    std::memcpy(buffer, vertices, static_cast<size_t>(count) * sizeof(GScreenVertex));
    // The sky lies beyond the far plane and the eye inside it: near and far are not clipped.
    const int sides = planeCount > 2 ? planeCount - 2 : 0;
    // The first two planes are stepped over: with six planes, four are used, starting at
    // planes[2]. The buffer is both input and output and is passed at its full capacity, because
    // clipping a corner can add vertices.
    count = ClipPolygonVertices(std::span<GScreenVertex>(buffer, kPipelineVertices), buffer, count,
                                sides ? planes + 2 : nullptr, sides, 0);
    if (count < 3) return;
    ++r->polysClipped;
    // Stored after Project, in place of the projected z, so that the whole polygon lies at one
    // depth. The value depends on the kind of rasteriser.
    const float farDepth = r->Software() ? 65534.0f : 1.0f;
    for (int i = 0; i < count; ++i) {
        Project(buffer[i], 0.0f);
        buffer[i].z = farDepth;
        buffer[i].diffuse = diffuse;
        buffer[i].specular = overbright;
    }
    r->SetMode(4);
    r->SetTexture(TextureSurfaceOf(texture, 0), 0);
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, buffer, static_cast<uint32_t>(count), kNoClipFlags);
}

// The points go to Project as they are given; unlike DrawSkyPolygon, nothing is clipped here.
void DrawMirrorSeal(const GVector* points, int count) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !points || count < 3 || count > kPipelineVertices) return;
    const GRenderContext neutral; // no colour scale of its own: the fog falls on black
    GScreenVertex buffer[kPipelineVertices];
    for (int i = 0; i < count; ++i) {
        buffer[i] = GScreenVertex{points[i].x, points[i].y, points[i].z, 0, kMirrorSealColour, 0, 0, 0};
        neutral.Project(buffer[i], kMirrorSealBias);
    }
    ++r->polysClipped;
    r->SetTexture(nullptr, 0);
    r->SetMode(6);
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, buffer, static_cast<uint32_t>(count), kNoClipFlags);
}

// The count is ignored: exactly four vertices are read, so the array must hold that many, in fan
// order. They are already in screen coordinates and are not projected.
void DrawScreenQuad(const GScreenVertex* vertices, int, GTexture* texture) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices) return;
    r->SetMode(5);
    r->SetTexture(TextureSurfaceOf(texture, 0), 0);
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, vertices, 4, kNoClipFlags);
}

GPlane SetPlaneFromNormal(const GVector& normal, float distance) {
    return GPlane{normal, distance};
}

void SetFaceTextureLookup(FaceTextureLookup lookup) {
    gFaceTexture = lookup;
}

// A three-way result for sorting: textures 3 and 7 give -1. The values are compared, not
// subtracted, because an unsigned 3 - 7 would wrap to a huge positive number.
int CompareFacesByTexture(uint16_t a, uint16_t b) {
    if (!gFaceTexture) return 0;
    const uint32_t ta = gFaceTexture(a), tb = gFaceTexture(b);
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}
