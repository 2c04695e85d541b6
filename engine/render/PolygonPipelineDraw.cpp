// The pipeline's polygon draws: copy, transform, clip, project, then draw or defer.
#include <algorithm>
#include <cstring>
#include <span>

#include "engine/math/Clip.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"

namespace {

constexpr float kFaceDepthBias = 1.5f; // world faces win depth ties against sprites

// A null transform leaves the vertices as they are. The point is both input and output, so
// TransformPoint has to allow that.
template <typename Vertex> void TransformVertices(Vertex* v, int count, const GTransform* transform) {
    if (!transform) return;
    for (int i = 0; i < count; ++i) {
        GVector p{v[i].x, v[i].y, v[i].z};
        transform->TransformPoint(p, p);
        v[i].x = p.x;
        v[i].y = p.y;
        v[i].z = p.z;
    }
}

// Alpha comes from the argument and replaces the one in diffuse: alpha 128 with diffuse 0xFF204060
// gives 0x80204060. Only its low 8 bits count, so 256 becomes 0. Mode 16 ignores the diffuse
// colour and uses white.
uint32_t PolygonColour(int mode, int alpha, uint32_t diffuse) {
    const uint32_t a = static_cast<uint32_t>(alpha & 0xFF) << 24;
    return (mode == 16 || diffuse == 0xFFFFFFFF) ? a | 0xFFFFFF : a | (diffuse & 0xFFFFFF);
}

} // namespace

void GRenderContext::DrawPolygon(const GScreenVertex* vertices, int count, GTexture* texture, int defer, int mode,
                                 int alpha, int clip, int colourFlag) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices || count < 3 || count > kPipelineVertices) return;
    const uint32_t colour = PolygonColour(mode, alpha, diffuse);
    GScreenVertex buffer[kPipelineVertices];
    // Working on a copy leaves the caller's vertices untouched; the count check above keeps it
    // within the buffer.
    std::memcpy(buffer, vertices, static_cast<size_t>(count) * sizeof(GScreenVertex));
    TransformVertices(buffer, count, transform);
    if (clip) {
        // Clipping can add vertices, so the span offers the whole buffer rather than just count.
        // Colour needs no interpolation when colourFlag is set, because the loop below overwrites
        // it.
        count = ClipPolygonVertices(std::span<GScreenVertex>(buffer, kPipelineVertices), buffer, count, planes,
                                    planeCount, colourFlag ? 0 : kClipWordColour);
        if (count < 3) return;
        ++r->polysClipped;
    } else {
        ++r->polysUnclipped;
    }
    for (int i = 0; i < count; ++i) {
        // Projection has to follow clipping, which works on the unprojected positions.
        Project(buffer[i], kFaceDepthBias);
        if (colourFlag) buffer[i].diffuse = colour;
    }
    // Both conditions are needed: with defer set, mode 5 is still drawn at once, while mode 9 is
    // queued.
    if (defer && mode >= 9) {
        r->Defer(buffer, count, texture, nullptr, 0.0f, 0, mode, transform);
        return;
    }
    r->SetMode(mode);
    r->SetTexture(TextureSurfaceOf(texture, 0), 0);
    // A fan shares its first vertex among all triangles, so 5 vertices make 3 triangles and the
    // polygon has to be convex.
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, buffer, static_cast<uint32_t>(count), kNoClipFlags);
}

void GRenderContext::DrawPolygonMultitexture(int count, GTexture* texture, GTextureSurface* lightmap, int mode,
                                             int alpha, int clip, int colourFlag) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || count < 3 || count > kPipelineVertices) return;
    const uint32_t colour = PolygonColour(mode, alpha, diffuse);
    GScreenVertex2 buffer[kPipelineVertices];
    // The input is the rasteriser's twoTextureVertices, which must hold at least count vertices
    // before the call.
    std::memcpy(buffer, r->twoTextureVertices, static_cast<size_t>(count) * sizeof(GScreenVertex2));
    TransformVertices(buffer, count, transform);
    if (clip) {
        count = ClipPolygonVertices2(std::span<GScreenVertex2>(buffer, kPipelineVertices), buffer, count, planes,
                                     planeCount, colourFlag ? 0 : kClipWordColour);
        if (count < 3) return;
        // Each polygon adds two to the statistics here, against one in the single-texture draws.
        r->polysClipped += 2;
    } else {
        r->polysUnclipped += 2;
    }
    for (int i = 0; i < count; ++i) {
        Project(buffer[i], kFaceDepthBias);
        if (colourFlag) buffer[i].diffuse = colour;
    }
    // The mode is passed negated, unlike in the single-texture draws. This path has no deferral,
    // whatever the mode.
    r->SetMode(-mode);
    r->SetTexture(TextureSurfaceOf(texture, 0), 0);
    r->SetTexture(lightmap, 1);
    r->DrawPrimitive(kTriangleFan, kScreenVertex2Format, buffer, static_cast<uint32_t>(count), kNoClipFlags);
}

