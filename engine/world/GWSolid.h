#pragma once
// The one static solid of a scene: the level divided into cells joined by
// portals, which answers which cell holds a point, finds the nearest geometry
// by searching only the cells a query can touch, and draws the scene from the
// camera's cell through the open portals.
#include <cstdint>

#include "engine/GRenderable.h"
#include "engine/world/GCell.h"
#include "engine/world/GSolid.h"

class GDecal;
class GFaceRasterizer;
class GRenderContext;
struct GFaceView;

// The world's cells; deleting the list deletes them.
class OwningCellList : public GCellList {
public:
    OwningCellList() : GCellList(20) {}
    ~OwningCellList() override { Clear(true); }
    void DeleteElement(void* element) override { delete static_cast<GCell*>(element); }
};

class GWSolid : public GSolid {
public:
    // Most lightmap pages a cell may claim (32 KB each).
    static constexpr uint32_t kMaxCellPages = 256;
    static constexpr uint32_t kNameSize = 32;

    GWSolid(const char* name, GWorldScene* scene);
    ~GWSolid() override;

    uint32_t MemoryUsage(uint32_t& secondBytes) override;
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    void ComputeBounds() override;
    void ClearDynamicLights() override;
    int LoadFromStream(GStream& stream, uint32_t* header) override;
    int SphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) override;
    int BoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                GVector& outPoint) override;
    int WriteLightmapPlacement(GStream& stream) override;
    int ReadLightmapPlacement(GStream& stream) override;

    // The cell holding the point, or null in the void; outIndex (0-based) when given.
    GCell* FindCellAt(const GVector& point, int32_t* outIndex = nullptr) const;
    GCell* CellAt(const GVector& point) const { return FindCellAt(point); }
    // 1-based numbers, as game code holds them; null or 0 for none.
    GCell* GetCell(uint32_t number) const;
    uint32_t CellNumber(const GCell* cell) const;
    // A portal id is (cell number << 16) | portal number, both 1-based; null when it names none.
    GPortal* GetPortal(uint32_t id) const;
    // The first portal whose box holds the point and whose neighbour has one
    // holding it that leads back; both ids, or 0 and 0.
    void FindPortalsAt(const GVector& point, uint32_t& outId, uint32_t& outNeighbourId) const;

    // The view from a camera outside every cell: every cell's tree, in plain
    // lighting, tinted red, without objects. The view's light colour is restored.
    void DrawFromTheVoid(GFaceView& view, GFaceRasterizer& rasterizer);

    // Applies the decal to the faces of one cell's collision tree (GDecalClip.cpp).
    void ApplyDecal(GDecal& decal, const GCollisionNode& node);

    // Links the cell's dynamic lights to its faces once per frame and rebuilds its dirty faces.
    void UpdateCellLighting(GCell& cell);

    // The steps of Render: the walk from the camera's cell through open portals
    // and mirrors, then each reached cell drawn once through the window around its ways in.
    void RenderFromCell(GCell& cell, GRenderContext& context, GRenderable** renderables, int32_t count);
    void WalkPortals(GRenderContext& context, GCell& cell);
    void DrawCell(GCell& cell, GRenderContext* const* contexts, int contextCount, GRenderable** renderables,
                  int32_t count);
    void DrawCellObjects(GCell& cell, GRenderContext* const* contexts, int contextCount, GRenderable** renderables,
                         int32_t count);

    uint32_t CellCount() const { return static_cast<uint32_t>(cells.Count()); }
    GCell* Cell(uint32_t index) const { return cells.At(static_cast<int32_t>(index)); }

    BlockPtrArray names{20};
    OwningCellList cells;
    ObjectPtrArray<GRenderable> extras{20};
    uint32_t lightmapsLoaded = 0;

private:
    int ReadCells(GStream& stream, uint32_t count);
    int ReadNames(GStream& stream, uint32_t count);
};

// One bit per plane, set when the point's distance is below 0.01, the first
// plane ending in the highest bit; bit 0 is always clear. Zero: inside all.
uint32_t ComputeOutcode(const GVector& point, const GPlane* planes, int planeCount);
