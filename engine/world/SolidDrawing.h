#pragma once
// What drawing a solid's faces needs of a render context and of the
// rasteriser. The camera's render context and the rasterisers provide these;
// the solids draw through them only.
#include <cstdint>

#include "engine/math/GPlane.h"
#include "engine/math/GTransform.h"
#include "engine/math/ScreenVertex.h"

class GResource;
struct GLightmapPage;
struct GSolidFace;

// The view a face is drawn in: the render context as solid drawing reads it.
struct GFaceView {
    static constexpr uint32_t kNoLightColour = 0xFFFFFFFF;

    GTransform transform = kIdentityTransform; // the solid's frame to view space
    const GPlane* planes = nullptr;            // view space: near, far, then the sides
    int planeCount = 0;
    GVector eye{0, 0, 0};                  // in the solid's frame
    uint32_t lightColour = kNoLightColour; // low 24 bits 0x00RRGGBB, or none
    uint32_t fogColour = 0;                // low 24 bits
    uint32_t fogValue = 0xFF000000;        // the specular word without depth fog
    bool mirror = false;                   // a view inside a mirror
};

class GFaceRasterizer {
public:
    struct Projection {
        float centreX = 0, centreY = 0, scaleX = 1, scaleY = 1;
        float depthScale = 1, depthOffset = 0, nearPlane = 1;
        float fogStart = 1e8f, fogScale = 0;
    };
    // Deferred polygons take one of these render modes.
    static constexpr int kModeAlphaTexture = 10;
    static constexpr int kModeTranslucent = 13;

    virtual ~GFaceRasterizer() = default;
    virtual const Projection& GetProjection() const = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetLightmapBlendMode() = 0;
    // Loads the texture when needed.
    virtual int TextureLevelCount(GResource* texture) = 0;
    virtual bool TextureHasAlpha(GResource* texture) = 0;
    virtual void SetTexture(int stage, GResource* texture, int level) = 0;
    virtual void SetLightmapPage(int stage, GLightmapPage* page) = 0;
    // Triangle fans of projected vertices, with the rasteriser's own clipping and extent updates off.
    virtual void DrawFan(const GScreenVertex* vertices, int count) = 0;
    virtual void DrawFan2(const GScreenVertex2* vertices, int count) = 0;
    // A translucent polygon for the far-to-near pass: false when the deferred list or the frame's scratch is full.
    virtual bool DeferPolygon(const GScreenVertex* vertices, int count, float nearestDepth, int renderMode, int level,
                              GResource* texture, GSolidFace* face, const GTransform& view) = 0;
    // The face's decal fragments, right after the face (page: the two-stage form).
    virtual void DrawDecals(GSolidFace&, const GFaceView&, bool /*clip*/, GLightmapPage* /*page*/) {}
    // Counts of drawn faces and polygons, for the statistics display.
    virtual void CountFace() {}
};

// The texture level for the nearest depth of a face.
int TextureLevelForDepth(float nearestDepth, bool lowResolution);
