#pragma once
// A resource placed in the 3-D world: bounds, the cells it is in, the class
// bits views select it by, and a ray test against its box.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/PtrArray.h"
#include "engine/math/GVector.h"

class GCell;
class GRenderContext;

// Cells of the world. The one a renderable holds never destroys its cells;
// the world solid's owning list derives from it where cells are known.
class GCellList : public PtrArray {
public:
    explicit GCellList(int32_t growStep = 20) : PtrArray(growStep) {}
    ~GCellList() override = default;
    void DeleteElement(void*) override {}
    GCell* At(int32_t index) const { return static_cast<GCell*>(PtrArray::At(index)); }
};

class GRenderable : public GResource {
public:
    // Class bits 0..23; bit 24 drawable; bits 25 and 26 choose cell placement.
    static constexpr uint32_t kClassBits = 0xFFFFFF;
    static constexpr uint32_t kDrawable = 0x1000000;
    static constexpr uint32_t kPlaceByCentre = 0x2000000;
    static constexpr uint32_t kPlaceByFlood = 0x4000000;

    explicit GRenderable(const char* name);
    ~GRenderable() override;

    virtual void Render(GRenderContext* context, GRenderable** renderables, int32_t count);
    // 1 when the box is hit closer than bestDistanceSquared, which then holds
    // the new squared distance and outHit the point; otherwise nothing changes.
    virtual int RayTest(const GVector& start, const GVector& end, GVector& outHit, float& bestDistanceSquared);
    virtual void ComputeBounds();
    virtual void ClearDynamicLights();

    // Empties the cell list (keeping its storage) and appends the cells in order.
    void SetCells(GCell* const* cells, int32_t count);

    GVector boundsMin{kUnset, kUnset, kUnset};
    GVector boundsMax{-kUnset, -kUnset, -kUnset};
    GCellList cells{20};
    uint32_t flags = 0x3FFFFFF;
    // The last drawing: game time and the view and mirror pass numbers then current.
    float drawTime = 0.0f;
    uint32_t drawViewPass = 0;
    uint32_t drawMirrorPass = 0;
};
