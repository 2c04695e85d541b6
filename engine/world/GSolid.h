#pragma once
// Base of every piece of level geometry: its vertices, planes and faces as
// read from the scene file, the plane tree that locates points and answers
// ray queries, and the contact tests over collision trees.
#include <cstdint>

#include "engine/GRenderable.h"
#include "engine/PtrArray.h"
#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"
#include "engine/world/GBspNode.h"
#include "engine/world/GSolidFace.h"
#include "engine/world/GSolidHit.h"
#include "engine/world/TrackedArray.h"

class GCell;
class GCollisionNode;
class GDecal;
class GFaceRasterizer;
struct GFaceView;
struct GScreenVertex;
class GStream;
struct GDynamicLightEntry;
struct GLightmapPage;
class GWorldScene;

struct GTexCoord {
    float u, v;
};

// A vertex in view space, kept for one drawing pass.
struct GCachedVertex {
    float x, y, z, w;
};

class GSolid : public GRenderable {
public:
    static constexpr uint32_t kHeaderWords = 10;
    static constexpr uint32_t kHeaderSize = 40;
    static constexpr uint32_t kFaceRecordSize = 72;
    static constexpr uint32_t kNoRoot = 0xFFFF;
    // Deepest plane tree a file may hold; the ray and shadow walks recurse along it.
    static constexpr int kMaxTreeDepth = 1024;

    GSolid(const char* name, GWorldScene* scene);
    ~GSolid() override;

    const char* TypeName() const override { return "solid"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // Reads the solid's record; header (when given) receives its ten header
    // words. 0 on a short read or a record whose indices do not fit its
    // arrays; LoadProblem then says what was wrong.
    virtual int LoadFromStream(GStream& stream, uint32_t* header);
    virtual int SphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint);
    virtual int BoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                        GVector& outPoint);
    // The leaf the segment enters first whose contents share a bit with the
    // mask's low byte. The limit is used by movable solids only.
    virtual GSolidHit& RayCast(GSolidHit& out, const GVector& start, const GVector& end, float limitSquared,
                               uint32_t mask);
    virtual int WriteLightmapPlacement(GStream& stream);
    virtual int ReadLightmapPlacement(GStream& stream);

    const GBspNode& FindLeaf(const GVector& point) const;
    // Nearest face of the tree within the radius of the centre.
    int SphereTestNode(const GCollisionNode& node, const GVector& boxMin, const GVector& boxMax, const GVector& centre,
                       float radius, float& outDistanceSquared, GVector& outPoint) const;
    // Nearest wall of the tree touching the upright cylinder.
    int BoxTestNode(const GCollisionNode& node, const GVector& boxMin, const GVector& boxMax, const GVector& centre,
                    float halfWidth, float above, float below, float& outDistanceSquared, GVector& outPoint) const;
    // 1 when a leaf that blocks shadows lies on the segment, walking from node (the root or a node below
    // it); ignoredGroup all ones ignores none.
    int IsSegmentShadowed(const GVector& start, const GVector& end, uint32_t node, uint32_t ignoredGroup) const;

    // Lighting of faces (lightmap pages, static links, dynamic lights).
    // Refreshes the face's texels in its page; the dirty flag stays while dynamic lights touch it.
    void BuildLightmapSurface(uint32_t face);
    // Links the entry's light to every face of the tree it reaches.
    void MarkDynamicLightFaces(const GCollisionNode& node, GDynamicLightEntry& entry);
    // Adds the light to the face's RGB texels by the distance of each texel centre.
    void AddDynamicLightToLightmap(uint8_t* texels, uint32_t face, const GDynamicLightEntry& entry) const;
    // The world cell of a face (for the lightmap builder), or null.
    GCell* FindFaceCell(uint32_t face) const;
    // The face's lightmap page, its cell's pages made first when needed; null when it has none.
    GLightmapPage* FacePage(uint32_t face);

    // Drawing through a face view (SolidDrawing.h). Contexts share one transform and differ in their planes.
    void DrawCollisionTree(const GFaceView* const* views, int viewCount, GCollisionNode& node, bool clip,
                           GFaceRasterizer& rasterizer);
    void DrawFaces(const GFaceView& view, const uint16_t* list, uint32_t count, bool clip, GFaceRasterizer& rasterizer);
    void DrawFace(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer);
    void DrawFaceMultitexture(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer);
    // Projected vertices of the face (room for kClipBufferVertices); 0 when clipped away.
    int BuildFaceVertices(const GFaceView& view, uint32_t face, GScreenVertex* out, bool clip, float& nearestDepth,
                          int& level, const GFaceRasterizer& rasterizer);
    int BuildLightmapPassVertices(const GFaceView& view, uint32_t face, GScreenVertex* out, bool clip,
                                  const GFaceRasterizer& rasterizer);

    // Clips the decal against one face and keeps the piece on it (GDecalClip.cpp).
    void ClipDecal(uint32_t face, GDecal& decal);

    // The corners of a face into out (room for kMaxFaceCorners); returns their count.
    int FaceCorners(uint32_t face, GVector* out) const;
    const GPlane& FacePlane(uint32_t face) const { return planes[polygons[face].plane]; }
    // The face's vertex colours (one per corner), or null.
    const uint32_t* FaceColours(uint32_t face) const {
        return static_cast<const uint32_t*>(vertexColours.At(static_cast<int32_t>(face)));
    }
    uint32_t FaceIndex(const GSolidFace* face) const { return static_cast<uint32_t>(face - faces.Data()); }
    GWorldScene* Scene() const { return scene_; }
    const char* LoadProblem() const { return loadProblem_; }

    // Notes why loading failed (the first note wins); returns 0 for the caller to pass on.
    int Problem(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t root = kNoRoot;
    uint32_t vertexCount = 0, texCoordCount = 0, cornerCount = 0, planeCount = 0, nodeCount = 0, faceCount = 0;
    TrackedArray<GSolidFace> faces;
    TrackedArray<GBspNode> nodes;
    TrackedArray<GFacePolygon> polygons;
    TrackedArray<GPlane> planes;
    TrackedArray<GVector> vertices;
    TrackedArray<GTexCoord> texCoords;
    TrackedArray<uint32_t> cornerVertices;
    TrackedArray<uint32_t> cornerTexCoords;
    TrackedArray<GLightmapMapping> mappings;
    GVector localMin{kUnset, kUnset, kUnset};
    GVector localMax{-kUnset, -kUnset, -kUnset};
    TrackedArray<uint32_t> vertexStamps;
    TrackedArray<GCachedVertex> vertexCache;
    uint32_t vertexStamp = 1;
    BlockPtrArray vertexColours{20};

protected:
    // The tree from the root: every index inside its array, no node reached twice, no deeper than kMaxTreeDepth.
    int CheckTree();

private:
    // The view-space corners of the face from the vertex cache, each vertex transformed once per stamp.
    void CacheFaceVertices(const GFaceView& view, uint32_t face);
    void LightmapPass(const GFaceView& view, uint32_t face, bool clip, GFaceRasterizer& rasterizer);
    int ReadFaces(GStream& stream);
    int ReadBlocks(GStream& stream);
    int CheckFaces();
    void LockTextures();

    GWorldScene* scene_;
    bool texturesLocked_ = false;
    char loadProblem_[160] = {};
};