void GRenderContext::DrawTexturedPolygon(const GScreenVertex* vertices, int count, GTexture* texture, int level,
                                         uint32_t colour, int mode) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices || count < 3 || count > kPipelineVertices) return;
    GScreenVertex buffer[kPipelineVertices];
    std::memcpy(buffer, vertices, static_cast<size_t>(count) * sizeof(GScreenVertex));
    // No transform is applied here, so the vertices must already be in the space of the clip
    // planes. The 0 skips colour interpolation, since one colour is written to all vertices later.
    count =
        ClipPolygonVertices(std::span<GScreenVertex>(buffer, kPipelineVertices), buffer, count, planes, planeCount, 0);
    if (count < 3) return;
    ++r->polysClipped;
    // White is skipped because dividing by 256 would darken it slightly: 255 x 255 / 256 is 254.
    // Otherwise 200 scaled by 128 gives 100, and the alpha of colour is kept.
    if (mode != 15 && diffuse != 0xFFFFFFFF) {
        uint32_t scaled = colour & 0xFF000000;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t c = (colour >> shift) & 0xFF, d = (diffuse >> shift) & 0xFF;
            scaled |= ((c * d) / 256) << shift;
        }
        colour = scaled;
    }
    float nearest = 1e8f;
    for (int i = 0; i < count; ++i) {
        // Read before Project, so the sort depth is the unprojected z of the nearest vertex left
        // after clipping.
        nearest = std::min(nearest, buffer[i].z);
        Project(buffer[i], 0.0f);
        buffer[i].diffuse = colour;
    }
    // Unlike DrawPolygon, this defers on the mode alone.
    if (mode >= 9) {
        r->Defer(buffer, count, texture, nullptr, nearest, level, mode, transform);
        return;
    }
    r->SetMode(mode);
    r->SetTexture(TextureSurfaceOf(texture, level), 0);
    r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, buffer, static_cast<uint32_t>(count), kNoClipFlags);
}

void GRenderContext::DrawIndexedTriangles(GScreenVertex* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount, GTexture* texture, int level) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !vertices || !indices || vertexCount <= 0 || indexCount < 3) return;
    // The vertices arrive already projected, so depth is recovered from rhw: 0.01 gives 100, and 0
    // counts as very far instead of dividing by zero. The fog is written into the caller's array.
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].specular = FogSpecular(vertices[i].rhw != 0.0f ? 1.0f / vertices[i].rhw : 1e8f);
    // Only whole triples are triangles: a partial one at the end would read past the indices.
    const int triangles = indexCount / 3;
    // Level 0 decides whether the texture has alpha, even when another level is drawn. With no
    // surface the mesh counts as having no texture alpha.
    const GTextureSurface* first = TextureSurfaceOf(texture, 0);
    const bool alphaTexture = first && (first->flags & GTextureSurface::kAlphaKind);
    // The first vertex's alpha stands for the whole mesh. An opaque mesh goes out in one indexed
    // call, where 7 indices send 2 triangles, or 6 indices.
    if (!alphaTexture && (vertices[0].diffuse >> 24) == 0xFF) {
        r->SetMode(1);
        r->SetTexture(TextureSurfaceOf(texture, level), 0);
        r->DrawIndexedPrimitive(kTriangleList, kScreenVertexFormat, vertices, static_cast<uint32_t>(vertexCount),
                                indices, static_cast<uint32_t>(triangles * 3), kNoClipFlags);
        return;
    }
    // Mode 9 serves textures with alpha; 12 serves meshes that are translucent through vertex
    // alpha alone.
    const int mode = alphaTexture ? 9 : 12;
    const float depth = vertices[0].rhw != 0.0f ? 1.0f / vertices[0].rhw : 1e8f; // one key: a skin sorts as one
    for (int t = 0; t < triangles; ++t) {
        const uint16_t* tri = indices + 3 * t;
        // The vertices are copied by index here, so a triangle naming one past the end is skipped
        // and the rest still go in.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
        const GScreenVertex copy[3] = {vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]};
        r->Defer(copy, 3, texture, nullptr, depth, level, mode, transform);
    }
}
