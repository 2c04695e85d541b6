/*
 * Stores, draws and frees the decal pieces that hang on faces. A fragment holds its decal's
 * handle, not a pointer, so each draw looks the record up again; when it has gone the draw returns
 * 0 and DrawDecalFragments removes the piece. Vertices lie in the solid's own frame, so
 * DrawFaceDecals supplies the view's transform before drawing. That function is registered during
 * static initialization, which lets face drawing reach it without a direct call.
 */
#include "engine/world/GDecalFragment.h"

#include <cstring>

#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/GDecal.h"
#include "engine/world/GSolidFace.h"
#include "engine/world/WorldRender.h"

// Takes its own copies, so a caller may pass buffers from its stack, as ClipDecal does. A count of
// zero allocates nothing and leaves both pointers null.
GDecalFragment::GDecalFragment(uint32_t decalHandle, const GScreenVertex* from, const float* secondFrom, uint32_t n)
    : handle(decalHandle), count(n) {
    if (n == 0) return;
    vertices = static_cast<GScreenVertex*>(TrackedNew(sizeof(GScreenVertex) * n));
    if (from) std::memcpy(vertices, from, sizeof(GScreenVertex) * n);
    // Two floats for each vertex, so five vertices take ten. Without a source the pairs are
    // zeroed, which keeps them readable in DrawMultitexture.
    second = static_cast<float*>(TrackedNew(sizeof(float) * 2 * n));
    if (secondFrom)
        std::memcpy(second, secondFrom, sizeof(float) * 2 * n);
    else
        std::memset(second, 0, sizeof(float) * 2 * n);
}

GDecalFragment::~GDecalFragment() {
    TrackedDelete(vertices);
    TrackedDelete(second);
}

void FreeDecalFragments(GDecalFragment* first) {
    while (first) {
        // The next pointer has to be read before the delete destroys it.
        GDecalFragment* next = first->next;
        delete first;
        first = next;
    }
}

int GDecalFragment::Draw(GDecalFragment& fragment, GRenderContext& context, bool clip) {
    const DecalRecord* record = FindDecalRecord(context, fragment.handle);
    if (!record) return 0;
    context.DrawPolygon(fragment.vertices, static_cast<int>(fragment.count), record->texture, 0, record->kind,
                        record->value, clip ? 1 : 0, 1);
    return 1;
}

int GDecalFragment::DrawMultitexture(GDecalFragment& fragment, GRenderContext& context, GTextureSurface* page,
                                     bool clip) {
    const DecalRecord* record = FindDecalRecord(context, fragment.handle);
    if (!record) return 0;
    // Modulating decals take no lightmap stage.
    if (record->kind == DecalRecord::kKindModulate) {
        context.DrawPolygon(fragment.vertices, static_cast<int>(fragment.count), record->texture, 0, record->kind,
                            record->value, clip ? 1 : 0, 1);
        return 1;
    }
    GRasterizer* rasterizer = CurrentRasterizer();
    // Returns 1 although nothing is drawn: a 0 would tell DrawDecalFragments that the record had
    // gone, and it would delete a live piece.
    if (!rasterizer || fragment.count > static_cast<uint32_t>(GRasterizer::kTwoTextureVertexCount)) return 1;
    for (uint32_t i = 0; i < fragment.count; ++i) {
        const GScreenVertex& v = fragment.vertices[i];
        // The vertices go into the rasterizer's shared array, since the draw call below is given
        // only their count. They must be filled in right before it.
        rasterizer->twoTextureVertices[i] = {
            v.x, v.y, v.z, v.rhw, v.diffuse, v.specular, v.u, v.v, fragment.second[2 * i], fragment.second[2 * i + 1]};
    }
    context.DrawPolygonMultitexture(static_cast<int>(fragment.count), record->texture, page, record->kind,
                                    record->value, clip ? 1 : 0, 1);
    return 1;
}

void DrawDecalFragments(GRenderContext& context, GSolidFace& face, bool clip, GTextureSurface* page) {
    // Holds the address of the pointer that leads to the current piece. After a removal it already
    // leads to the next one, so it advances only past pieces that stay.
    GDecalFragment** link = &face.decals;
    while (GDecalFragment* fragment = *link) {
        const int drawn = page ? GDecalFragment::DrawMultitexture(*fragment, context, page, clip)
                               : GDecalFragment::Draw(*fragment, context, clip);
        if (drawn) {
            link = &fragment->next;
            continue;
        }
        *link = fragment->next;
        delete fragment;
    }
}

namespace {

// The face view's transform takes the solid's own frame, where fragments lie, to view space.
void DrawFaceDecals(GRenderContext& context, GSolidFace& face, const GFaceView& view, bool clip,
                    GTextureSurface* page) {
    // Works on a copy, so the caller's context keeps its own transform.
    GRenderContext placed = context;
    placed.transform = &view.transform;
    DrawDecalFragments(placed, face, clip, page);
}

// Every program that has solids links this file, so face drawing always finds the decals' drawer.
const bool gDrawerInstalled = (SetFaceDecalDrawer(DrawFaceDecals), true);

} // namespace
