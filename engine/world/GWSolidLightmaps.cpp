// The world's lightmap part: the faces' placements, then each cell's block.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "engine/world/GWSolid.h"
#include "engine/world/LightmapChecks.h"

int GWSolid::WriteLightmapPlacement(GStream& stream) {
    if (!GSolid::WriteLightmapPlacement(stream)) return 0;
    for (uint32_t i = 0; i < CellCount(); ++i)
        if (!Cell(i)->WriteLightmap(stream)) return 0;
    return 1;
}

int GWSolid::ReadLightmapPlacement(GStream& stream) {
    if (!GSolid::ReadLightmapPlacement(stream)) return 0;
    for (uint32_t i = 0; i < CellCount(); ++i) {
        GCell* cell = Cell(i);
        if (!cell->ReadLightmapHeader(stream)) return Problem("the lightmap block of cell %u is unreadable", i);
        if (cell->pageCount > kMaxCellPages)
            return Problem("cell %u claims %u lightmap pages, more than %u", i, cell->pageCount, kMaxCellPages);
    }
    if (!CheckFacePlacements(*this, *this)) return 0;

    // Cells that fit the budget get their pages now; the others on first use.
    const GEngine* game = gEngineGlobals->game;
    const uint32_t budget = game ? game->lightmapBudget : 0x200000;
    // Reading the data moves the stream; the next solid's part follows this one.
    const uint32_t resume = stream.Tell();
    uint32_t total = 0;
    for (uint32_t i = 0; i < CellCount() && total < budget; ++i) {
        GCell* cell = Cell(i);
        cell->BuildPages(&stream);
        total += cell->PageMemory();
    }
    lightmapsLoaded = 1;
    return stream.Seek(resume) ? 1 : 0;
}
