// Face drawing over the current rasteriser, lightmap pages as device
// surfaces, and the hooks the render layer asks of the world.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/DeferredPolygon.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GSolidFace.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/WorldRender.h"

namespace {

// Null until SetFaceDecalDrawer is called; both places that draw decals test it first.
FaceDecalDrawer gDecalDrawer = nullptr;

// Null for a null resource and for one of another type, so callers need a single test.
GTexture* AsTexture(GResource* texture) {
    return dynamic_cast<GTexture*>(texture);
}

// Page surfaces live from frame to frame; a page not drawn for a few frames
// (it may have been freed, its address reused) loses its surface.
struct PageSurface {
    std::unique_ptr<GTextureSurface> surface;
    uint32_t frame = 0;
    uint32_t revision = 0;
};
// A page last asked for in frame 10 keeps its surface through the sweeps of frames 11 and 12 and
// loses it in that of frame 13, where 13 - 10 exceeds 2.
constexpr uint32_t kPageSurfaceFrames = 2;
using PageSurfaces = std::unordered_map<const GLightmapPage*, PageSurface>;
// Never destroyed: at exit the device the surfaces came from may be gone already.
PageSurfaces& Surfaces() {
    static auto* surfaces = new PageSurfaces;
    return *surfaces;
}
uint32_t gPageSweepFrame = 0;

// The loop runs at most once for a frame number, however many pages are drawn. The unsigned
// difference survives a wrapping counter: an entry at 0xFFFFFFFF seen in frame 1 has age 2.
void SweepPageSurfaces(uint32_t frame) {
    if (gPageSweepFrame == frame) return;
    gPageSweepFrame = frame;
    PageSurfaces& all = Surfaces();
    for (auto it = all.begin(); it != all.end();)
        it = frame - it->second.frame > kPageSurfaceFrames ? all.erase(it) : std::next(it);
}

// Goes row by row because the surface's pitch, counted in bytes, may differ from the page's packed
// rows of kSize 16-bit texels. Rows and columns stop at the smaller of the two sizes.
void CopyTexels(const GLightmapPage& page, GTextureSurface& surface) {
    uint16_t* texels = surface.Lock();
    if (!texels) return;
    const int rows = surface.height < GLightmapPage::kSize ? surface.height : GLightmapPage::kSize;
    const int columns = surface.width < GLightmapPage::kSize ? surface.width : GLightmapPage::kSize;
    for (int y = 0; y < rows; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(texels) + static_cast<size_t>(y) * surface.pitch,
                    page.texels + y * GLightmapPage::kSize, static_cast<size_t>(columns) * 2);
    surface.Unlock();
}

class WorldFaceSource : public DeferredFaceSource {
public:
    DeferredFaceInfo Describe(const GSolidFace& face) override {
        DeferredFaceInfo info;
        info.flags = face.flags;
        info.hasLightmap = face.pageIndex != -1;
        info.scaleU = face.lightmapScaleU;
        info.scaleV = face.lightmapScaleV;
        info.offsetU = face.lightmapOffsetU;
        info.offsetV = face.lightmapOffsetV;
        return info;
    }
    // The cell index is checked before Cell uses it, and a pageIndex of -1 before GetPage does; a
    // null result means the face has no lightmap surface.
    GTextureSurface* LightmapPage(GRenderContext& context, GSolidFace& face) override {
        auto* world = dynamic_cast<GWSolid*>(context.world);
        if (!world || face.pageIndex == -1 || face.lightmapCell >= world->CellCount()) return nullptr;
        return LightmapPageSurface(world->Cell(face.lightmapCell)->GetPage(face.pageIndex));
    }
    // The view is rebuilt from the context passed in and clip is fixed to true, whereas
    // RenderFaceRasterizer::DrawDecals hands on its caller's view and clip.
    void DrawDecals(GRenderContext& context, GSolidFace& face, GTextureSurface* page) override {
        if (gDecalDrawer && face.decals) gDecalDrawer(context, face, FaceViewOf(context), true, page);
    }
};

WorldFaceSource gFaceSource;

GRenderable* SceneWorld(GResource* scene) {
    auto* owner = dynamic_cast<GWorldScene*>(scene);
    return owner ? owner->World() : nullptr;
}

} // namespace

GFaceView FaceViewOf(const GRenderContext& context) {
    GFaceView view;
    if (context.transform) view.transform = *context.transform;
    // A pointer to the context's planes, not a copy, so the view must not outlive them.
    view.planes = context.planes;
    view.planeCount = context.planeCount;
    view.eye = context.eye;
    // All bits set means no light colour. Masking keeps other values apart from that marker:
    // 0xFF804020 gives 0x804020, and 0x80FFFFFF gives 0xFFFFFF.
    view.lightColour = context.diffuse == 0xFFFFFFFF ? GFaceView::kNoLightColour : context.diffuse & 0xFFFFFF;
    view.fogColour = context.overbright & 0xFFFFFF;
    view.fogValue = context.overbright;
    view.mirror = context.mirrored != 0;
    return view;
}

RenderFaceRasterizer::RenderFaceRasterizer(GRasterizer& rasterizer, GRenderContext& context, const GTransform* stable)
    : rasterizer_(rasterizer), context_(context), stable_(stable) {
    const GRasterizer& r = rasterizer;
    // Filled by position, so the order must match Projection's members; the half sizes land in
    // scaleX and scaleY. The values are copied, so later changes in the rasteriser do not reach
    // this object.
    projection_ = {r.centreX, r.centreY, r.halfWidthF, r.halfHeightF, r.zScale,
                   r.zOffset, r.nearZ,   r.fogStart,   r.fogScale};
}

