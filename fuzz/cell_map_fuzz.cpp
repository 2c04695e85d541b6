// The ".ccm" reader and the cell queries over whatever it read: the first
// bytes size the lattice (capped), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ai/nav/AIPath.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/CubePathSearch.h"
#include "ai/nav/NavWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"

namespace {

// Answers to one name, "fuzz.ccm", which pairs with the "fuzz" that FuzzWorld gives as its map
// name. Any other file asked for comes back as null.
class FuzzFile : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        if (std::strcmp(name, "fuzz.ccm") != 0) return nullptr;
        auto* stream = new GMemStream;
        stream->OpenOnBuffer(nullptr, static_cast<uint32_t>(bytes.size()), true, GStream::kReadWrite);
        stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the stream's position after the last byte, so it goes back to 0 for the
        // reader to meet the file from its start.
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char*, char*, uint32_t) override { return false; }
    std::string bytes;
};

// A box from the origin to max. Only max and multi change between inputs, and both must be set
// before the map loads.
class FuzzRoom : public NavRoom {
public:
    GVector BoundBox1() const override { return {0, 0, 0}; }
    GVector BoundBox2() const override { return max; }
    uint8_t MultiLevels() const override { return multi; }
    const char* BaseName() const override { return ""; }
    const char* AssociatedCell() const override { return ""; }
    uint8_t IsOutside() const override { return 0; }
    const char* Name() const override { return "room"; }
    uint8_t Cleared(uint8_t) const override { return 0; }
    void SetCleared(uint8_t, uint8_t) override {}
    GVector max{0, 0, 0};
    uint8_t multi = 0;
};

class FuzzNode : public NavWaypointEntity {
public:
    // The smallest room reaches (35, 53, 35), so this point lies inside the room whatever size the
    // input picks.
    GVector Pos() const override { return {18.2f, 16.7f, 18.2f}; }
    uint8_t StopNode() const override { return 0; }
    int32_t StopNodeRadius() const override { return 0; }
    uint8_t EscapeNode() const override { return 1; }
    uint8_t CoverNode() const override { return 1; }
    const char* ViewedList() const override { return ""; }
    const char* IgnoredList() const override { return ""; }
    const char* ConnectName() const override { return "n"; }
};

class FuzzWorld : public NavWorld {
public:
    // Both faces of the box count as inside. A point beyond them belongs to no room and gives
    // null.
    NavRoom* FindCellEntityAt(const GVector& p) override {
        GVector m = room.max;
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x <= m.x && p.y <= m.y && p.z <= m.z ? &room : nullptr;
    }
    int RoomCount() override { return 1; }
    NavRoom* RoomAt(int) override { return &room; }
    int WaypointCount() override { return 1; }
    NavWaypointEntity* WaypointAt(int) override { return &node; }
    const char* MapName() override { return "fuzz"; }
    FuzzRoom room;
    FuzzNode node;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The three size bytes must be there: the file's length is size - 3, which would wrap round on
    // a shorter input.
    if (size < 3) return 0;
    static FuzzWorld world;
    // Set up on the first input alone. The engine and the navigation code keep pointers to these
    // objects, so they live as long as the process, and later inputs only change their contents.
    static FuzzFile* file = [] {
        auto* f = new FuzzFile;
        auto* list = new FileManagerList;
        list->Add(f);
        gEngineGlobals->fileManager = list;
        SetNavWorld(&world);
        return f;
    }();
    // At most 8 by 3 by 8 cubes.
    const int nx = 1 + data[0] % 8, ny = 1 + data[1] % 3, nz = 1 + data[2] % 8;
    world.room.multi = ny > 1 ? 1 : 0;
    // One unit short of the last cube's far edge: a first byte of 9 gives nx = 2 and a room
    // reaching x = 71, where two cubes of 36 would end at 72.
    world.room.max = {nx * 36.0f - 1, ny * 54.0f - 1, nz * 36.0f - 1};
    file->bytes.assign(reinterpret_cast<const char*>(data + 3), size - 3);

