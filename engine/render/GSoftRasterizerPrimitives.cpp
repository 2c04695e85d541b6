// Set-up, edge walking and span drawing of the software rasteriser's records.
#include "engine/render/GSoftRasterizerPrimitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/math/ScreenVertex.h"
#include "engine/render/GTextureSurface.h"

namespace {

// Passes of 16 pixels whose texture coordinates are worked out before they are drawn: a whole
// row of most frames.
constexpr int32_t kPassesAhead = 64;

// Corners beyond this many pixels off the screen are bad input, not geometry.
constexpr float kMaxCoordinate = 1 << 20;

// Truncation toward zero, saturating; NaN gives 0 (a conversion out of range is undefined in C++).
int32_t TruncInt(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

int32_t RowOf(float y) {
    return TruncInt(y + 0.5f);
}

// The per-pixel step from current to the value 16 pixels ahead.
int32_t StepOf(int32_t ahead, int32_t current) {
    return static_cast<int32_t>((static_cast<int64_t>(ahead) - current) >> 4);
}

bool Finite(const SoftVertex& v) {
    return std::isfinite(v.depth) && std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.w) &&
           std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate;
}

SoftVertex Corner(const GScreenVertex& s) {
    SoftVertex v{};
    v.x = s.x;
    v.y = s.y;
    v.depth = s.z;
    return v;
}

} // namespace

void GSoftPrimitive::Release() {
    if (texture && texels) texture->Unlock();
    texels = nullptr;
}

bool GSoftPrimitive::TakeTexture(const SoftSetup& setup) {
    const int spanMode = SpanModeOf(setup.mode);
    if (spanMode < 0 || !setup.texture) return false;
    const GTextureSurface& t = *setup.texture;
    sizeClass = SizeClassOf(t.width);
    // The loops address a square of rows of exactly N texels: a shorter texture would be read past its end.
    if (sizeClass < 0 || t.height < t.width || t.pitch != 2 * t.width) return false;
    texture = setup.texture;
    textureWidth = t.width;
    textureHeight = t.height;
    loop = GetSpanLoop(spanMode, sizeClass);
    key = setup.key;
    return true;
}

bool GSoftPrimitive::SetupRing(const SoftSetup& setup) {
    const int n = count_;
    float area = 0, gDepth = 0, gU = 0, gV = 0, gW = 0;
    float minY = ring_[0].y, maxY = ring_[0].y;
    int top = 0;
    for (int i = 0; i < n; ++i) {
        const SoftVertex& a = ring_[i];
        const SoftVertex& b = ring_[(i + 1) % n];
        if (!Finite(a)) return false;
        area += (a.y + b.y) * (a.x - b.x);
        const float dy = a.y - b.y;
        gDepth += (a.depth + b.depth) * dy;
        gU += (a.u + b.u) * dy;
        gV += (a.v + b.v) * dy;
        gW += (a.w + b.w) * dy;
        if (a.y < minY) {
            minY = a.y;
            top = i;
        }
        if (a.y > maxY) maxY = a.y;
    }
    // No area: the gradients do not exist.
    if (area == 0 || !std::isfinite(area)) return false;
    depthStep = TruncInt(-gDepth / area * 65536.0f);
    uStep16 = -gU / area * 16.0f;
    vStep16 = -gV / area * 16.0f;
    wStep16 = -gW / area * 16.0f;

    const int32_t first = RowOf(minY), last = RowOf(maxY);
    if (last <= first) return false;
    // Rows outside the walked ones would never be reached, and the record never released.
    firstRow = first > setup.rowTop ? first : setup.rowTop;
    lastRow = last < setup.rowBottom ? last : setup.rowBottom;
    if (lastRow <= firstRow) return false;
    for (SoftEdge& e : edges) {
        e = SoftEdge{};
        e.vertex = top;
        e.endRow = first;
    }
    texels = texture->Lock();
    return texels != nullptr;
}

void GSoftPrimitive::StepRow(int row) {
    StepEdge(edges[0], row, -1);
    StepEdge(edges[1], row, +1);
}

void GSoftPrimitive::StepEdge(SoftEdge& e, int row, int direction) {
    if (row < e.endRow) {
        e.x += e.dx;
        e.depth += e.dDepth;
        e.u += e.du;
        e.v += e.dv;
        e.w += e.dw;
        return;
    }
    // The next corner below this row; corners on it (or above, where the walk starts late) are passed over.
    int cur = e.vertex;
    for (int guard = 0; guard < count_; ++guard) {
        const int next = (cur + direction + count_) % count_;
        const SoftVertex& b = ring_[next];
        if (RowOf(b.y) > row) {
            const SoftVertex& a = ring_[cur];
            const float k = 1.0f / (b.y - a.y);
            e.dx = (b.x - a.x) * k;
            e.dDepth = (b.depth - a.depth) * k;
            e.du = (b.u - a.u) * k;
            e.dv = (b.v - a.v) * k;
            e.dw = (b.w - a.w) * k;
            e.endRow = RowOf(b.y);
            e.vertex = next;
            const float pre = (static_cast<float>(row) + 0.5f) - a.y;
            e.x = a.x + pre * e.dx;
            e.depth = a.depth + pre * e.dDepth;
            e.u = a.u + pre * e.du;
            e.v = a.v + pre * e.dv;
            e.w = a.w + pre * e.dw;
            return;
        }
        cur = next;
    }
    e.endRow = INT32_MAX; // no corner below: a ring that is not convex; the edge stays
}

