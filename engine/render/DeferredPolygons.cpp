// The deferred translucent polygons: their order and their drawing, with the
// lightmap of a world face in one multitexture pass or a second pass.
#include <algorithm>
#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/DeferredPolygon.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"

namespace {

// A borrowed pointer that is not deleted here; whoever installs a source must keep it alive until
// it is replaced or set to null.
DeferredFaceSource* gFaceSource = nullptr;

DeferredFaceInfo Describe(const DeferredPolygon& d) {
    return d.face && gFaceSource ? gFaceSource->Describe(*d.face) : DeferredFaceInfo{};
}

// 0 mirror faces, 1 the rest, 2 additive polygons drawn without a depth test.
int OrderClass(const DeferredPolygon& d) {
    // Tested before the face flags, so a mode 17 polygon goes last even when its face is a mirror.
    if (d.mode == 17) return 2;
    return (Describe(d).flags & kDeferredFaceMirror) ? 0 : 1;
}

// A NaN depth would compare as a tie with every other depth, which breaks the strict weak order
// std::sort depends on. Taking it as 0 keeps the order consistent.
float SortDepth(const DeferredPolygon& d) {
    return std::isnan(d.depth) ? 0.0f : d.depth;
}

// Takes the flow offset out before scaling, so the lightmap stays put while the texture moves.
// With u = 3, scroll 1, scale 0.25 and offset 0.5 the result is (3 - 1) * 0.25 + 0.5 = 1.
float LightmapU(float u, float scroll, const DeferredFaceInfo& f) {
    return (u - scroll) * f.scaleU + f.offsetU;
}

} // namespace

void SetDeferredFaceSource(DeferredFaceSource* source) {
    gFaceSource = source;
}

DeferredFaceSource* GetDeferredFaceSource() {
    return gFaceSource;
}

bool DeferredDrawsBefore(const DeferredPolygon* a, const DeferredPolygon* b) {
    const int ca = OrderClass(*a), cb = OrderClass(*b);
    if (ca != cb) return ca < cb;
    const float da = SortDepth(*a), db = SortDepth(*b);
    if (da != db) return da > db;
    return a < b; // records lie in one array: the earlier one first
}

void GRenderContext::DrawDeferredList(DeferredPolygon* records, int count) {
    GRasterizer* r = CurrentRasterizer();
    GEngine* engine = gEngineGlobals->game;
    if (!r || !engine || !engine->alphaBlending || !records || count <= 0) return;
    // Records past the capacity are dropped in the order they were added, before sorting, because
    // the pointer array has a fixed size.
    count = std::min(count, GRasterizer::kDeferredCapacity);
    DeferredPolygon* order[GRasterizer::kDeferredCapacity];
    for (int i = 0; i < count; ++i)
        order[i] = &records[i];
    // Only the pointers move. The tie-break compares record addresses, which gives equal depths a
    // fixed order although std::sort is not stable. The comparison asks the face source again and
    // again, so its flags must not change during the sort.
    std::sort(order, order + count, DeferredDrawsBefore);

    const GTransform* saved = transform;
    const bool lightmapped = engine->lightingMode == 4;
    for (int i = 0; i < count; ++i) {
        DeferredPolygon& d = *order[i];
        // Set before the face source is called, as it is handed this context; the caller's
        // transform is put back after the loop.
        transform = d.transform;
        const DeferredFaceInfo face = Describe(d);
        const float scroll = (face.flags & kDeferredFaceFlowing) ? engine->textureFlowOffset : 0.0f;
        GTextureSurface* page = nullptr;
        const bool facePage = d.face && gFaceSource && face.hasLightmap;
        if (facePage) page = gFaceSource->LightmapPage(*this, *d.face);

        // The one-pass path needs the shader, lighting mode 4, a page and a polygon that fits the
        // two-texture buffer. Otherwise the polygon is drawn below, with the lightmap as a second
        // pass.
        if (engine->multitextureShader && lightmapped && page && d.vertexCount <= GRasterizer::kTwoTextureVertexCount) {
            for (int k = 0; k < d.vertexCount; ++k) {
                const GScreenVertex& v = d.vertices[k];
                GScreenVertex2& out = r->twoTextureVertices[k];
                out = GScreenVertex2{v.x, v.y, v.z, v.rhw, v.diffuse, v.specular, v.u, v.v, 0, 0};
                out.u2 = LightmapU(v.u, scroll, face);
                out.v2 = v.v * face.scaleV + face.offsetV;
            }
            // A negative mode asks for the same states with multitexturing on, so mode 12 is
            // passed as -12.
            r->SetMode(-static_cast<int>(d.mode));
            r->SetTexture(TextureSurfaceOf(d.texture, d.level), 0);
            r->SetTexture(page, 1);
            r->DrawPrimitive(kTriangleFan, kScreenVertex2Format, r->twoTextureVertices, d.vertexCount, kNoClipFlags);
            gFaceSource->DrawDecals(*this, *d.face, page);
            continue;
        }

        r->SetMode(d.mode);
        r->SetTexture(TextureSurfaceOf(d.texture, d.level), 0);
        r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, d.vertices, d.vertexCount, kNoClipFlags);
        if (d.face && gFaceSource) gFaceSource->DrawDecals(*this, *d.face, nullptr);
        if (page && lightmapped) {
            r->SetMode(r->lightmapMode);
            r->SetTexture(page, 0);
            // Overwrites the record's own coordinates, so this has to follow the first draw, and
            // the records serve for one drawing only.
            for (int k = 0; k < d.vertexCount; ++k) {
                GScreenVertex& v = d.vertices[k];
                v.u = LightmapU(v.u, scroll, face);
                v.v = v.v * face.scaleV + face.offsetV;
            }
            r->DrawPrimitive(kTriangleFan, kScreenVertexFormat, d.vertices, d.vertexCount, kNoClipFlags);
        }
    }
    transform = saved;
}
