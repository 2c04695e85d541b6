#pragma once
// A solid variable: drives one movable solid of the current scene, found by
// its number at every call so that a scene change never leaves it dangling.
#include <cstdint>

#include "engine/math/GTransform.h"
#include "engine/world/GSolidHit.h"
#include "game/entity/NetVar.h"

class GDSolid;
class GRenderable;

class NetVarSolid : public NetVar {
public:
    explicit NetVarSolid(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    uint32_t GetTypeCode() const override { return kVarSolid; }
    // The handle, then the solid's transform when the handle is not 0.
    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    int ToText(char* buffer, size_t size) override;

    void SetHandle(uint32_t handle) { handle_ = handle; }
    uint32_t Handle() const { return handle_; }
    // The solid of the handle in the current scene; null for none.
    GDSolid* Solid() const;

    void SetPlacement(const GVector& position, const GVector& pivot, const GVector& axis, float angle);
    // The placement SetPlacement applies to a solid whose origin is given.
    static GTransform Placement(const GVector& position, const GVector& pivot, const GVector& axis, float angle,
                                const GVector& origin);
    void SetPlacementAngles(const GVector& position, const GVector& pivot, float angleY, float angleX, float angleZ,
                            float baseY, float baseX, float baseZ);
    int32_t GetSolid(GRenderable** out, int32_t room) const;
    void GetBounds(GVector& outMin, GVector& outMax) const;
    GTransform GetTransform() const;
    void GetOrigin(GVector& out) const;
    int Query(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) const;
    int Sweep(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
              GVector& outPoint) const;
    // A hit nearer than the record's replaces all of it.
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, GSolidHit& hit) const;
    // Both non-zero: exactly those two cells, no cell-mode bits.
    void SetCells(uint32_t first, uint32_t second);
    void SetCellMode(int32_t mode);

private:
    uint32_t handle_ = 0;
};
