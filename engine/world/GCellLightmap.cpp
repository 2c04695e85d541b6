// A cell's lightmap data and pages: noted at load, read on first use,
// released again under the scene's memory management.
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GCell.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldScene.h"

int GCell::ReadLightmapHeader(GStream& stream) {
    uint8_t raw[8];
    if (!ReadExactly(stream, raw, sizeof raw)) return 0;
    RecordCursor c(raw, sizeof raw);
    const uint32_t size = c.U32();
    const uint32_t count = c.U32();
    if (size > StreamRemaining(stream)) return 0;
    TrackedDelete(lightmapData);
    lightmapData = nullptr;
    // Must run before pageCount changes, because it walks the pages by the old count.
    FreePages();
    pagesBuilt = 0;
    lightmapDataSize = size;
    pageCount = count;
    lightmapDataPosition = stream.Tell();
    return stream.Seek(lightmapDataPosition + size) ? 1 : 0;
}

int GCell::WriteLightmap(GStream& stream) {
    uint8_t raw[8];
    // Low byte first: a size of 0x0102 is written as 02 01 00 00.
    for (int b = 0; b < 4; ++b) {
        raw[b] = static_cast<uint8_t>(lightmapDataSize >> (8 * b));
        raw[4 + b] = static_cast<uint8_t>(pageCount >> (8 * b));
    }
    if (stream.Write(raw, sizeof raw) != sizeof raw) return 0;
    // Notes where the data lands in this stream, the place BuildPages seeks to when the block is
    // no longer in memory.
    lightmapDataPosition = stream.Tell();
    dirty = 1;
    if (lightmapDataSize == 0) return 1;
    // The block must be loaded before writing: a size without data fails here, with the header
    // already written.
    if (!lightmapData) return 0;
    return stream.Write(lightmapData, lightmapDataSize) == lightmapDataSize ? 1 : 0;
}

void GCell::BuildPages(GStream* stream) {
    if (pagesBuilt || lightmapDataSize == 0) return;
    if (!lightmapData) {
        if (!stream && scene) stream = scene->LightmapStream();
        if (!stream || !stream->Seek(lightmapDataPosition)) return;
        auto* data = static_cast<uint8_t*>(TrackedNew(lightmapDataSize));
        // A failed read leaves lightmapData null and pagesBuilt 0, so the next GetPage tries
        // again.
        if (!ReadExactly(*stream, data, lightmapDataSize)) {
            TrackedDelete(data);
            return;
        }
        lightmapData = data;
    }
    if (!pages && pageCount) {
        const GEngine* game = gEngineGlobals->game;
        const bool mono = game && game->monoLightmaps;
        pages = static_cast<GLightmapPage**>(TrackedNew(sizeof(GLightmapPage*) * pageCount));
        for (uint32_t i = 0; i < pageCount; ++i)
            pages[i] = new GLightmapPage(mono);
    }
    pagesBuilt = 1;
}

void GCell::FreePages() {
    if (!pages) return;
    for (uint32_t i = 0; i < pageCount; ++i)
        delete pages[i];
    TrackedDelete(pages);
    pages = nullptr;
}

// Size, position and page count are kept, which is what BuildPages needs to read the data and make
// the pages anew.
void GCell::ReleasePages() {
    if (!pagesBuilt) return;
    TrackedDelete(lightmapData);
    lightmapData = nullptr;
    FreePages();
    // Goes through all solids of the scene, because faces outside the world solid can keep their
    // lightmaps here too. Marked dirty, they are built again instead of counting on pages that are
    // gone.
    if (scene)
        for (int32_t s = 0; s < scene->SolidCount(); ++s) {
            GSolid* solid = scene->SolidAt(s);
            if (!solid) continue;
            for (uint32_t f = 0; f < solid->faces.Size(); ++f)
                if (solid->faces[f].lightmapCell == number) solid->faces[f].flags |= kFaceLightmapDirty;
        }
    pagesBuilt = 0;
}

GLightmapPage* GCell::GetPage(int32_t index) {
    // Stamped before anything can fail, so a request for a bad index also counts as use of the
    // cell.
    lastUsedFrame = gEngineGlobals->frameNumber;
    BuildPages(nullptr);
    if (!pages || index < 0 || static_cast<uint32_t>(index) >= pageCount) return nullptr;
    return pages[index];
}

uint32_t GCell::PageMemory() const {
    return pagesBuilt ? pageCount * GLightmapPage::kBytes + lightmapDataSize : 0;
}

// Pages are reported through secondBytes and are not part of the returned sum, whereas PageMemory
// adds pages and data together.
uint32_t GCell::MemoryUsage(uint32_t& secondBytes) const {
    uint32_t treeSecond = 0;
    uint32_t bytes =
        300 + 2 * faceCount + (lightmapData ? lightmapDataSize : 0) + collisionTree.MemoryUsage(treeSecond);
    secondBytes = pages ? pageCount * GLightmapPage::kBytes : 0;
    return bytes;
}

// bytes must not point into the present block, which is freed before the copy. Null bytes with a
// nonzero size leave a new block for the caller to fill.
void GCell::SetLightmapData(const uint8_t* bytes, uint32_t size) {
    TrackedDelete(lightmapData);
    lightmapData = nullptr;
    lightmapDataSize = size;
    if (size) {
        lightmapData = static_cast<uint8_t*>(TrackedNew(size));
        if (bytes) std::memcpy(lightmapData, bytes, size);
    }
}

void GCell::SetPageCount(uint32_t n) {
    // Freed by the old count before the new one is stored; with pagesBuilt back at 0, the next
    // GetPage makes n fresh pages if the cell has lightmap data.
    FreePages();
    pagesBuilt = 0;
    pageCount = n;
}
