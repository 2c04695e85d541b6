// Drawing a solid's faces: back faces and hidden faces left out, vertices
// transformed once per pass, clipped only where a view's planes cut them,
// opaque faces drawn at once and translucent ones deferred.
#include <cmath>
#include <span>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GResource.h"
#include "engine/math/Clip.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GSolid.h"
#include "engine/world/SolidDrawing.h"

namespace {

// The value of lightingMode at which faces get their lightmap, in one pass or two.
constexpr int kLightmapped = 4;
constexpr int kOpaqueBlend = 1;
// Translucent faces fainter than this are not drawn.
constexpr uint16_t kFaintestAlpha = 5;

// The defaults hold when no game object exists: no lightmaps, full texture levels and no flow.
struct DrawSettings {
    int lightingMode = 3;
    bool multitexture = false;
    bool lowRes = false;
    float flowOffset = 0;
};

DrawSettings Settings() {
    DrawSettings s;
    if (const GEngine* game = gEngineGlobals->game) {
        s.lightingMode = game->lightingMode;
        s.multitexture = game->multitextureAllowed != 0;
        s.lowRes = game->lowResTextures != 0;
        s.flowOffset = game->textureFlowOffset;
    }
    return s;
}

// Scales red, green and blue by the light and keeps the alpha of colour. A channel of 128 under a
// light of 128 gives 64, and a light of 255 leaves it unchanged.
uint32_t Modulate(uint32_t colour, uint32_t light) {
    uint32_t out = colour & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((colour >> shift) & 0xFF) * ((light >> shift) & 0xFF) / 255) << shift;
    return out;
}

// Projects view-space vertices in place: screen position, depth, 1/w, and depth fog in the specular word.
void Project(GScreenVertex* v, int n, const GFaceView& view, const GFaceRasterizer::Projection& p, bool depthFog,
             float& nearest) {
    // Divides by the view depth, so vertices at z = 0 must have been clipped away before. Each z
    // is copied to a local because the field is overwritten with the projected depth, while
    // nearest needs the view depth.
    nearest = 1e30f;
    for (int i = 0; i < n; ++i) {
        const float z = v[i].z;
        if (depthFog && z > p.fogStart) {
            // Beyond the fog's end the factor stays at full fog, as the pipeline keeps it, instead of wrapping round.
            const float k = (z - p.fogStart) * p.fogScale;
            // The factor sits in the top byte, 255 for no fog and 0 for full fog. With a start of
            // 100 and a scale of 0.5, z = 300 gives a fade of 100 and a factor of 155.
            const uint32_t fade = k >= 255.0f ? 255u : static_cast<uint32_t>(k);
            v[i].specular = (view.fogColour & 0xFFFFFF) | (255u - fade) << 24;
        } else {
            v[i].specular = view.fogValue;
        }
        const float w = 1.0f / z;
        v[i].rhw = w;
        v[i].x = p.scaleX * v[i].x * w + p.centreX;
        // Screen y grows downwards while view y grows upwards, so this term is subtracted.
        v[i].y = p.centreY - p.scaleY * v[i].y * w;
        v[i].z = p.depthScale * w + p.depthOffset;
        if (z < nearest) nearest = z;
    }
}

// Where points lie against a view's planes: wholly outside one plane, or all inside every one.
// (Per plane rather than as bit codes, so any number of planes is right.)
struct Coverage {
    bool outside = false;
    bool inside = true;
};

// A point nearer than 0.01 to a plane counts as behind it. The result can be neither outside nor
// inside: the points straddle a plane, or lie past a corner of the view without being wholly
// behind one plane. Callers must then clip.
template <typename PointAt> Coverage Cover(const GFaceView& view, int count, PointAt pointAt) {
    Coverage c;
    for (int p = 0; p < view.planeCount && !c.outside; ++p) {
        int behind = 0;
        for (int i = 0; i < count; ++i)
            behind += view.planes[p].Distance(pointAt(i)) < 0.01f ? 1 : 0;
        if (behind == count && count > 0) c.outside = true;
        if (behind) c.inside = false;
    }
    return c;
}

} // namespace

// Picks a coarser level the farther the nearest vertex is; a depth of exactly 320 already gives
// level 1. The texture may have fewer levels, so the opaque draws cut the result down to its last
// one.
int TextureLevelForDepth(float nearest, bool lowResolution) {
    if (lowResolution) return nearest < 160 ? 0 : nearest < 300 ? 1 : nearest < 600 ? 2 : 3;
    return nearest < 320 ? 0 : nearest < 560 ? 1 : nearest < 800 ? 2 : 3;
}

