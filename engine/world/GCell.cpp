/*
 * Loads one cell of the world solid and keeps its light lists. Read takes the fixed record, then
 * leaves, portals and collision tree in file order, and checks leaf and face indices against the
 * world's arrays, so the world's nodes and faces must be in memory first. The faces gathered from
 * the leaves are sorted by texture. Portals get their neighbour pointers later, in LinkPortals,
 * once there is an array of cells to look them up in.
 */
#include "engine/world/GCell.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/GStream.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/RecordCursor.h"

namespace {

// The cell being sorted: its solid's faces, and a key per texture.
const GSolidFace* gSortFaces = nullptr;
// The lookup callback receives just a face index, so the sort passes its data through these two
// globals; two sorts must not run at once.
const std::unordered_map<const GResource*, uint32_t>* gSortKeys = nullptr;

uint32_t SortKeyOfFace(uint16_t face) {
    return gSortKeys->at(gSortFaces[face].texture);
}

void SortFacesByTexture(const GWSolid& world, uint16_t* faces, uint32_t faceCount) {
    // Each texture is keyed by where the cell's list first shows it, not by its
    // address, so the order (and the lightmap packing that follows it) is the same on every run.
    std::unordered_map<const GResource*, uint32_t> keys;
    // emplace leaves an existing key alone: textures met in the order A, B, A get key 0 for A and
    // 1 for B.
    for (uint32_t k = 0; k < faceCount; ++k)
        keys.emplace(world.faces[faces[k]].texture, static_cast<uint32_t>(keys.size()));
    gSortFaces = world.faces.Data();
    gSortKeys = &keys;
    SetFaceTextureLookup(SortKeyOfFace);
    // Faces of one texture fall back to their index, because std::sort does not keep the order of
    // equal elements.
    std::sort(faces, faces + faceCount, [](uint16_t a, uint16_t b) {
        const int order = CompareFacesByTexture(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    SetFaceTextureLookup(nullptr);
    gSortKeys = nullptr;
    gSortFaces = nullptr;
}

} // namespace

GCell::GCell(uint32_t cellNumber, GWorldScene* owner) : number(cellNumber), scene(owner) {
    portals.SetOwnsElements(true);
}

GCell::~GCell() {
    TrackedDelete(faces);
    TrackedDelete(lightmapData);
    FreePages();
}

int GCell::Read(GWSolid& world, GStream& stream) {
    uint8_t raw[kRecordSize];
    if (!ReadExactly(stream, raw, kRecordSize)) return world.Problem("cell %u is cut short", number);
    RecordCursor c(raw, kRecordSize);
    CopyNameField(name, raw, sizeof name);
    c.Skip(32);
    const uint32_t leafCount = c.U32();
    const uint32_t portalCount = c.U32();
    c.Skip(4);
    char skyName[32];
    // The name's 32 bytes and three 4-byte fields put the sky name at 44, and its own 32 bytes end
    // the record at 76.
    CopyNameField(skyName, raw + 44, sizeof skyName);

    if (!ReadLeaves(world, stream, leafCount)) return 0;

    // Faces sharing a texture are drawn one after another.
    SortFacesByTexture(world, faces, faceCount);

    // Multiplied in 64 bits, so a huge count cannot wrap round to a small size and pass.
    if (uint64_t{portalCount} * GPortal::kRecordSize > StreamRemaining(stream))
        return world.Problem("cell %u claims %u portals, more than the file holds", number, portalCount);
    for (uint32_t i = 0; i < portalCount; ++i) {
        auto* portal = new GPortal;
        // Added before it is read, so the owning list frees the portal when Read fails.
        portals.Add(portal);
        if (!portal->Read(stream)) return world.Problem("portal %u of cell %u is unreadable", i, number);
    }
    if (skyName[0] && scene) sky = scene->FindOrCreateSkyBox(skyName);
    if (!collisionTree.Read(stream, world.faceCount))
        return world.Problem("the collision tree of cell %u is unreadable or names a face beyond %u", number,
                             world.faceCount);
    return 1;
}

int GCell::ReadLeaves(GWSolid& world, GStream& stream, uint32_t leafCount) {
    if (uint64_t{leafCount} * 2 > StreamRemaining(stream))
        return world.Problem("cell %u claims %u leaves, more than the file holds", number, leafCount);
    std::vector<uint8_t> raw(size_t{leafCount} * 2);
    if (!ReadExactly(stream, raw.data(), leafCount * 2)) return world.Problem("cell %u is cut short", number);
    RecordCursor c(raw.data(), leafCount * 2);
    std::vector<uint16_t> list;
    for (uint32_t i = 0; i < leafCount; ++i) {
        const uint16_t leaf = c.U16();
        if (leaf >= world.nodeCount || !world.nodes[leaf].IsLeaf())
            return world.Problem("cell %u names leaf %u, which is not a leaf of its %u nodes", number, leaf,
                                 world.nodeCount);
        const GBspNode& node = world.nodes[leaf];
        const uint32_t first = node.FirstFace(), end = first + node.FaceCount();
        // The list stores 16-bit indices, so the last face may be 65535 and end, one past it,
        // 65536.
        if (end > world.faceCount || end > 0x10000)
            return world.Problem("leaf %u of cell %u names faces %u to %u of %u", leaf, number, first, end,
                                 world.faceCount);
        for (uint32_t f = first; f < end; ++f) {
            list.push_back(static_cast<uint16_t>(f));
            // ReleasePages finds a cell's faces by this number. A face named by leaves of two
            // cells keeps the number of the cell read last.
            world.faces[f].lightmapCell = static_cast<uint16_t>(number);
        }
    }
    // The old list is dropped only after every leaf has passed its checks.
    TrackedDelete(faces);
    faces = nullptr;
    faceCount = static_cast<uint32_t>(list.size());
    if (faceCount) {
        faces = static_cast<uint16_t*>(TrackedNew(sizeof(uint16_t) * faceCount));
        std::copy(list.begin(), list.end(), faces);
    }
    return 1;
}

int GCell::LinkPortals(GCell* const* cells, uint32_t cellCount) {
    for (int32_t i = 0; i < portals.Count(); ++i) {
        GPortal* portal = portals.At(i);
        if (portal->IsMirror()) {
            portal->neighbour = nullptr;
        } else {
            if (portal->neighbourIndex >= cellCount) return 0;
            portal->neighbour = cells[portal->neighbourIndex];
        }
    }
    return 1;
}

void GCell::AddLight(GWorldLight* light) {
    lights.Add(light);
    // kDynamic is looked at here, when the light is added; changing the flag later does not move
    // the light between lists.
    if (light->flags & GWorldLight::kDynamic) dynamicLights.Add(light);
    dirty = 1;
}

void GCell::RemoveLight(GWorldLight* light) {
    lights.Remove(light);
    // Removed whatever the flags say now, since they may differ from those seen by AddLight.
    dynamicLights.Remove(light);
    dirty = 1;
}
