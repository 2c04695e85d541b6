/*
 * Compares the numbers of a lightmap section with the cells they index, ahead of any use as
 * offsets into pages or texel bytes. Both functions return 0 at the first misfit, so only one
 * reason is reported. The page count and data size of the cells are the yardstick, so the cells'
 * lightmap headers have to be read first, as ReadLightmapPlacement does.
 */
#include "engine/world/LightmapChecks.h"

#include <cstdio>

#include "engine/world/GLightLink.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"

int CheckFacePlacements(GSolid& solid, const GWSolid& world) {
    constexpr uint32_t kPage = GLightmapPage::kSize;
    for (uint32_t i = 0; i < solid.faces.Size(); ++i) {
        const GSolidFace& face = solid.faces[i];
        if (face.pageIndex == -1) continue;
        // The cell number is tested before it is used as an index below; a face with page index -1
        // has no lightmap and was passed over already.
        if (face.lightmapCell >= world.CellCount())
            return solid.Problem("face %u keeps its lightmap in cell %u of %u", i, face.lightmapCell,
                                 world.CellCount());
        const GCell* cell = world.Cell(face.lightmapCell);
        if (face.pageIndex < 0 || static_cast<uint32_t>(face.pageIndex) >= cell->pageCount)
            return solid.Problem("face %u names lightmap page %d of the %u of cell %u", i, face.pageIndex,
                                 cell->pageCount, face.lightmapCell);
        // The offset counts texels row by row: 2 * kPage + 5 means x 5, y 2. Width and height are
        // then tested separately, since a map running over the right edge would continue in the
        // next row.
        const uint32_t x = face.pageTexelOffset % kPage, y = face.pageTexelOffset / kPage;
        if (x + face.lightmapWidth > kPage || y + face.lightmapHeight > kPage)
            return solid.Problem("the %ux%u lightmap of face %u at (%u, %u) leaves its %ux%u page", face.lightmapWidth,
                                 face.lightmapHeight, i, x, y, kPage, kPage);
        // Three bytes per texel, summed in 64 bits so a huge offset can't wrap round to a small
        // end. A 4x2 map at offset 100 ends at 124, which still fits data of exactly 124 bytes.
        const uint64_t end = uint64_t{face.lightmapDataOffset} + 3ull * face.lightmapWidth * face.lightmapHeight;
        if (end > cell->lightmapDataSize)
            return solid.Problem("the lightmap texels of face %u end at %llu, past the %u bytes of cell %u", i,
                                 static_cast<unsigned long long>(end), cell->lightmapDataSize, face.lightmapCell);
    }
    return 1;
}

int CheckLightLinks(GWorldScene& scene, char* problem, size_t problemSize) {
    const GWSolid* world = scene.World();
    for (int32_t l = 0; l < scene.LightCount(); ++l) {
        const GWorldLight* light = scene.LightAt(l);
        if (!light) continue;
        for (int32_t k = 0; k < light->links.Count(); ++k) {
            const GLightLink* link = light->links.At(k);
            // Offset 0 stands for a link without a map, and a face without a page has nothing to
            // light, so neither is held against the section.
            if (!link || !link->face || link->mapOffset == 0 || link->face->pageIndex == -1) continue;
            const GSolidFace& face = *link->face;
            if (!world || face.lightmapCell >= world->CellCount()) {
                std::snprintf(problem, problemSize, "a link of light %d names a face without a lightmap cell", l);
                return 0;
            }
            // An intensity map has one byte per texel, not three: a 4x2 map at offset 100 ends at
            // 108.
            const uint64_t end = uint64_t{link->mapOffset} + uint64_t{face.lightmapWidth} * face.lightmapHeight;
            const uint32_t size = world->Cell(face.lightmapCell)->lightmapDataSize;
            if (end > size) {
                std::snprintf(problem, problemSize,
                              "the map of link %d of light %d ends at %llu, past the %u bytes of "
                              "cell %u",
                              k, l, static_cast<unsigned long long>(end), size, face.lightmapCell);
                return 0;
            }
        }
    }
    return 1;
}
