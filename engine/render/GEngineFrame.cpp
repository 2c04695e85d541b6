// The engine's frame around the current rasteriser and its debug lines.
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/RasterizerHooks.h"

namespace {

// 2047 points make 2046 segments and 4092 indices, which is what sizes both static buffers in
// DrawDebugLines; a longer polyline is cut off at this point.
constexpr int kMaxPolylinePoints = 2047;

// Any program that draws frames gets the rasterisers and the device's texture interfaces.
const bool kRasterizerHooksInstalled = (InstallRasterizerHooks(), true);

GScreenVertex ViewPoint(const GScreenVertex& point, const GTransform* transform) {
    // Works on a copy, so the stored debug points stay as they were and can be drawn again through
    // another context. Only the position changes; with a null transform the point comes back as
    // given.
    GScreenVertex v = point;
    if (transform) {
        GVector p{v.x, v.y, v.z};
        transform->TransformPoint(p, p);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
    return v;
}

} // namespace

void GEngine::BeginFrame() {
    // Lightmaps multiply the frame; a device that cannot do it draws flat for good.
    if (rendererKind != 3 && lightingMode == 4 && colourModulation == 0) lightingMode = 3;
    if (GRasterizer* r = CurrentRasterizer()) r->BeginFrame();
}

void GEngine::EndFrame() {
    if (GRasterizer* r = CurrentRasterizer()) r->EndFrame();
}

void GEngine::DrawDebugLines(GRenderContext* context) {
    if (!context || !debugLines || debugLineCount <= 0) return;
    const auto* points = static_cast<const GScreenVertex*>(debugLines);
    // The points are held behind an untyped pointer, so the cast above is right only while both
    // sizes agree.
    static_assert(sizeof(GScreenVertex) == kDebugLinePointSize);
    if (debugLinesConnected) {
        static GScreenVertex line[kMaxPolylinePoints];
        static uint16_t indices[2 * (kMaxPolylinePoints - 1)];
        const int n = debugLineCount < kMaxPolylinePoints ? debugLineCount : kMaxPolylinePoints;
        if (n < 2) return;
        for (int i = 0; i < n; ++i)
            line[i] = ViewPoint(points[i], context->transform);
        // Each point but the last starts a segment: n = 4 gives 0,1, 1,2, 2,3, which is 2 * (n -
        // 1) = 6 indices. The whole line takes the colour of its first point.
        for (int i = 0; i + 1 < n; ++i) {
            indices[2 * i] = static_cast<uint16_t>(i);
            indices[2 * i + 1] = static_cast<uint16_t>(i + 1);
        }
        context->DrawLines(line, n, indices, 2 * (n - 1), points[0].diffuse);
        return;
    }
    static constexpr uint16_t kPair[2] = {0, 1};
    // Loose points go in pairs, each in the colour of its first point. With 5 points, 0-1 and 2-3
    // are drawn and point 4 is left out.
    for (int i = 0; i + 1 < debugLineCount; i += 2) {
        const GScreenVertex pair[2] = {ViewPoint(points[i], context->transform),
                                       ViewPoint(points[i + 1], context->transform)};
        context->DrawLines(pair, 2, kPair, 2, points[i].diffuse);
    }
}