void RenderFaceRasterizer::SetBlendMode(int mode) {
    rasterizer_.SetMode(mode);
}

void RenderFaceRasterizer::SetLightmapBlendMode() {
    rasterizer_.SetMode(rasterizer_.lightmapMode);
}

// The result is at least 1, so count - 1 can serve as the last level. The count is read after
// EnsureLoaded because loading may set it.
int RenderFaceRasterizer::TextureLevelCount(GResource* texture) {
    GTexture* t = AsTexture(texture);
    if (!t) return 1;
    t->EnsureLoaded();
    return t->levelCount > 0 ? t->levelCount : 1;
}

bool RenderFaceRasterizer::TextureHasAlpha(GResource* texture) {
    const GTextureSurface* level = TextureSurfaceOf(AsTexture(texture), 0);
    return level && (level->flags & GTextureSurface::kAlphaKind);
}

void RenderFaceRasterizer::SetTexture(int stage, GResource* texture, int level) {
    rasterizer_.SetTexture(TextureSurfaceOf(AsTexture(texture), level), stage);
}

void RenderFaceRasterizer::SetLightmapPage(int stage, GLightmapPage* page) {
    rasterizer_.SetTexture(LightmapPageSurface(page), stage);
}

void RenderFaceRasterizer::DrawFan(const GScreenVertex* vertices, int count) {
    if (count < 3) return;
    rasterizer_.DrawPrimitive(kTriangleFan, kScreenVertexFormat, vertices, static_cast<uint32_t>(count), kNoClipFlags);
}

// Only a positive mode is negated: 5 becomes -5 for the first fan and stays -5 for the next, where
// a plain sign flip would switch back.
void RenderFaceRasterizer::DrawFan2(const GScreenVertex2* vertices, int count) {
    if (count < 3) return;
    // Both stages in one pass: the mode's row through the multitexture shader.
    if (rasterizer_.currentMode > 0) rasterizer_.SetMode(-rasterizer_.currentMode);
    rasterizer_.DrawPrimitive(kTriangleFan, kScreenVertex2Format, vertices, static_cast<uint32_t>(count), kNoClipFlags);
}

bool RenderFaceRasterizer::DeferPolygon(const GScreenVertex* vertices, int count, float nearestDepth, int renderMode,
                                        int level, GResource* texture, GSolidFace* face, const GTransform& view) {
    // The list keeps the transform until it is drawn, after this view's drawing is over.
    const GTransform* kept = stable_;
    // The comparison is bytewise, so transforms equal in value but not in bits, such as 0 and -0,
    // merely cost a copy. The copy goes to scratch because view belongs to the caller.
    if (!kept || std::memcmp(kept, &view, sizeof view) != 0) {
        auto* copy = static_cast<GTransform*>(rasterizer_.AllocScratch(sizeof(GTransform)));
        if (!copy) return false;
        *copy = view;
        kept = copy;
    }
    return rasterizer_.Defer(vertices, count, AsTexture(texture), face, nearestDepth, level, renderMode, kept);
}

// A null page asks for the one-stage form, and a page whose surface could not be made ends up
// there too.
void RenderFaceRasterizer::DrawDecals(GSolidFace& face, const GFaceView& view, bool clip, GLightmapPage* page) {
    if (gDecalDrawer && face.decals)
        gDecalDrawer(context_, face, view, clip, page ? LightmapPageSurface(page) : nullptr);
}

void RenderFaceRasterizer::CountFace() {
    ++rasterizer_.polysInView;
}

GTextureSurface* LightmapPageSurface(GLightmapPage* page) {
    if (!page) return nullptr;
    const uint32_t frame = gEngineGlobals->frameNumber;
    // Must come before the lookup: the sweep can erase this very page's old entry, which would
    // leave the reference below dangling.
    SweepPageSurfaces(frame);
    PageSurface& entry = Surfaces()[page];
    if (!entry.surface) {
        // One pass with the texture (second stage) where multitexturing is on, a pass of its own otherwise.
        const GEngine* game = gEngineGlobals->game;
        const bool secondStage = game && game->multitextureAllowed;
        entry.surface = CreateTextureSurface(page->mono ? kAlphaTexture : kOpaqueTexture);
        if (!entry.surface || !entry.surface->CreateTexture(GLightmapPage::kSize, GLightmapPage::kSize, secondStage)) {
            // Removes the empty entry as well, so the next call starts again from creation. The
            // entry reference is dead from here on.
            Surfaces().erase(page);
            return nullptr;
        }
        // A number other than the current frame makes the copy below run. In frame 0, a new entry
        // for a page at revision 0 would otherwise match on both fields and stay unfilled.
        entry.frame = frame - 1;
    }
    // The first request in a frame copies the texels, and later ones reuse them unless the
    // revision has changed since. The copy in each new frame also refreshes an entry whose page
    // address was reused before the sweep dropped it.
    if (entry.frame != frame || entry.revision != page->revision) {
        entry.frame = frame;
        entry.revision = page->revision;
        CopyTexels(*page, *entry.surface);
    }
    return entry.surface.get();
}

// Destroys the surfaces that LightmapPageSurface has handed out, so nothing may still draw with
// those pointers. A page asked for later gets a new surface.
void ReleaseLightmapPageSurfaces() {
    Surfaces().clear();
}

void SetFaceDecalDrawer(FaceDecalDrawer drawer) {
    gDecalDrawer = drawer;
}

void InstallWorldRenderHooks() {
    SetSceneWorldLookup(SceneWorld);
    SetDeferredFaceSource(&gFaceSource);
}
