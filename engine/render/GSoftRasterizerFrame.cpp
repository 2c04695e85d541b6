// The software rasteriser's frame: the back buffer and row lists at the start,
// the row walk at the end, and the colour tint laid over the finished rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/FloatControl.h"
#include "engine/render/GSoftRasterizer.h"
#include "engine/render/GSoftRasterizerBands.h"
#include "engine/render/GSoftRasterizerPrimitives.h"
#include "engine/render/PixelFormats.h"

namespace {

// Rows a thread takes at a time; frames of fewer than two chunks are drawn on the calling thread.
constexpr int32_t kRowsPerChunk = 16;
constexpr int kMaxDrawThreads = 7;

GSoftRasterizer* sActive = nullptr;

// Single precision, rounding toward zero, for the walk; restored on every way out.
struct DrawingPrecision {
    DrawingPrecision() { PushFPUControl(0xFF, 0xC00); }
    ~DrawingPrecision() { PopFPUControl(); }
    DrawingPrecision(const DrawingPrecision&) = delete;
    DrawingPrecision& operator=(const DrawingPrecision&) = delete;
};

// Ordered by key; a new record goes after every one whose key is not above its own.
void Insert(GSoftPrimitive*& head, GSoftPrimitive* p) {
    GSoftPrimitive* before = nullptr;
    for (GSoftPrimitive* q = head; q && q->key <= p->key; q = q->nextActive)
        before = q;
    p->prevActive = before;
    p->nextActive = before ? before->nextActive : head;
    if (p->nextActive) p->nextActive->prevActive = p;
    (before ? before->nextActive : head) = p;
}

void Remove(GSoftPrimitive*& head, GSoftPrimitive* p) {
    (p->prevActive ? p->prevActive->nextActive : head) = p->nextActive;
    if (p->nextActive) p->nextActive->prevActive = p->prevActive;
    p->prevActive = p->nextActive = nullptr;
}

int32_t Intensity(float factor) {
    const int32_t i = RoundToInt(32.0f * factor);
    // A negative or unrepresentable factor would index below the ramp.
    return i < 0 ? 0 : i > 63 ? 63 : i;
}

} // namespace

GSoftRasterizer::~GSoftRasterizer() {
    if (sActive == this) sActive = nullptr;
}

GSoftRasterizer* GSoftRasterizer::Active() {
    return sActive;
}

void GSoftRasterizer::BeginFrame() {
    sActive = this;
    GRasterizer::BeginFrame();
    if (frameDepth != 1) return;
    polygonSerial = 1;
    currentMode = 0;
    currentTexture = nullptr;
    rowStarts = rowEnds = nullptr;
    frameBuffer = nullptr;
    GEngine* engine = gEngineGlobals->game;
    rowOffsets = engine ? engine->rowOffsets : nullptr;
    if (!engine || !rowOffsets) return;
    GameSize size;
    engine->GetSpriteSize(engine->screenSprite, &size);
    int32_t pitch = 0;
    uint16_t* pixels = engine->LockSpritePixels(engine->screenSprite, &pitch);
    if (!pixels) return;
    frameBuffer = pixels;
    lockedEngine_ = engine;
    lockedSprite_ = engine->screenSprite;
    // Only the part of the viewport on the buffer, the row table and the depth row is walked.
    const int32_t rows = std::min(gEngineGlobals->gameHeight, size.height);
    rowTop = std::max(viewY, 0);
    rowBottom = std::min(viewY + viewHeight, rows);
    columnLeft = std::max(viewX, 0);
    columnRight = std::min({viewX + viewWidth, size.width, pitch / 2, int32_t{kMaxScreenWidth}});
    if (rows <= 0) return;
    const uint32_t bytes = static_cast<uint32_t>(rows) * static_cast<uint32_t>(sizeof(GSoftPrimitive*));
    rowStarts = static_cast<GSoftPrimitive**>(AllocScratch(bytes));
    rowEnds = static_cast<GSoftPrimitive**>(AllocScratch(bytes));
    if (!rowStarts || !rowEnds) {
        rowStarts = rowEnds = nullptr;
        return;
    }
    std::memset(rowStarts, 0, bytes);
    std::memset(rowEnds, 0, bytes);
}

void GSoftRasterizer::EndFrame() {
    if (frameDepth <= 0) return;
    if (const GEngine* engine = gEngineGlobals->game) UpdateTint(engine->colourScale);
    RasterizeFrame();
    GRasterizer::EndFrame();
    if (frameDepth == 0) {
        UnlockFrameBuffer();
        rowStarts = rowEnds = nullptr;
    }
}

void GSoftRasterizer::UnlockFrameBuffer() {
    if (frameBuffer && lockedEngine_ && lockedEngine_ == gEngineGlobals->game)
        lockedEngine_->UnlockSpritePixels(lockedSprite_);
    frameBuffer = nullptr;
    lockedEngine_ = nullptr;
}

int GSoftRasterizer::DefaultDrawThreads() {
    const int threads = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    return std::clamp(threads, 0, kMaxDrawThreads);
}

