#pragma once
// Blended polygons (render modes 9 and above) kept, already projected, until
// the opaque picture is drawn; then sorted far to near and drawn
// (GRenderContext::DrawDeferredList).
#include <cstdint>

#include "engine/math/ScreenVertex.h"

class GRenderContext;
class GTexture;
class GTextureSurface;
struct GSolidFace;
struct GTransform;

struct DeferredPolygon {
    GScreenVertex* vertices = nullptr; // in the rasteriser's scratch memory
    GTexture* texture = nullptr;
    GSolidFace* face = nullptr; // the world face it came from, or null
    float depth = 0;            // view depth; larger is farther
    uint16_t vertexCount = 0;
    uint8_t level = 0; // mip level
    uint8_t mode = 0;  // render mode
    const GTransform* transform = nullptr;
};

// Face flags the list reads.
inline constexpr uint16_t kDeferredFaceMirror = 0x0040;
inline constexpr uint16_t kDeferredFaceFlowing = 0x0080;

// What the list needs to know of a world face.
struct DeferredFaceInfo {
    uint16_t flags = 0;
    bool hasLightmap = false; // the face has a page index in its lightmap cell
    float scaleU = 0, scaleV = 0, offsetU = 0, offsetV = 0;
};

// The world's faces as the list sees them; the world layer installs its source.
// Without one, faces are plain: no flags, no lightmap, no decals.
class DeferredFaceSource {
public:
    virtual ~DeferredFaceSource() = default;
    virtual DeferredFaceInfo Describe(const GSolidFace& face) = 0;
    // The face's lightmap page from its cell, which is stamped with the frame and
    // has its pages built when needed; null when the cell has no page of that index.
    virtual GTextureSurface* LightmapPage(GRenderContext& context, GSolidFace& face) = 0;
    // The face's decal fragments, in their two-texture form with the page when
    // one is given; fragments whose decal has gone are unlinked and deleted.
    virtual void DrawDecals(GRenderContext& context, GSolidFace& face, GTextureSurface* page) = 0;
};

void SetDeferredFaceSource(DeferredFaceSource* source);
DeferredFaceSource* GetDeferredFaceSource();

// The drawing order as a strict weak order: additive polygons drawn without a
// depth test (mode 17) last, mirror faces first, the rest far to near; ties keep
// the order the records were added in.
bool DeferredDrawsBefore(const DeferredPolygon* a, const DeferredPolygon* b);
