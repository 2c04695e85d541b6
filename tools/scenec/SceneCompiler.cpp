/*
 * Builds the scene file in memory as a header followed by a body: the world solid, one solid per
 * door, the plain entities and then the door entities. WriteWorld turns rooms and doorway halves
 * into a box tree, places the faces in it, builds the solid record from it, and then writes each
 * room's leaves, portals and collision tree using the record's face numbers. The body is finished
 * before the header, whose counts and offsets depend on it. Order ties the parts together: room
 * indices serve as cell numbers, and a door's position gives the tag that links its entity to its
 * solid.
 */
#include "tools/scenec/SceneCompiler.h"

#include "engine/scene/SceneFileHeader.h"
#include "tools/scenec/BoxTree.h"
#include "tools/scenec/BuildingSource.h"
#include "tools/scenec/ByteWriter.h"
#include "tools/scenec/CollisionTree.h"
#include "tools/scenec/SolidRecord.h"

namespace scenec {
namespace {

// Entities without a movable solid: the tag the game receives plus one is 0.
constexpr uint32_t kNoSolidTag = 0xFFFFFFFF;
// The face flag of a face without a lightmap.
constexpr uint16_t kNoLightmap = 0x0008;

// The doorway cut in two at its middle: the half at each end belongs to that end's room.
void DoorwayHalves(const Doorway& d, SpaceBox& low, SpaceBox& high, float& middle) {
    // A doorway from 304 to 320 is cut at 312, giving halves 304..312 and 312..320. Both rooms'
    // portals lie in that plane.
    middle = (d.box.min[d.axis] + d.box.max[d.axis]) * 0.5f;
    low.box = d.box;
    high.box = d.box;
    low.box.max[d.axis] = middle;
    high.box.min[d.axis] = middle;
    low.cell = d.aAtLow ? d.a : d.b;
    high.cell = d.aAtLow ? d.b : d.a;
}

// Writes one side of a doorway. It is called once for each of the two rooms, with intoLow telling
// whether the room being written is at the low end.
void WritePortal(ByteWriter& out, const Doorway& d, float middle, bool intoLow, int neighbour) {
    out.Name(d.name, 32);
    out.U32(static_cast<uint32_t>(neighbour));
    // The normal points into the portal's own cell.
    const float sign = intoLow ? -1.0f : 1.0f;
    for (int a = 0; a < 3; ++a)
        out.F32(a == d.axis ? sign : 0.0f);
    // Plane distance, such that normal · point + distance = 0: at middle 312 the normal -1 gives
    // 312, and the normal +1 gives -312.
    out.F32(-sign * middle);
    out.U32(0); // seal-off
    out.U32(4);
    // The box is the whole passage, so a door anywhere in it finds both portals.
    for (float f : d.box.min)
        out.F32(f);
    for (float f : d.box.max)
        out.F32(f);
    int a0, a1;
    OtherAxes(d.axis, a0, a1);
    const float corners[4][2] = {{d.box.min[a0], d.box.min[a1]},
                                 {d.box.max[a0], d.box.min[a1]},
                                 {d.box.max[a0], d.box.max[a1]},
                                 {d.box.min[a0], d.box.max[a1]}};
    // Wound as the faces are: the corners' cross product points along the normal.
    const bool ascendingFacesPositive = d.axis != 1;
    // Corners taken in ascending order turn from a0 towards a1. y × z is +x and x × y is +z, but x
    // × z is -y, so the y axis starts out facing the other way. The order is reversed whenever
    // that direction differs from the wanted normal.
    const bool reverse = ascendingFacesPositive != (sign > 0);
    for (int k = 0; k < 4; ++k) {
        const float* c = corners[reverse ? 3 - k : k];
        float p[3];
        p[d.axis] = middle;
        p[a0] = c[0];
        p[a1] = c[1];
        for (float f : p)
            out.F32(f);
    }
}

void WriteEntity(ByteWriter& out, const KeyValues& keys, uint32_t tag) {
    out.U32(static_cast<uint32_t>(keys.size()));
    out.U32(tag);
    for (const auto& [key, value] : keys) {
        // Lengths include the closing zero: classname and door give 10 and 5. They are 16 bits
        // wide, so a key or value may hold at most 65534 characters.
        out.U16(static_cast<uint16_t>(key.size() + 1));
        out.U16(static_cast<uint16_t>(value.size() + 1));
        out.Bytes(key.c_str(), key.size() + 1);
        out.Bytes(value.c_str(), value.size() + 1);
    }
}

bool WriteWorld(const Building& building, ByteWriter& out, std::string& error) {
    // Rooms come first, so a room's index is also its cell number; the doorway halves that follow
    // reuse the numbers of their rooms.
    std::vector<SpaceBox> spaces;
    for (size_t r = 0; r < building.rooms.size(); ++r)
        spaces.push_back({building.rooms[r].box, static_cast<int>(r)});
    // Kept parallel to building.doorways, for the portal loop to index.
    std::vector<float> middles;
    for (const Doorway& d : building.doorways) {
        SpaceBox low, high;
        float middle;
        DoorwayHalves(d, low, high, middle);
        spaces.push_back(low);
        spaces.push_back(high);
        middles.push_back(middle);
    }
    BoxTree tree(spaces);
    tree.Build();
    // The faces point at surfaces inside building, which stays alive and unchanged throughout.
    for (const FaceRect& face : WorldFaces(building))
        if (!tree.Place(face, true, error)) return false;
    SolidRecord solid(tree, building.texScale, building.solidContents, true);
    if (!solid.Build(error)) return false;
    const auto roomCount = static_cast<uint32_t>(building.rooms.size());
    solid.Write(out, roomCount, roomCount);

    const auto& nodes = tree.Nodes();
    for (uint32_t r = 0; r < roomCount; ++r) {
        const Room& room = building.rooms[r];
        std::vector<uint16_t> leaves;
        std::vector<uint32_t> faces;
        for (size_t n = 0; n < nodes.size(); ++n) {
            // Picks the open leaves of this cell. Leaves in its doorway halves count as well, so
            // half of each passage, with its faces, goes to the room.
            if (!nodes[n].leaf || !nodes[n].inside || nodes[n].cell != static_cast<int>(r)) continue;
            leaves.push_back(static_cast<uint16_t>(n));
            for (uint32_t k = 0; k < solid.LeafFaceCount(static_cast<int>(n)); ++k)
                faces.push_back(solid.FirstFace(static_cast<int>(n)) + k);
        }
        uint32_t portals = 0;
        // Must use the same test as the loop that writes the portals, or the count would not match
        // the records after it.
        for (const Doorway& d : building.doorways)
            portals += (d.a == static_cast<int>(r) || d.b == static_cast<int>(r)) ? 1 : 0;
        out.Name(room.name, 32);
        out.U32(static_cast<uint32_t>(leaves.size()));
        out.U32(portals);
        out.U32(0);
        out.Name(room.sky, 32);
        for (uint16_t leaf : leaves)
            out.U16(leaf);
        for (size_t i = 0; i < building.doorways.size(); ++i) {
            const Doorway& d = building.doorways[i];
            if (d.a != static_cast<int>(r) && d.b != static_cast<int>(r)) continue;
            const bool here = d.a == static_cast<int>(r);
            // True when this room is at the low end: either it is room A and A is low, or it is
            // room B and A is high.
            const bool atLow = here == d.aAtLow;
            WritePortal(out, d, middles[i], atLow, here ? d.b : d.a);
        }
        WriteCollisionTree(out, solid, faces);
    }
    for (const Room& room : building.rooms)
        out.Name(room.name, 32);
    return true;
}

bool WriteDoor(const Building& building, const Door& door, ByteWriter& out, std::string& error) {
    // A door is a single box with cell -1; it belongs to no room and has no cells to write.
    BoxTree tree({{door.box, -1}});
    tree.Build();
    for (const FaceRect& face : DoorFaces(door))
        if (!tree.Place(face, false, error)) return false;
    SolidRecord solid(tree, building.texScale, building.solidContents, false);
    if (door.volume) solid.SetFaceFlags(kNoLightmap);
    if (!solid.Build(error)) return false;
    solid.Write(out, 0, 0);
    return true;
}

} // namespace

// Expects doorways already resolved by CheckBuilding. out is assigned only after everything has
// succeeded, so a failure leaves it as it was.
bool CompileScene(const Building& building, std::vector<uint8_t>& out, std::string& error) {
    ByteWriter body;
    if (!WriteWorld(building, body, error)) return false;
    for (const Door& door : building.doors)
        if (!WriteDoor(building, door, body, error)) return false;
    for (const Entity& entity : building.entities)
        WriteEntity(body, entity.keys, kNoSolidTag);
    // The world is solid 0 and the doors follow in this order, so door i is solid i + 1;
    // reordering either loop alone would attach entities to the wrong solids.
    for (size_t i = 0; i < building.doors.size(); ++i)
        WriteEntity(body, building.doors[i].keys, static_cast<uint32_t>(i + 1));

    SceneFileHeader header;
    header.entityCount = static_cast<uint32_t>(building.entities.size() + building.doors.size());
    header.solidCount = static_cast<uint32_t>(1 + building.doors.size());
    header.lengthAfterHeader = static_cast<uint32_t>(body.Size());
    // No lightmap section: it would start where the entities end, at the end of the file.
    header.lightmapOffset = static_cast<uint32_t>(SceneFileHeader::kSize + body.Size());
    uint8_t raw[SceneFileHeader::kSize];
    header.Encode(raw);
    out.assign(raw, raw + sizeof raw);
    out.insert(out.end(), body.Data().begin(), body.Data().end());
    return true;
}

bool CompileBuilding(const std::string& text, const std::string& sourceName, std::vector<uint8_t>& out,
                     std::string& error) {
    Building building;
    if (!ParseBuilding(text, sourceName, building, error)) return false;
    if (!CheckBuilding(building, sourceName, error)) return false;
    if (!CompileScene(building, out, error)) {
        // The two earlier steps receive sourceName and report it themselves; CompileScene does not
        // know it, so it is added here.
        error = sourceName + ": " + error;
        return false;
    }
    return true;
}

} // namespace scenec
