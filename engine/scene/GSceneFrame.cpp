// What a loaded scene does each view: drawing, the cells' lightmap memory,
// and the decal registry the game adds to while it plays.
#include <algorithm>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/scene/GScene.h"
#include "engine/scene/SceneLightmapRewrite.h"
#include "engine/world/GCell.h"
#include "engine/world/GWSolid.h"

// Loads the scene on first use, sets up one context and draws the world, deferred polygons and
// overlays through it. The steps that clear dynamic lights, end the frame and advance the pass
// counter run even when no context could be had, so a view that drew nothing leaves no state
// behind for the next one.
void GScene::Render(GRenderable** placed, int32_t placedCount, GRenderable** overlay, int32_t overlayCount) {
    if (!IsLoaded()) LoadFile(1);
    GEngine* game = gEngineGlobals->game;
    if (game && game->rebuildLighting) {
        if (game->lightingMode == 4 && world_ && world_->lightmapsLoaded) RebuildLightmapSurfaces();
        game->rebuildLighting = 0;
    }
    if (game) game->BeginFrame();
    GRasterizer* rasterizer = CurrentRasterizer();
    if (rasterizer) rasterizer->mapPolys = static_cast<int32_t>(faceTotal_);

    // Without a context (pool used up, no scratch left, no camera) the world is not drawn this view.
    GRenderContext* context = nullptr;
    if (rasterizer && game && game->camera && world_) {
        if (GRenderContext* next = rasterizer->NextContext()) {
            // The context holds a pointer to the transform, so the camera's view is copied into a
            // member that outlives this block.
            viewTransform_ = game->camera->view;
            if (next->Init(this, game->camera->eye, &viewTransform_, 0, 6, 1, nullptr, game->colourScale)) {
                context = next;
                ++rasterizer->contextCount;
            }
        }
    }
    if (context) {
        world_->Render(context, placed, placedCount);
        context->DrawDeferredList(rasterizer->deferred, rasterizer->deferredCount);
        // Emptied once drawn, or the next view would draw the same polygons again.
        rasterizer->deferredCount = 0;
    }
    // The world and the placed objects drop their dynamic lights before the pool is reset, so that
    // no link outlives the entry it names.
    if (world_) world_->ClearDynamicLights();
    for (int32_t i = 0; i < placedCount; ++i)
        if (placed && placed[i]) placed[i]->ClearDynamicLights();
    DynamicLights().Reset();
    if (game && context) game->DrawDebugLines(context);

    // Renderer kind 3 ends its frame before the overlays are drawn, the others after them; exactly
    // one of the two EndFrame calls runs.
    const bool software = game && game->rendererKind == 3;
    if (game && software) game->EndFrame();
    if (context)
        for (int32_t i = 0; i < overlayCount; ++i)
            if (overlay && overlay[i]) overlay[i]->Render(context, nullptr, 0);
    if (game && !software) game->EndFrame();

    // True on frame numbers 0, 64, 128 and so on, which spares the walk over the cells on the
    // frames between.
    if ((gEngineGlobals->frameNumber & 63) == 0) ReleaseLightmaps();
    ++gEngineGlobals->viewPassNumber;
}

// Adds up the page memory of the cells and, when it exceeds the budget, frees pages from the least
// recently used cell onwards. A budget above kReleaseOffBudget turns releasing off.
void GScene::ReleaseLightmaps() {
    const GEngine* game = gEngineGlobals->game;
    const uint32_t budget = game ? game->lightmapBudget : 0x200000;
    if (budget > kReleaseOffBudget || !world_) return;
    uint64_t sum = 0;
    for (uint32_t c = 0; c < world_->CellCount(); ++c)
        sum += world_->Cell(c)->PageMemory();
    if (sum <= budget) return;

    std::vector<GCell*> held;
    // Every cell counts towards the sum, but only the first 1024 are candidates for release, so
    // the total can stay above the budget.
    const uint32_t looked = std::min<uint32_t>(world_->CellCount(), kReleaseCellLimit);
    for (uint32_t c = 0; c < looked; ++c)
        if (world_->Cell(c)->PageMemory()) held.push_back(world_->Cell(c));
    std::stable_sort(held.begin(), held.end(),
                     [](const GCell* a, const GCell* b) { return a->lastUsedFrame < b->lastUsedFrame; });
    const uint32_t now = gEngineGlobals->frameNumber;
    for (GCell* cell : held) {
        // The cells are sorted oldest first, so the first recent one ends the work: those after it
        // are at least as recent. At frame 500 a cell last used in 490 is released, one used in
        // 491 is kept.
        if (now - cell->lastUsedFrame < kRecentFrames) return;
        // Taken off before the pages go, while PageMemory still tells their size; the min keeps
        // the unsigned sum from wrapping below zero.
        sum -= std::min<uint64_t>(sum, cell->PageMemory());
        cell->ReleasePages();
        if (sum < budget) return;
    }
}

int GScene::RewriteLightmaps() {
    const std::string fileName = FileName();
    if (!RewriteSceneLightmaps(*this, fileName.c_str())) return 0;
    // Cells read from the file as it now is; the old copy of the section is of no use any more.
    FileManagerList* files = gEngineGlobals->fileManager;
    // The result reports the rewrite alone: a file that can't be reopened is reported through
    // ErrorOpening and leaves the scene without a lightmap stream.
    stream_.reset(files ? files->Open(fileName.c_str()) : nullptr);
    if (!stream_) GEngine::ErrorOpening(nullptr, fileName.c_str());
    return 1;
}

// Looks for a place in this order: an empty slot, a new slot below kDecalLimit, the slot of the
// oldest record not marked keep, and last a slot beyond the limit when all are kept. Records never
// move between slots, because handles carry the index.
uint32_t GScene::AddDecal(GTexture* texture, int kind, int value, int keep) {
    auto* record = new DecalRecord(texture, kind, value, keep);
    int32_t index = decals_.IndexOf(nullptr);
    if (index >= 0) {
        decals_.SetAt(index, record);
    } else if (decals_.Count() < kDecalLimit) {
        index = decals_.Add(record);
    } else {
        for (int32_t i = 0; i < decals_.Count(); ++i) {
            const DecalRecord* r = decals_.At(i);
            // The lowest serial counts as the oldest: of serials 7 (keep), 9 and 12, the record
            // with 9 gives way.
            if (!r->keep && (index < 0 || r->serial < decals_.At(index)->serial)) index = i;
        }
        if (index >= 0) {
            delete decals_.At(index);
            decals_.SetAt(index, record);
        } else {
            index = decals_.Add(record);
        }
    }
    return MakeDecalHandle(record->serial, index);
}

DecalRecord* GScene::FindDecal(uint32_t handle) {
    const int32_t index = DecalHandleIndex(handle);
    if (index < 0 || index >= decals_.Count()) return nullptr;
    DecalRecord* record = decals_.At(index);
    // A slot may have been refilled since the handle was made, so the serial has to match too; an
    // old handle then finds nothing instead of the newer record.
    return record && record->serial == DecalHandleSerial(handle) ? record : nullptr;
}

void GScene::RemoveDecal(uint32_t handle) {
    DecalRecord* record = FindDecal(handle);
    if (!record) return;
    // The slot is emptied, not removed, so the other handles stay valid and AddDecal can fill it
    // again.
    decals_.SetAt(DecalHandleIndex(handle), nullptr);
    delete record;
}
