#pragma once
// Coloured line segments placed in the world: the points taken in pairs, each
// pair one segment, all moved by one offset.
#include <cstdint>
#include <vector>

#include "engine/GRenderable.h"

class Lines3D : public GRenderable {
public:
    // The most points one draw sends.
    static constexpr int32_t kMaxDrawnPoints = 1024;

    Lines3D() : GRenderable("Lines3D") { loaded = 1; }

    const char* TypeName() const override { return "lines3d"; }
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    int RayTest(const GVector&, const GVector&, GVector&, float&) override { return 0; }
    // The points plus the offset, widened by 1.0; empty without points.
    void ComputeBounds() override;

    // A copy of the points; the cells recomputed.
    void SetPoints(const GVector* points, int32_t count, const GVector& offset);

    const std::vector<GVector>& Points() const { return points_; }
    const GVector& Offset() const { return offset_; }

    uint32_t colour = 0xFFFFFFFF;

private:
    std::vector<GVector> points_;
    GVector offset_{0, 0, 0};
};
