// The software rasteriser's construction and its draw calls, which only collect.
#include "engine/render/GSoftRasterizer.h"

#include <cstring>
#include <new>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/Clip.h"
#include "engine/render/GSoftRasterizerBands.h"
#include "engine/render/GSoftRasterizerPrimitives.h"

namespace {

// Any format other than kScreenVertex2Format is stepped through as plain GScreenVertex.
uint32_t StrideOf(uint32_t format) {
    return format == kScreenVertex2Format ? sizeof(GScreenVertex2) : sizeof(GScreenVertex);
}

// Copies only the leading GScreenVertex part of vertex i; memcpy puts no alignment demand on the
// caller's buffer.
GScreenVertex VertexAt(const void* vertices, uint32_t stride, uint32_t i) {
    GScreenVertex v;
    std::memcpy(&v, static_cast<const uint8_t*>(vertices) + static_cast<size_t>(i) * stride, sizeof v);
    return v;
}

} // namespace

GSoftRasterizer::GSoftRasterizer() : GRasterizer(kSoftwareScratchBytes, 65535.0f) {
    BuildSoftRasterTables();
    // Only stores the count; RasterizeFrame starts the threads at the first frame large enough to
    // share out.
    SetDrawThreads(DefaultDrawThreads());
}

// With mirrors off, modes below 9 share key 0 and sort ahead of all numbered polygons, since the
// serial restarts at 1. A missing engine counts as mirrors on.
uint32_t GSoftRasterizer::NextKey() {
    const GEngine* engine = gEngineGlobals->game;
    const bool mirrors = !engine || engine->mirrorsOn != 0;
    return !mirrors && currentMode < 9 ? 0 : polygonSerial++;
}

// lastRow is exclusive: rows 10 to 14 link the record under rowStarts[10] and rowEnds[13]. Setup
// must have succeeded first, as it clips both rows to the walked range.
void GSoftRasterizer::Bin(GSoftPrimitive* record, int firstRow, int lastRow) {
    record->nextStart = rowStarts[firstRow];
    rowStarts[firstRow] = record;
    record->nextEnd = rowEnds[lastRow - 1];
    rowEnds[lastRow - 1] = record;
}

void GSoftRasterizer::DrawPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t count, uint32_t) {
    // rowStarts is null outside a frame and when the back buffer could not be locked.
    if (type != kTriangleFan || !currentTexture || !rowStarts || !vertices) return;
    // More corners than the clip buffers hold come from no pipeline: refused, as they are there.
    if (count < 3 || count > static_cast<uint32_t>(kClipBufferVertices)) return;
    const SoftSetup setup{currentTexture, currentMode, NextKey(), rowTop, rowBottom};
    void* memory = AllocScratch(sizeof(GSoftPolygon));
    if (!memory) return;
    // The polygon keeps pointing at these corners until the frame's end, so they need scratch
    // memory, not the stack.
    auto* copy = static_cast<SoftVertex*>(AllocScratch(count * static_cast<uint32_t>(sizeof(SoftVertex))));
    if (!copy) return;
    auto* polygon = new (memory) GSoftPolygon;
    // Setup locks the texture as its last step, and only binned records get released, so a refused
    // polygon must hold no lock.
    if (polygon->Setup(static_cast<const uint8_t*>(vertices), StrideOf(format), static_cast<int>(count), copy, setup))
        Bin(polygon, polygon->firstRow, polygon->lastRow);
}

void GSoftRasterizer::DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t indexCount, uint32_t) {
    if (type != kTriangleList || !currentTexture || !rowStarts || !vertices || !indices) return;
    const uint32_t stride = StrideOf(format);
    // Seven indices give two triangles; the seventh is ignored.
    for (uint32_t i = 0; i + 3 <= indexCount; i += 3) {
        // An index past the vertices would read outside the caller's array.
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount) continue;
        const SoftSetup setup{currentTexture, currentMode, NextKey(), rowTop, rowBottom};
        void* memory = AllocScratch(sizeof(GSoftTriangle));
        // Triangles already binned are still drawn; the rest of the list is dropped.
        if (!memory) return;
        const GScreenVertex a = VertexAt(vertices, stride, indices[i]), b = VertexAt(vertices, stride, indices[i + 1]),
                            c = VertexAt(vertices, stride, indices[i + 2]);
        auto* triangle = new (memory) GSoftTriangle;
        // Setup copies the corners into the record, so the locals may go.
        if (triangle->Setup(&a, &b, &c, setup)) Bin(triangle, triangle->firstRow, triangle->lastRow);
    }
}