// Corners shared between faces are transformed once, as long as their stamp equals vertexStamp.
// The stamp must change before the solid is drawn with another transform, or old positions would
// be reused.
void GSolid::CacheFaceVertices(const GFaceView& view, uint32_t face) {
    const GFacePolygon& polygon = polygons[face];
    for (uint32_t k = 0; k < polygon.cornerCount; ++k) {
        const uint32_t v = cornerVertices[polygon.firstCorner + k];
        if (vertexStamps[v] == vertexStamp) continue;
        GVector p;
        view.transform.TransformPoint(p, vertices[v]);
        vertexCache[v] = {p.x, p.y, p.z, 1.0f};
        vertexStamps[v] = vertexStamp;
    }
}

// Draws a node whole through the first view that contains its box, or piecewise through every view
// that cuts it. Only a whole draw stamps the node, so a node drawn in part can still be drawn
// through other views in the same pass. Mirror passes have a stamp of their own.
void GSolid::DrawCollisionTree(const GFaceView* const* views, int viewCount, GCollisionNode& node, bool clip,
                               GFaceRasterizer& rasterizer) {
    if (viewCount <= 0) return;
    const EngineGlobals& g = *gEngineGlobals;
    const bool mirror = views[0]->mirror;
    if (mirror ? node.mirrorPassStamp == g.mirrorPassNumber : node.viewPassStamp == g.viewPassNumber) return;
    const auto drawWhole = [&](const GFaceView& view) {
        for (int32_t i = 0; i < node.ChildCount(); ++i) {
            const GFaceView* one = &view;
            DrawCollisionTree(&one, 1, *node.Child(i), false, rasterizer);
        }
        DrawFaces(view, node.faces, node.faceCount, false, rasterizer);
        (mirror ? node.mirrorPassStamp : node.viewPassStamp) = mirror ? g.mirrorPassNumber : g.viewPassNumber;
    };
    // Without clipping the node is known to be inside, so the first view alone is enough.
    if (!clip) return drawWhole(*views[0]);

    // The box is tested in view space, where the planes lie. One transformation serves all the
    // views because they share a transform.
    GVector corners[8];
    GetBoxCorners(node.Box(), corners);
    for (GVector& c : corners)
        views[0]->transform.TransformPoint(c, c);
    constexpr int kMaxViews = 64;
    const GFaceView* partial[kMaxViews];
    int partialCount = 0;
    for (int v = 0; v < viewCount; ++v) {
        const Coverage c = Cover(*views[v], 8, [&](int i) { return corners[i]; });
        if (c.outside) continue;
        // Further views could only repeat faces this one draws completely, so the loop ends here,
        // even if earlier views were already noted as partial.
        if (c.inside) return drawWhole(*views[v]);
        if (partialCount < kMaxViews) partial[partialCount++] = views[v];
    }
    if (partialCount == 0) return;
    // Children are tested only against views that cut this box. This relies on child boxes lying
    // within their parent's.
    for (int32_t i = 0; i < node.ChildCount(); ++i)
        DrawCollisionTree(partial, partialCount, *node.Child(i), true, rasterizer);
    for (int v = 0; v < partialCount; ++v)
        DrawFaces(*partial[v], node.faces, node.faceCount, true, rasterizer);
}

// Drops hidden, back-facing and out-of-view faces, then sends each remaining one down the
// single-pass or two-pass route.
void GSolid::DrawFaces(const GFaceView& view, const uint16_t* list, uint32_t count, bool clip,
                       GFaceRasterizer& rasterizer) {
    const DrawSettings settings = Settings();
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t face = list[k];
        if (faces[face].flags & kFaceHidden) continue;
        // Seen from behind, or edge-on.
        if (!(FacePlane(face).Distance(view.eye) >= 0.01f)) continue;
        // Must come before the coverage test and the vertex builders, which read positions from
        // the cache.
        CacheFaceVertices(view, face);
        bool needsClip = false;
        if (clip) {
            const GFacePolygon& polygon = polygons[face];
            const Coverage c = Cover(view, polygon.cornerCount, [&](int i) {
                const GCachedVertex& cv = vertexCache[cornerVertices[polygon.firstCorner + static_cast<uint32_t>(i)]];
                return GVector{cv.x, cv.y, cv.z};
            });
            if (c.outside) continue;
            // A face wholly inside skips the clipper even though its node was cut by the view.
            needsClip = !c.inside;
        }
        if (settings.lightingMode == kLightmapped && settings.multitexture) {
            DrawFaceMultitexture(view, face, needsClip, rasterizer);
            continue;
        }
        DrawFace(view, face, needsClip, rasterizer);
        if (settings.lightingMode == kLightmapped) LightmapPass(view, face, needsClip, rasterizer);
    }
}

