/*
 * Adds cells, portals and names to a solid and answers point, sphere and box queries on the whole
 * world. Loading runs the base load first, then reads cells and names from the same stream, with
 * their counts taken from the header. Point queries go down the plane tree to a leaf, whose cell
 * index leads into the cell list; sphere and box tests search the cells' collision trees and fall
 * back on that leaf's contents. Cell and portal numbers handed out start at 1, leaving 0 for none,
 * while indices inside start at 0.
 */
#include "engine/world/GWSolid.h"

#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GStream.h"
#include "engine/math/GBounds.h"
#include "engine/world/RecordCursor.h"

GWSolid::GWSolid(const char* name, GWorldScene* scene) : GSolid(name, scene) {
    names.SetOwnsElements(true);
    extras.SetOwnsElements(true);
}

GWSolid::~GWSolid() {
    names.Clear(true);
}

int GWSolid::LoadFromStream(GStream& stream, uint32_t* header) {
    // A local copy, because the caller may pass no header while the counts in words 7 and 8 are
    // needed here.
    uint32_t words[kHeaderWords];
    if (!GSolid::LoadFromStream(stream, words)) return 0;
    if (header) std::memcpy(header, words, sizeof words);
    const uint32_t cellCount = words[7];
    // Goes through all nodes, not just those the root reaches. kNoCell is a valid answer for a
    // leaf outside every cell.
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (nodes[i].IsLeaf() && nodes[i].cell != kNoCell && nodes[i].cell >= cellCount)
            return Problem("leaf %u names cell %u of %u", i, nodes[i].cell, cellCount);

    // The box comes from the vertices alone, so with no vertices it stays the empty box.
    GBounds box = GBounds::Empty();
    for (uint32_t i = 0; i < vertexCount; ++i)
        ExtendBounds(box, vertices[i]);
    localMin = box.min;
    localMax = box.max;

    if (!ReadCells(stream, cellCount)) return 0;
    return ReadNames(stream, words[8]);
}

int GWSolid::ReadCells(GStream& stream, uint32_t count) {
    // A cell takes at least its record and a collision node.
    if (uint64_t{count} * (GCell::kRecordSize + 28) > StreamRemaining(stream))
        return Problem("the world claims %u cells, more than the file holds", count);
    for (uint32_t i = 0; i < count; ++i) {
        auto* cell = new GCell(i, Scene());
        // The cell joins the list before it is read, so a cell whose read fails is still in the
        // list.
        cells.Add(cell);
        if (!cell->Read(*this, stream)) return Problem("cell %u is unreadable", i);
    }
    // A second pass, because a portal may lead to a cell that comes later in the stream; all cells
    // must exist before any is linked.
    for (uint32_t i = 0; i < count; ++i)
        if (!Cell(i)->LinkPortals(reinterpret_cast<GCell* const*>(cells.Data()), count))
            return Problem("a portal of cell %u leads to a cell beyond the %u cells", i, count);
    return 1;
}

// Names are fixed records of kNameSize bytes. The count is tested against the rest of the stream
// first, so a false one allocates nothing.
int GWSolid::ReadNames(GStream& stream, uint32_t count) {
    if (uint64_t{count} * kNameSize > StreamRemaining(stream))
        return Problem("the world claims %u names, more than the file holds", count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t raw[kNameSize];
        if (!ReadExactly(stream, raw, kNameSize)) return Problem("name %u is cut short", i);
        auto* text = static_cast<char*>(TrackedNew(kNameSize));
        CopyNameField(text, raw, kNameSize);
        names.Add(text);
    }
    return 1;
}

uint32_t GWSolid::MemoryUsage(uint32_t& secondBytes) {
    uint32_t bytes = GSolid::MemoryUsage(secondBytes);
    secondBytes = 0;
    bytes += static_cast<uint32_t>(names.Count()) * (kNameSize + 4);
    for (uint32_t i = 0; i < CellCount(); ++i) {
        uint32_t second = 0;
        bytes += Cell(i)->MemoryUsage(second);
        secondBytes += second;
    }
    return bytes + 4 * static_cast<uint32_t>(extras.Count());
}

// The world is not moved or turned, so its local box serves unchanged as its bounds.
void GWSolid::ComputeBounds() {
    boundsMin = localMin;
    boundsMax = localMax;
}

// outIndex receives the leaf's own cell index, or -1 for none, and is set even when null is
// returned.
GCell* GWSolid::FindCellAt(const GVector& point, int32_t* outIndex) const {
    const GBspNode& leaf = FindLeaf(point);
    if (outIndex) *outIndex = leaf.cell == kNoCell ? -1 : leaf.cell;
    // The range test still matters while loading, when leaves may name cells that ReadCells has
    // not added yet.
    if (leaf.cell == kNoCell || leaf.cell >= CellCount()) return nullptr;
    return Cell(leaf.cell);
}

// Numbers start at 1: 1 gives the first cell, while 0 and numbers past the last give null.
GCell* GWSolid::GetCell(uint32_t number) const {
    return number >= 1 && number <= CellCount() ? Cell(number - 1) : nullptr;
}

// The reverse of GetCell; a cell that is not in the list gives 0, which GetCell turns back into
// null.
uint32_t GWSolid::CellNumber(const GCell* cell) const {
    const int32_t index = cells.IndexOf(cell);
    return index < 0 ? 0 : static_cast<uint32_t>(index) + 1;
}

