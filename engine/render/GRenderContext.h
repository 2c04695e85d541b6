#pragma once
// One view of one frame: the transform into the camera's scaled view space, the
// clip planes of the view, the eye and a colour scale. Its draw operations
// transform, clip, project (depth and fog) and hand polygons to the rasteriser,
// or defer the translucent ones. Contexts come from the rasteriser's pool.
#include <cstdint>

#include "engine/math/GBounds.h"
#include "engine/math/GPlane.h"
#include "engine/math/GTransform.h"
#include "engine/math/GVector.h"
#include "engine/math/ScreenVertex.h"

class GRenderable;
class GResource;
class GTexture;
class GTextureSurface;
struct DeferredPolygon;

// The most vertices a polygon may have on its way through the pipeline, after clipping too.
inline constexpr int kPipelineVertices = 99;

class GRenderContext {
public:
    // 0 when no scratch memory was left for the planes. parent null: the context
    // itself; colourScale null: the engine's colour multipliers.
    int Init(GResource* scene, const GVector& eye, const GTransform* transform, int mirrored, int planeCount,
             int makeFrustum, GRenderContext* parent, const float* colourScale);
    // Planes 0 to count + 1: the parent's far plane, an edge plane through the eye
    // per portal edge, and the portal's own plane just beyond its first point.
    void BuildPortalPlanes(const GRenderContext& parent, const GVector* points, int count, const GPlane& portal);
    // Components above 1.0 are kept as 1.0 in the diffuse colour; their excess becomes the overbright colour.
    void SetColorScale(float r, float g, float b);
    void ScaleVertexColours(GScreenVertex* vertices, int count) const;
    // 0 outside, 1 wholly inside, 2 crossing the planes.
    int CullBox(const GBounds& box) const;

    // Vertices in object space. Polygons of more than kPipelineVertices corners are refused.
    void DrawPolygon(const GScreenVertex* vertices, int count, GTexture* texture, int defer, int mode, int alpha,
                     int clip, int colourFlag);
    // Vertices in the rasteriser's two-texture buffer, object space.
    void DrawPolygonMultitexture(int count, GTexture* texture, GTextureSurface* lightmap, int mode, int alpha, int clip,
                                 int colourFlag);
    // Vertices in view space; colour is ARGB.
    void DrawTexturedPolygon(const GScreenVertex* vertices, int count, GTexture* texture, int level, uint32_t colour,
                             int mode);
    // Vertices already projected; index triples (a partial last triple is not drawn).
    void DrawIndexedTriangles(GScreenVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                              GTexture* texture, int level);
    // Vertices in view space; index pairs.
    void DrawLines(const GScreenVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   uint32_t colour);
    // Vertices in view space, drawn behind everything (near and far planes not clipped).
    void DrawSkyPolygon(const GScreenVertex* vertices, int count, GTexture* texture);
    // Sorts the records and draws them through this context.
    void DrawDeferredList(DeferredPolygon* records, int count);

    // The shared projection of a view-space vertex (x, y, z in place), with the depth bias.
    void Project(GScreenVertex& vertex, float bias) const;
    void Project(GScreenVertex2& vertex, float bias) const;
    // The specular word for a view depth: the overbright colour, with the fog factor as alpha past fog start.
    uint32_t FogSpecular(float depth) const;

    const GTransform* transform = nullptr;
    int32_t mirrored = 0;
    int32_t reserved = 0;
    GRenderContext* parent = nullptr;
    GResource* scene = nullptr;
    GRenderable* world = nullptr;
    GPlane* planes = nullptr; // scratch memory
    int32_t planeCount = 0;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t overbright = 0xFF000000;
    GVector eye{0, 0, 0};
    float colourScale[3] = {1, 1, 1};
};

// The scene's world solid, for GRenderContext::Init; the scene layer installs it.
using SceneWorldLookup = GRenderable* (*)(GResource* scene);
void SetSceneWorldLookup(SceneWorldLookup lookup);

// The level's surface of a texture (loaded first), the level clamped to its levels; null for none.
GTextureSurface* TextureSurfaceOf(GTexture* texture, int level);

// The seal of a mirror: view-space points drawn as a faint red fan that writes depth 0.5 behind them.
void DrawMirrorSeal(const GVector* points, int count);
// Four screen vertices drawn as a blended fan without depth test; count is not used.
void DrawScreenQuad(const GScreenVertex* vertices, int count, GTexture* texture);
GPlane SetPlaneFromNormal(const GVector& normal, float distance);

// The key of a face's texture in the solid whose cell is being read, equal for faces sharing a
// texture; the cell reader sets it. Keys, not addresses, so a scene sorts the same on every run.
using FaceTextureLookup = uint32_t (*)(uint16_t face);
void SetFaceTextureLookup(FaceTextureLookup lookup);
// -1, 0 or 1 by the faces' texture keys; 0 while no cell is being read.
int CompareFacesByTexture(uint16_t a, uint16_t b);