// Blends the lightmap over a face that DrawFace has just drawn, so it must run second. Faces that
// are translucent or have no page yield no vertices and end here.
void GSolid::LightmapPass(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer) {
    GScreenVertex v[kClipBufferVertices];
    const int n = BuildLightmapPassVertices(view, face, v, clip, rasterizer);
    if (n < 3) return;
    rasterizer.SetLightmapBlendMode();
    rasterizer.SetLightmapPage(0, FacePage(face));
    rasterizer.DrawFan(v, n);
}

// Builds the vertices in view space, clips them there, then projects them. Clipping has to come
// first, since the planes are in view space and projection overwrites the positions.
int GSolid::BuildFaceVertices(const GFaceView& view, uint32_t face, GScreenVertex* out, bool clip, float& nearestDepth,
                              int& level, const GFaceRasterizer& rasterizer) {
    const DrawSettings settings = Settings();
    const GSolidFace& f = faces[face];
    const GFacePolygon& polygon = polygons[face];
    const uint32_t* colours = FaceColours(face);
    const bool lit = view.lightColour != GFaceView::kNoLightColour;
    // Alpha goes in the top byte: alpha 128 with light 0x404040 gives 0x80404040. Vertex colours
    // replace this word entirely, alpha included.
    const uint32_t base = uint32_t{f.alpha} << 24 | (lit ? view.lightColour & 0xFFFFFF : 0xFFFFFF);
    const int n = polygon.cornerCount;
    GScreenVertex corners[kMaxFaceCorners];
    // The clipper reads one buffer and writes another, so corners go to a local array when
    // clipping and straight to out otherwise.
    GScreenVertex* v = clip ? corners : out;
    for (int k = 0; k < n; ++k) {
        const uint32_t corner = polygon.firstCorner + static_cast<uint32_t>(k);
        const GCachedVertex& cv = vertexCache[cornerVertices[corner]];
        const GTexCoord& t = texCoords[cornerTexCoords[corner]];
        v[k] = {cv.x, cv.y, cv.z, 1.0f, colours ? colours[k] : base, 0, t.u, t.v};
    }
    int count = n;
    if (clip) {
        // Colour is carried through the clip only when the corners have their own colours;
        // otherwise they all hold the same base.
        count = ClipPolygonVertices(std::span<GScreenVertex>(out, kClipBufferVertices), corners, n, view.planes,
                                    view.planeCount, colours ? kClipWordColour : 0);
        if (count < 3) return 0;
    }
    Project(out, count, view, rasterizer.GetProjection(), true, nearestDepth);
    for (int i = 0; i < count; ++i) {
        // Only vertex colours are scaled here, because base already contains the light colour.
        if (colours && lit) out[i].diffuse = Modulate(out[i].diffuse, view.lightColour);
        if (f.flags & kFaceFlowing) out[i].u += settings.flowOffset;
    }
    level = TextureLevelForDepth(nearestDepth, settings.lowRes);
    return count;
}

// Runs the same corners through the same planes as BuildFaceVertices, so the two outputs can be
// matched corner by corner.
int GSolid::BuildLightmapPassVertices(const GFaceView& view, uint32_t face, GScreenVertex* out, bool clip,
                                      const GFaceRasterizer& rasterizer) {
    const GSolidFace& f = faces[face];
    if (f.pageIndex == -1 || (f.flags & kFaceTranslucent) || !FacePage(face)) return 0;
    const GFacePolygon& polygon = polygons[face];
    const int n = polygon.cornerCount;
    GScreenVertex corners[kMaxFaceCorners];
    GScreenVertex* v = clip ? corners : out;
    for (int k = 0; k < n; ++k) {
        const uint32_t corner = polygon.firstCorner + static_cast<uint32_t>(k);
        const GCachedVertex& cv = vertexCache[cornerVertices[corner]];
        const GTexCoord& t = texCoords[cornerTexCoords[corner]];
        // Lightmap coordinates are the texture coordinates scaled and shifted into the page: u = 2
        // with scale 0.25 and offset 0.5 gives 1.0. White keeps the vertex colour from tinting the
        // light.
        v[k] = {cv.x,
                cv.y,
                cv.z,
                1.0f,
                0xFFFFFFFF,
                0,
                t.u * f.lightmapScaleU + f.lightmapOffsetU,
                t.v * f.lightmapScaleV + f.lightmapOffsetV};
    }
    int count = n;
    if (clip) {
        count = ClipPolygonVertices(std::span<GScreenVertex>(out, kClipBufferVertices), corners, n, view.planes,
                                    view.planeCount, 0);
        if (count < 3) return 0;
    }
    float nearest;
    // Depth fog is left off, as the base pass has already applied it.
    Project(out, count, view, rasterizer.GetProjection(), false, nearest);
    return count;
}

