/*
 * Turns a circle, a box or a caller's points into pairs of line ends and hands them, with an
 * offset, to the one Lines3D that GetRenderObject gives out.
 */
#include "game/entity/NetVarLines3D.h"

#include <algorithm>
#include <cmath>

#include "game/entity/NetVarBBox.h"
#include "game/entity/VarText.h"

int NetVarLines3D::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%s", "");
}

void NetVarLines3D::SetCircle(const GVector& centre, float radius) {
    // A sixteenth of a turn in radians. Segment k runs from step k to step k + 1, so segment 15
    // ends at step 16, back at the start.
    constexpr float kStep = 0.3926991f;
    GVector points[32];
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) * kStep, b = static_cast<float>(k + 1) * kStep;
        points[2 * k] = {radius * std::sin(a), 0.0f, radius * std::cos(a)};
        points[2 * k + 1] = {radius * std::sin(b), 0.0f, radius * std::cos(b)};
    }
    lines_.SetPoints(points, 32, centre);
}

void NetVarLines3D::SetBox(const GVector& offset, const NetVarBBox& box) {
    const GVector& lo = box.value.min;
    const GVector& hi = box.value.max;
    const GVector c[8] = {{hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z},
                          {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}};
    // Corner numbers in pairs, one pair per edge: four round the top (hi.y), four round the
    // bottom, then four uprights, such as 4 to 2.
    static constexpr int kEdges[24] = {0, 3, 3, 2, 2, 1, 1, 0, 4, 7, 7, 6, 6, 5, 5, 4, 4, 2, 5, 3, 7, 1, 6, 0};
    GVector points[24];
    for (int i = 0; i < 24; ++i)
        points[i] = c[kEdges[i]];
    lines_.SetPoints(points, 24, offset);
}

void NetVarLines3D::SetLines(const GVector& offset, const GVector* points, int32_t count) {
    lines_.SetPoints(points, std::clamp(count, 0, kMaxPoints), offset);
}

int32_t NetVarLines3D::GetRenderObject(GRenderable** out, int32_t room) {
    if (room < 1) return 0;
    out[0] = &lines_;
    return 1;
}
