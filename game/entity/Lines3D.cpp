/*
 * Keeps the points unshifted and adds the offset anew for both bounds and drawing, so the two
 * agree.
 */
#include "game/entity/Lines3D.h"

#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/render/GRenderContext.h"
#include "game/entity/VarServices.h"

void Lines3D::SetPoints(const GVector* points, int32_t count, const GVector& offset) {
    offset_ = offset;
    // A negative count is taken as zero, which clears the points.
    count = std::max(count, 0);
    points_.assign(points, points + count);
    // Last, so the cells follow the new points and offset.
    UpdateCellsInScene(*this);
}

void Lines3D::ComputeBounds() {
    GBounds box = GBounds::Empty();
    for (const GVector& p : points_)
        ExtendBounds(box, {p.x + offset_.x, p.y + offset_.y, p.z + offset_.z});
    if (!points_.empty()) {
        // A flat segment at y = 5 gets a box from 4 to 6.
        box.min.AddScalar(-1.0f, box.min);
        box.max.AddScalar(1.0f, box.max);
    }
    boundsMin = box.min;
    boundsMax = box.max;
}

void Lines3D::Render(GRenderContext* context, GRenderable**, int32_t) {
    if (!context || !AcceptForDrawing(*this, *context)) return;
    // Drops an unpaired last point: 7 points draw 6, and 1500 draw the first 1024.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(points_.size()), kMaxDrawnPoints) & ~1;
    if (n < 2) return;
    GScreenVertex vertices[kMaxDrawnPoints];
    uint16_t indices[kMaxDrawnPoints];
    for (int32_t i = 0; i < n; ++i) {
        GVector p{points_[i].x + offset_.x, points_[i].y + offset_.y, points_[i].z + offset_.z};
        if (context->transform) context->transform->TransformPoint(p, p);
        vertices[i] = GScreenVertex{p.x, p.y, p.z, 1.0f, colour, 0xFF000000, 0, 0};
        indices[i] = static_cast<uint16_t>(i);
    }
    context->DrawLines(vertices, n, indices, n, colour);
}
