#pragma once
// Which world cells a renderable is in: by the centre of its box, or flooded
// from there through every portal its box overlaps.
class GCell;
class GRenderable;
class GWSolid;

// Loads the object, recomputes its bounds and, by its placement bits, its
// cells. Without a world the cell list is left as it is.
void UpdateRenderableCells(GRenderable& object, const GWSolid* world);
// The flood step: appends the cell, then each neighbour through a portal whose box meets the object's.
void AddCellsThroughPortals(GRenderable& object, GCell* cell);
