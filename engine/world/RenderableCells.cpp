/*
 * Refreshes a renderable's bounds and rebuilds its cell list from the centre of its box, alone or
 * with a recursive flood through portals. The bounds are computed first because the centre and the
 * portal tests both read them.
 */
#include "engine/world/RenderableCells.h"

#include "engine/GRenderable.h"
#include "engine/world/GWSolid.h"

namespace {

GVector BoxCentre(const GRenderable& object) {
    return {(object.boundsMin.x + object.boundsMax.x) * 0.5f, (object.boundsMin.y + object.boundsMax.y) * 0.5f,
            (object.boundsMin.z + object.boundsMax.z) * 0.5f};
}

} // namespace

void UpdateRenderableCells(GRenderable& object, const GWSolid* world) {
    object.EnsureLoaded();
    object.Touch();
    object.ComputeBounds();
    if (!world) return;
    // Tested first, so the centre rule wins when both bits are set; with neither bit the list
    // stays as it was.
    if (object.flags & GRenderable::kPlaceByCentre) {
        object.cells.Reset(false);
        if (GCell* cell = world->FindCellAt(BoxCentre(object))) object.cells.Add(cell);
        return;
    }
    if (object.flags & GRenderable::kPlaceByFlood) {
        // Taken before Reset empties the list, as the fallback when the centre is in no cell.
        GCell* previous = object.cells.Count() ? object.cells.At(0) : nullptr;
        object.cells.Reset(false);
        if (GCell* cell = world->FindCellAt(BoxCentre(object)))
            AddCellsThroughPortals(object, cell);
        else if (previous)
            object.cells.Add(previous);
    }
}

void AddCellsThroughPortals(GRenderable& object, GCell* cell) {
    // The list doubles as the visited set: portals lead both ways, so without this test the
    // recursion would not end.
    if (object.cells.IndexOf(cell) >= 0) return;
    object.cells.Add(cell);
    for (int32_t i = 0; i < cell->PortalCount(); ++i) {
        const GPortal* portal = cell->Portal(i);
        GCell* next = portal->neighbour;
        if (!next || next == cell) continue;
        if (portal->boxMax.x >= object.boundsMin.x && portal->boxMin.x <= object.boundsMax.x &&
            portal->boxMax.y >= object.boundsMin.y && portal->boxMin.y <= object.boundsMax.y &&
            portal->boxMax.z >= object.boundsMin.z && portal->boxMin.z <= object.boundsMax.z)
            AddCellsThroughPortals(object, next);
    }
}