// The upper 16 bits hold the cell number and the lower 16 the portal number, both from 1.
// 0x00030002 is portal index 1 of cell index 2, and an id of 0 gives null.
GPortal* GWSolid::GetPortal(uint32_t id) const {
    const GCell* cell = GetCell(id >> 16);
    const uint32_t number = id & 0xFFFF;
    if (!cell || number < 1 || number > static_cast<uint32_t>(cell->PortalCount())) return nullptr;
    return cell->Portal(static_cast<int32_t>(number) - 1);
}

// Looks for two portals that lead to each other's cells and both contain the point. The first pair
// in cell order wins; without one both ids stay 0.
void GWSolid::FindPortalsAt(const GVector& point, uint32_t& outId, uint32_t& outNeighbourId) const {
    outId = 0;
    outNeighbourId = 0;
    for (uint32_t c = 0; c < CellCount(); ++c) {
        const GCell* cell = Cell(c);
        for (int32_t p = 0; p < cell->PortalCount(); ++p) {
            const GPortal* portal = cell->Portal(p);
            const GCell* other = portal->neighbour;
            if (!other || !portal->Contains(point)) continue;
            for (int32_t q = 0; q < other->PortalCount(); ++q) {
                const GPortal* back = other->Portal(q);
                if (back->neighbour != cell || !back->Contains(point)) continue;
                outId = (c + 1) << 16 | static_cast<uint32_t>(p + 1);
                outNeighbourId = CellNumber(other) << 16 | static_cast<uint32_t>(q + 1);
                return;
            }
        }
    }
}

// Keeps the nearest face hit over all cells, as a squared distance. On a 0 return
// outDistanceSquared is kUnset and outPoint has not been written.
int GWSolid::SphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) {
    const GVector boxMin{centre.x - radius, centre.y - radius, centre.z - radius};
    const GVector boxMax{centre.x + radius, centre.y + radius, centre.z + radius};
    outDistanceSquared = kUnset;
    int found = 0;
    for (uint32_t i = 0; i < CellCount(); ++i) {
        const GCollisionNode& tree = Cell(i)->CollisionTree();
        if (!BoxesOverlap(tree.min, tree.max, boxMin, boxMax)) continue;
        float distance;
        GVector point;
        // distance and point are read only after the node test reports a hit, so the order of the
        // two conditions matters.
        if (SphereTestNode(tree, boxMin, boxMax, centre, radius, distance, point) && distance < outDistanceSquared) {
            outDistanceSquared = distance;
            outPoint = point;
            found = 1;
        }
    }
    if (found) return 1;
    // No face in reach, but the centre itself may lie inside solid.
    if ((FindLeaf(centre).contents & kContentClassBits) >= kContentSolidClass) {
        outDistanceSquared = 0;
        outPoint = centre;
        return 1;
    }
    return 0;
}

// Works like SphereTest with an upright box. centre need not be its middle: at height 10 with
// above 40 and below 24 it spans -14 to 50.
int GWSolid::BoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                     GVector& outPoint) {
    const GVector boxMin{centre.x - halfWidth, centre.y - below, centre.z - halfWidth};
    const GVector boxMax{centre.x + halfWidth, centre.y + above, centre.z + halfWidth};
    outDistanceSquared = kUnset;
    int found = 0;
    for (uint32_t i = 0; i < CellCount(); ++i) {
        const GCollisionNode& tree = Cell(i)->CollisionTree();
        if (!BoxesOverlap(tree.min, tree.max, boxMin, boxMax)) continue;
        float distance;
        GVector point;
        if (BoxTestNode(tree, boxMin, boxMax, centre, halfWidth, above, below, distance, point) &&
            distance < outDistanceSquared) {
            outDistanceSquared = distance;
            outPoint = point;
            found = 1;
        }
    }
    if (found) return 1;
    if ((FindLeaf(centre).contents & kContentClassBits) >= kContentSolidClass) {
        outDistanceSquared = 0;
        outPoint = centre;
        return 1;
    }
    return 0;
}

// Takes the dynamic lights off the faces of cells stamped in the current frame. It resets only the
// chain heads; the pool's entries are not touched here.
void GWSolid::ClearDynamicLights() {
    const uint32_t frame = gEngineGlobals->frameNumber;
    for (uint32_t i = 0; i < CellCount(); ++i) {
        GCell* cell = Cell(i);
        if (cell->dynamicLightStamp == frame) {
            bool changed = false;
            for (uint32_t k = 0; k < cell->faceCount; ++k) {
                GSolidFace& face = faces[cell->faces[k]];
                if (face.dynamicLinks == kNoDynamicLinks) continue;
                face.dynamicLinks = kNoDynamicLinks;
                // The texels still show the lights. Marked dirty with no chain, the face is
                // rebuilt by BuildLightmapSurface without them, and the flag is then cleared.
                face.flags |= kFaceLightmapDirty;
                changed = true;
            }
            if (changed) cell->dirty = 1;
        }
        // Every cell loses its stamp, including those stamped in another frame, whose faces are
        // left as they are.
        cell->dynamicLightStamp = 0;
    }
}

// One bit for each plane the point is behind or less than 0.01 in front of. The shift follows each
// test, so bit 0 stays clear and the first plane ends highest: of 4 planes the first gives 16 and
// the last 2. More than 31 planes would push the first ones out of the word.
uint32_t ComputeOutcode(const GVector& point, const GPlane* planes, int planeCount) {
    uint32_t code = 0;
    for (int i = 0; i < planeCount; ++i) {
        if (planes[i].Distance(point) < 0.01f) code |= 1;
        code <<= 1;
    }
    return code;
}