bool GSoftPrimitive::Columns(const SoftRow& row, const SoftEdge (&at)[2], const SoftEdge*& left, int32_t& x0,
                             int32_t& x1, int32_t& skipped) {
    const bool firstLeft = at[0].x <= at[1].x;
    left = &at[firstLeft ? 0 : 1];
    x0 = TruncInt(left->x);
    x1 = TruncInt(at[firstLeft ? 1 : 0].x);
    if (x0 >= x1) return false;
    skipped = 0;
    if (x0 < row.left) {
        skipped = row.left - x0;
        x0 = row.left;
    }
    if (x1 > row.right) x1 = row.right;
    return x0 < x1;
}

bool GSoftPolygon::Setup(const uint8_t* vertices, uint32_t stride, int count, SoftVertex* copy,
                         const SoftSetup& setup) {
    if (!TakeTexture(setup)) return false;
    const float width = static_cast<float>(textureWidth), height = static_cast<float>(textureHeight);
    for (int i = 0; i < count; ++i) {
        GScreenVertex s;
        std::memcpy(&s, vertices + static_cast<size_t>(i) * stride, sizeof s);
        SoftVertex& v = copy[i] = Corner(s);
        v.w = s.rhw;
        v.u = s.u * s.rhw * width;
        v.v = s.v * s.rhw * height;
    }
    ring_ = copy;
    count_ = count;
    return SetupRing(setup);
}

void GSoftPolygon::DrawSpan(const SoftRow& row, const SoftEdge (&at)[2]) const {
    const SoftEdge* left = nullptr;
    int32_t x0 = 0, x1 = 0, skipped = 0;
    if (!Columns(row, at, left, x0, x1, skipped)) return;
    float w = left->w, u = left->u, v = left->v;
    SoftSpan s;
    s.texels = texels;
    s.screen = row.screen + x0;
    s.depth = row.depth + x0;
    s.z = static_cast<uint32_t>(TruncInt(left->depth)) << 16;
    s.dz = depthStep;
    if (skipped) {
        const float f = static_cast<float>(skipped) / 16.0f;
        w += wStep16 * f;
        u += uStep16 * f;
        v += vStep16 * f;
        s.z += static_cast<uint32_t>(depthStep) * static_cast<uint32_t>(skipped);
    }
    s.u = TruncInt(u * 65536.0f / w);
    s.v = TruncInt(v * 65536.0f / w);
    // The divisions of every pass first, where nothing waits for them and they overlap, then the
    // passes: taken in turn, each would wait for its two divisions and keep them from the next.
    int32_t remaining = x1 - x0;
    while (remaining > 0) {
        const int32_t passes = std::min((remaining + 15) / 16, kPassesAhead);
        int32_t uAhead[kPassesAhead], vAhead[kPassesAhead];
        for (int32_t k = 0; k < passes; ++k) {
            w += wStep16;
            u += uStep16;
            v += vStep16;
            uAhead[k] = TruncInt(u * 65536.0f / w);
            vAhead[k] = TruncInt(v * 65536.0f / w);
        }
        for (int32_t k = 0; k < passes; ++k) {
            s.du = StepOf(uAhead[k], s.u);
            s.dv = StepOf(vAhead[k], s.v);
            const int n = remaining < 16 ? static_cast<int>(remaining) : 16;
            loop(s, n);
            remaining -= n;
        }
    }
}

bool GSoftTriangle::Setup(const GScreenVertex* a, const GScreenVertex* b, const GScreenVertex* c,
                          const SoftSetup& setup) {
    if (!TakeTexture(setup)) return false;
    const float width = static_cast<float>(textureWidth) * 65536.0f;
    const float height = static_cast<float>(textureHeight) * 65536.0f;
    const GScreenVertex* corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        SoftVertex& v = corners_[i] = Corner(*corners[i]);
        v.u = corners[i]->u * width;
        v.v = corners[i]->v * height;
    }
    ring_ = corners_;
    count_ = 3;
    return SetupRing(setup);
}

void GSoftTriangle::DrawSpan(const SoftRow& row, const SoftEdge (&at)[2]) const {
    const SoftEdge* left = nullptr;
    int32_t x0 = 0, x1 = 0, skipped = 0;
    if (!Columns(row, at, left, x0, x1, skipped)) return;
    const float f = static_cast<float>(skipped) / 16.0f;
    SoftSpan s;
    s.texels = texels;
    s.screen = row.screen + x0;
    s.depth = row.depth + x0;
    s.z = (static_cast<uint32_t>(TruncInt(left->depth)) << 16) +
          static_cast<uint32_t>(depthStep) * static_cast<uint32_t>(skipped);
    s.dz = depthStep;
    s.u = TruncInt(left->u + uStep16 * f);
    s.v = TruncInt(left->v + vStep16 * f);
    s.du = StepOf(TruncInt(left->u + uStep16), TruncInt(left->u));
    s.dv = StepOf(TruncInt(left->v + vStep16), TruncInt(left->v));
    for (int32_t remaining = x1 - x0; remaining > 0;) {
        const int n = remaining < 16 ? static_cast<int>(remaining) : 16;
        loop(s, n);
        remaining -= n;
    }
}