// Opaque faces are drawn at once with their decals; translucent ones are handed over with their
// nearest depth, to be drawn later.
void GSolid::DrawFace(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer) {
    GScreenVertex v[kClipBufferVertices];
    float nearest;
    int level;
    const int n = BuildFaceVertices(view, face, v, clip, nearest, level, rasterizer);
    if (n < 3) return;
    GSolidFace& f = faces[face];
    rasterizer.CountFace();
    if (!(f.flags & kFaceTranslucent)) {
        const int levels = rasterizer.TextureLevelCount(f.texture);
        // With three levels a request for level 3 becomes 2; with none it becomes 0.
        if (level >= levels) level = levels > 0 ? levels - 1 : 0;
        rasterizer.SetBlendMode(kOpaqueBlend);
        rasterizer.SetTexture(0, f.texture, level);
        rasterizer.DrawFan(v, n);
        rasterizer.DrawDecals(f, view, clip, nullptr);
        return;
    }
    if (f.alpha < kFaintestAlpha) return;
    const int mode =
        rasterizer.TextureHasAlpha(f.texture) ? GFaceRasterizer::kModeAlphaTexture : GFaceRasterizer::kModeTranslucent;
    rasterizer.DeferPolygon(v, n, nearest, mode, level, f.texture, &f, view.transform);
}

// Draws texture and lightmap in one go where it can. A face without a page falls back to DrawFace,
// and one with vertex colours takes the two-pass route.
void GSolid::DrawFaceMultitexture(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer) {
    GSolidFace& f = faces[face];
    GLightmapPage* page = FacePage(face);
    if (!page) return DrawFace(view, face, clip, rasterizer);
    if (FaceColours(face)) {
        DrawFace(view, face, clip, rasterizer);
        return LightmapPass(view, face, clip, rasterizer);
    }
    // The lightmap coordinates follow the texture coordinates through the clip.
    GScreenVertex v[kClipBufferVertices], lm[kClipBufferVertices];
    float nearest;
    int level;
    const int n = BuildFaceVertices(view, face, v, clip, nearest, level, rasterizer);
    if (n < 3) return;
    rasterizer.CountFace();
    // Translucent faces are deferred with their texture alone; the lightmap is not used for them.
    if (f.flags & kFaceTranslucent) {
        if (f.alpha < kFaintestAlpha) return;
        const int mode = rasterizer.TextureHasAlpha(f.texture) ? GFaceRasterizer::kModeAlphaTexture
                                                               : GFaceRasterizer::kModeTranslucent;
        rasterizer.DeferPolygon(v, n, nearest, mode, level, f.texture, &f, view.transform);
        return;
    }
    // Corners are paired by index below, so both builds must give the same number; otherwise the
    // face is drawn without its lightmap.
    if (BuildLightmapPassVertices(view, face, lm, clip, rasterizer) != n) return DrawFace(view, face, clip, rasterizer);
    GScreenVertex2 both[kClipBufferVertices];
    // Position, colour and fog come from the texture build; only the second pair of coordinates
    // comes from the lightmap build.
    for (int i = 0; i < n; ++i)
        both[i] = {v[i].x, v[i].y, v[i].z, v[i].rhw, v[i].diffuse, v[i].specular, v[i].u, v[i].v, lm[i].u, lm[i].v};
    const int levels = rasterizer.TextureLevelCount(f.texture);
    if (level >= levels) level = levels > 0 ? levels - 1 : 0;
    rasterizer.SetBlendMode(kOpaqueBlend);
    rasterizer.SetTexture(0, f.texture, level);
    rasterizer.SetLightmapPage(1, page);
    rasterizer.DrawFan2(both, n);
    // The page goes along to the decals here, whereas DrawFace passes null.
    rasterizer.DrawDecals(f, view, clip, page);
}