    CubeCellMap map;
    gCubeCellMap = &map;
    if (map.Load(false)) {
        for (int c = 0; c < map.cellCount; ++c) {
            CubeCell& cell = map.cells[c];
            for (int32_t k = 0; k < cell.cubeCount; ++k) {
                const NavCube& cube = cell.cubes[k];
                GridPoint centre = cube.centre, other;
                // Pairs the cube with another of the same cell: with five cubes, k = 0 to 4 picks
                // 3, 0, 2, 4, 1. The point written to other is the far end for the queries below.
                cell.cubes[(k * 7 + 3) % cell.cubeCount].GetStandPoint(k % 9, other);
                uint16_t at = 0;
                int32_t index = 0;
                map.LocatePoint(centre, at, index);
                // Set back to the centre before each query, so that each starts from the same
                // point whatever the last one did to g.
                GridPoint g = centre;
                cell.SnapToUsable(g);
                g = centre;
                cell.FindNearestUsablePoint(g);
                g = centre;
                cell.MoveToNearestUsable(g);
                cell.CanWalkStraight(centre, other);
                GridPoint c1, c2;
                cell.FindCornerPoints(centre, other, c1, c2);
                for (int s = 0; s <= 9; ++s) cube.CanCrossFrom(s, k % 8, s % 9);
            }
        }
        // Five path requests between seeded points of the cells, searches run to their end.
        map.searchDeadline = 0;
        PathPointArray none(20), avoid(20);
        avoid.SetCount(1);
        avoid.At(0).rank = data[0] % 60;
        const GridPoint unset;
        for (int r = 0; r < 5; ++r) {
            // The seeds come from bytes 3, 8, 13, 18 and 23, wrapped by the size, so a short input
            // reuses bytes: with ten, the offsets are 3, 8, 3, 8, 3.
            const uint8_t seed = data[(r * 5 + 3) % size];
            CubeCell& ca = map.cells[seed % map.cellCount];
            CubeCell& cb = map.cells[(seed / 3) % map.cellCount];
            // A cell without cubes has no point to offer, and the remainders below would divide by
            // zero.
            if (ca.cubeCount <= 0 || cb.cubeCount <= 0) continue;
            GridPoint a, b;
            ca.cubes[(seed * 13) % ca.cubeCount].GetStandPoint(seed % 9, a);
            cb.cubes[(seed * 29 + r) % cb.cubeCount].GetStandPoint((seed / 9) % 9, b);
            avoid.At(0).point = b;
            CubePathSearch search(&ca);
            int8_t found = SearchCubePath(search, &ca, a, b, unset, unset, &none, 0, r == 0, true);
            // A result of 0 is taken as unfinished, and the same search is run on with the same
            // ends, at most four more times.
            for (int call = 0; call < 4 && found == 0; ++call)
                found = search.Run(&ca, a, b, unset, unset, &none, 0, false);
            search.SmoothPath(static_cast<uint8_t>(r), a, b);
            AIPath path;
            // The requests differ by r: 1 and 3 pass a as the third point, 2 and 3 set the last
            // flag, and 4 alone brings the avoid list.
            if (path.FindPath(a, b, r & 1 ? a : unset, unset, r == 4 ? avoid : none, (r & 2) != 0))
                for (int frame = 0; frame < 16 && path.state >= 4; ++frame) path.Continue();
            GridPoint along;
            path.PointAlongPath(along, 40);
            path.GetLength();
            // The cap ends the walk even if the state never comes down to 0.
            for (int step = 0; step < 600 && path.state != 0; ++step) path.AdvanceWaypoint();
        }
        map.DumpAll(0);
        map.DumpAll(1);
    }
    // The global points at a local, so it must be cleared on the way out. Keep early returns out
    // of the stretch above.
    gCubeCellMap = nullptr;
    return 0;
}
