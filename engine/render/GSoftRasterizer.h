#pragma once
// The engine's own 16-bit renderer for machines without a usable 3-D device.
// Draw calls only collect textured polygons, binned by their first and last
// screen row; the frame's end walks the viewport row by row with a one-row
// depth buffer and draws each covering polygon's span with one of the 36
// generated span loops. Vertex colours are ignored (no lighting, no fog); a
// colour tint can be laid over the finished rows.
#include <cstdint>
#include <memory>

#include "engine/render/GRasterizer.h"

class GEngine;
class GSoftPrimitive;
class SoftBandWorkers;
struct SoftFrameRecord;

class GSoftRasterizer : public GRasterizer {
public:
    static constexpr int kMaxScreenWidth = 2048;
    // Tint factors this close to 1 count as none; smaller changes keep the table.
    static constexpr float kNoTint = 0.001f;
    static constexpr float kTintStep = 0.03125f;

    GSoftRasterizer();
    ~GSoftRasterizer() override;

    void BeginFrame() override;
    // Rasterises what was collected since the outermost begin; the last end unlocks the back buffer.
    void EndFrame() override;
    void SetMode(int mode) override { currentMode = mode; }
    // The stage is ignored: one texture, the last one set.
    void SetTexture(GTextureSurface* surface, int) override { currentTexture = surface; }
    // Triangle fans with a texture; one polygon per fan.
    void DrawPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t count, uint32_t flags) override;
    // Triangle lists with a texture; one triangle per three indices.
    void DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;

    // The engine's colour multipliers against the stored tint (run by EndFrame).
    void UpdateTint(const float colour[3]);
    void BuildTintTable(float r, float g, float b);
    // The row walk of the frame's end, under single precision and truncation.
    void RasterizeFrame();

    // The rasteriser whose frame began last; the span loops draw for it.
    static GSoftRasterizer* Active();

    // Threads besides the caller's that draw the rows of large frames; 0 draws
    // on the calling thread only. The frame is the same either way. By default
    // one less than the processor's threads, at most 7.
    void SetDrawThreads(int threads);
    static int DefaultDrawThreads();
    int DrawThreads() const { return drawThreads_; }

    GTextureSurface* currentTexture = nullptr;
    uint16_t* frameBuffer = nullptr;
    const uint32_t* rowOffsets = nullptr;
    GSoftPrimitive** rowStarts = nullptr;
    GSoftPrimitive** rowEnds = nullptr;
    uint16_t depthRow[kMaxScreenWidth + 1] = {};
    uint16_t tintTable[65536] = {};
    float tint[3] = {1.0f, 1.0f, 1.0f};
    int32_t tintOn = 0;
    uint32_t polygonSerial = 1;

    // The part of the viewport that lies on the locked buffer and the row lists, fixed at the frame's start.
    int32_t rowTop = 0, rowBottom = 0, columnLeft = 0, columnRight = 0;

private:
    // Sequence key of the next polygon: its drawing order where order matters.
    uint32_t NextKey();
    // Links a set-up record into the row lists.
    void Bin(GSoftPrimitive* record, int firstRow, int lastRow);
    void UnlockFrameBuffer();
    // Draws the rows the walk recorded, [first, last) of them, with depth as the depth row.
    void DrawRecordedRows(int32_t first, int32_t last, uint16_t* depth);

    GEngine* lockedEngine_ = nullptr;
    uint32_t lockedSprite_ = 0;
    int drawThreads_ = 0;
    std::unique_ptr<SoftBandWorkers> workers_;
    std::unique_ptr<SoftFrameRecord> record_;
};