void GSoftRasterizer::SetDrawThreads(int threads) {
    threads = std::clamp(threads, 0, kMaxDrawThreads);
    if (threads == drawThreads_) return;
    workers_.reset();
    drawThreads_ = threads;
}

void GSoftRasterizer::RasterizeFrame() {
    if (!frameBuffer || !rowStarts || !rowEnds) return;
    const DrawingPrecision precision;
    if (!record_) record_ = std::make_unique<SoftFrameRecord>();
    SoftFrameRecord& record = *record_;
    record.spans.clear();
    record.released.clear();
    record.rowSpans.assign(1, 0);
    // The walk: edges stepped row after row on this thread, each row's spans recorded with its edges as they stand
    // there, so that the rows can then be drawn on several threads. Records let go of their textures once all is drawn.
    const int32_t lineSkip = gEngineGlobals->lineSkip;
    GSoftPrimitive* active = nullptr;
    for (int32_t y = rowTop; y < rowBottom; ++y) {
        // The lists are emptied as they are taken, so that a second end of the frame draws nothing twice.
        for (GSoftPrimitive* p = rowStarts[y]; p; p = p->nextStart)
            Insert(active, p);
        rowStarts[y] = nullptr;
        const bool skipped = (y & lineSkip) != 0;
        for (GSoftPrimitive* p = active; p; p = p->nextActive) {
            p->StepRow(y);
            if (!skipped) record.spans.push_back(SoftFrameRecord::Span{p, {p->edges[0], p->edges[1]}});
        }
        record.rowSpans.push_back(static_cast<uint32_t>(record.spans.size()));
        for (GSoftPrimitive* p = rowEnds[y]; p; p = p->nextEnd) {
            Remove(active, p);
            record.released.push_back(p);
        }
        rowEnds[y] = nullptr;
    }
    const int32_t rows = rowBottom - rowTop;
    if (drawThreads_ > 0 && rows >= kRowsPerChunk * 2 && !record.spans.empty()) {
        if (!workers_) workers_ = std::make_unique<SoftBandWorkers>(drawThreads_);
        const int chunks = (rows + kRowsPerChunk - 1) / kRowsPerChunk;
        workers_->Run(chunks, [this, rows](int chunk) {
            uint16_t depth[kMaxScreenWidth + 1];
            const int32_t first = chunk * kRowsPerChunk;
            DrawRecordedRows(first, std::min(first + kRowsPerChunk, rows), depth);
        });
    } else {
        DrawRecordedRows(0, rows, depthRow);
    }
    for (GSoftPrimitive* p : record.released)
        p->Release();
}

void GSoftRasterizer::DrawRecordedRows(int32_t first, int32_t last, uint16_t* depth) {
    const SoftFrameRecord& record = *record_;
    const int32_t lineSkip = gEngineGlobals->lineSkip;
    const size_t columns = columnRight > columnLeft ? static_cast<size_t>(columnRight - columnLeft) : 0;
    for (int32_t i = first; i < last; ++i) {
        const int32_t y = rowTop + i;
        SoftRow row;
        row.screen = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(frameBuffer) + rowOffsets[y]);
        row.depth = depth;
        row.left = columnLeft;
        row.right = columnRight;
        std::fill_n(depth + columnLeft, columns, uint16_t{0xFFFF});
        for (uint32_t k = record.rowSpans[i]; k < record.rowSpans[i + 1]; ++k)
            record.spans[k].primitive->DrawSpan(row, record.spans[k].edges);
        const bool skipped = (y & lineSkip) != 0;
        if (skipped) std::fill_n(row.screen + columnLeft, columns, uint16_t{0});
        if (tintOn && !skipped)
            for (size_t x = 0; x < columns; ++x)
                row.screen[columnLeft + x] = tintTable[row.screen[columnLeft + x]];
    }
}

void GSoftRasterizer::UpdateTint(const float colour[3]) {
    bool plain = true, moved = false;
    for (int i = 0; i < 3; ++i) {
        plain = plain && std::fabs(colour[i] - 1.0f) <= kNoTint;
        moved = moved || std::fabs(colour[i] - tint[i]) >= kTintStep;
    }
    if (plain) {
        std::memcpy(tint, colour, sizeof tint);
        tintOn = 0;
    } else if (moved) {
        BuildTintTable(colour[0], colour[1], colour[2]);
        std::memcpy(tint, colour, sizeof tint);
        tintOn = 1;
    }
}

void GSoftRasterizer::BuildTintTable(float r, float g, float b) {
    const SoftTables& t = SoftRasterTables();
    const TexelFormat opaque = OpaqueTexelFormat();
    const uint32_t ri = static_cast<uint32_t>(Intensity(r)) * 64, gi = static_cast<uint32_t>(Intensity(g)) * 64,
                   bi = static_cast<uint32_t>(Intensity(b)) * 64;
    for (uint32_t c = 0; c < 65536; ++c) {
        const Rgba p = UnpackTexel(opaque, static_cast<uint16_t>(c));
        tintTable[c] = static_cast<uint16_t>(t.channelRamp[0][ri + (p.r >> 2)] | t.channelRamp[1][gi + (p.g >> 2)] |
                                             t.channelRamp[2][bi + (p.b >> 2)]);
    }
}
