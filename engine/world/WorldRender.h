#pragma once
// How the solids' face drawing reaches the render layer: a face view made
// from a render context, a face rasteriser over the current rasteriser, the
// lightmap pages as texture surfaces, and the hooks the render layer asks of
// the world (installed when a program starts; calling again does no harm).
#include <cstdint>

#include "engine/world/SolidDrawing.h"

class GRasterizer;
class GRenderContext;
class GTextureSurface;
struct GSolidFace;

// The context as face drawing reads it: its transform, planes, eye, light colour and fog.
GFaceView FaceViewOf(const GRenderContext& context);

// Faces drawn and deferred through the engine's current rasteriser.
class RenderFaceRasterizer : public GFaceRasterizer {
public:
    // stable: a transform that outlives the frame's drawing (the context's, or one in the
    // scratch arena); deferred polygons whose view matches it keep it instead of a copy.
    RenderFaceRasterizer(GRasterizer& rasterizer, GRenderContext& context, const GTransform* stable);

    const Projection& GetProjection() const override { return projection_; }
    void SetBlendMode(int mode) override;
    void SetLightmapBlendMode() override;
    int TextureLevelCount(GResource* texture) override;
    bool TextureHasAlpha(GResource* texture) override;
    void SetTexture(int stage, GResource* texture, int level) override;
    void SetLightmapPage(int stage, GLightmapPage* page) override;
    void DrawFan(const GScreenVertex* vertices, int count) override;
    void DrawFan2(const GScreenVertex2* vertices, int count) override;
    bool DeferPolygon(const GScreenVertex* vertices, int count, float nearestDepth, int renderMode, int level,
                      GResource* texture, GSolidFace* face, const GTransform& view) override;
    void DrawDecals(GSolidFace& face, const GFaceView& view, bool clip, GLightmapPage* page) override;
    void CountFace() override;

private:
    GRasterizer& rasterizer_;
    GRenderContext& context_;
    const GTransform* stable_;
    Projection projection_;
};

// The page as a texture surface of the device, its texels copied in once per frame
// it is drawn in; null without a device.
GTextureSurface* LightmapPageSurface(GLightmapPage* page);
// Drops every page surface (at the end of a program, or when the device goes).
void ReleaseLightmapPageSurfaces();

// Draws a face's decal fragments right after the face (page: the two-stage form with
// that lightmap surface, null: one stage); the decal code installs it.
using FaceDecalDrawer = void (*)(GRenderContext& context, GSolidFace& face, const GFaceView& view, bool clip,
                                 GTextureSurface* page);
void SetFaceDecalDrawer(FaceDecalDrawer drawer);

// The world's side of the render layer's hooks: the scene's world solid for
// render contexts and the world faces of deferred polygons.
void InstallWorldRenderHooks();
