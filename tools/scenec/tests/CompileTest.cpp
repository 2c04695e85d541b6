// The compiler's output: scenes that load, whose trees, cells and portals
// match the building, and clear errors for sources that do not fit.
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/world/tests/WorldTestSupport.h"
#include "engine/world/GSolidFace.h"
#include "tools/scenec/BuildingSource.h"
#include "tools/scenec/GridBuilding.h"

namespace {

// The path is a macro set outside this code. A file that cannot be opened yields an empty string,
// which the first test rejects before compiling.
std::string ReadDemoSource() {
    std::ifstream in(VESK_DEMO_SOURCE, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CompileTest : public WorldTest {};

// Compiles the demo source, loads the result and checks cells, portals, entities and solids
// against what that source describes. Changing rooms, doors or the order of entities in the demo
// means changing the values here.
TEST_F(CompileTest, DemoBuildingLoadsWithItsRoomsDoorAndEntities) {
    const std::string source = ReadDemoSource();
    ASSERT_FALSE(source.empty());
    const std::vector<uint8_t> bytes = Compile(source);
    SceneFileContents scene;
    ASSERT_TRUE(Load(bytes, scene)) << scene.Problem();
    GWSolid* world = scene.World();
    // An assertion rather than an expectation, because the lines below index cells 0 and 2.
    ASSERT_EQ(world->CellCount(), 3u);
    EXPECT_STREQ(world->Cell(0)->name, "lobby");
    EXPECT_STREQ(world->Cell(2)->name, "storeroom");
    ASSERT_EQ(scene.SolidCount(), 3) << "the world, the office door and the office trigger's volume";
    EXPECT_STREQ(world->FindCellAt({544, 64, 128})->name, "office");

    uint32_t id = 0, other = 0;
    // The point lies in the office doorway. Both ids have 1 in the low 16 bits and differ in the
    // high half, 1 and 2: 65537 and 131073.
    world->FindPortalsAt({392, 48, 128}, id, other);
    EXPECT_EQ(id, 1u << 16 | 1) << "the office door closes the lobby's portal";
    EXPECT_EQ(other, 2u << 16 | 1);

    bool start = false;
    // Relies on each demo entity having a classname, since the result of Find is dereferenced
    // directly.
    for (const auto& entity : scene.entities)
        if (*entity.Find("classname") == "vsk_start") start = true;
    EXPECT_TRUE(start);
    // Depends on entity order: the door's entity comes next to last and the trigger's last. Their
    // tags, 1 and 2, are the numbers used with SolidAt below.
    const auto& doorKeys = scene.entities[scene.entities.size() - 2];
    EXPECT_EQ(*doorKeys.Find("classname"), "door");
    EXPECT_EQ(doorKeys.tag, 1u);
    EXPECT_EQ(*scene.entities.back().Find("classname"), "trigger");
    EXPECT_EQ(scene.entities.back().tag, 2u);
    GSolid* door = scene.SolidAt(1);
    GSolid* volume = scene.SolidAt(2);
    // The volume is a single box, hence six faces; the loop then checks the flags on each of them.
    ASSERT_EQ(volume->faceCount, 6u);
    for (uint32_t f = 0; f < volume->faceCount; ++f) {
        EXPECT_TRUE(volume->faces[f].flags & kFaceNoLightmap) << "a volume is never lit";
        EXPECT_FALSE(volume->faces[f].flags & kFaceNoContact) << "but it collides";
    }
    // The contrast to the volume: an ordinary door face keeps its lightmap.
    EXPECT_FALSE(door->faces[0].flags & kFaceNoLightmap);
}

TEST_F(CompileTest, HeaderPointsPastTheEntitiesWithNoLightmapSection) {
    const std::vector<uint8_t> bytes = Compile(kTwoRooms);
    // Builds the number from single bytes, low byte first, so the check does not depend on the
    // byte order or alignment rules of the host: 4E 43 53 4D reads as 0x4D53434E.
    const auto u32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    EXPECT_EQ(u32(0), 0x4D53434Eu);
    EXPECT_EQ(u32(4), 0x10Du);
    // The value at offset 8 is the file size less 152 bytes, so it grows with the contents.
    EXPECT_EQ(u32(8), bytes.size() - 152);
    EXPECT_EQ(u32(12), 2u);
    EXPECT_EQ(u32(16), 2u);
    EXPECT_EQ(u32(60), 0u);
    // The last section offset equals the file size, so nothing follows it; this goes with the 0 at
    // offset 60.
    EXPECT_EQ(u32(64), bytes.size());
}

// Two full compiles must match byte for byte. Output that depended on addresses, hash order or
// uninitialised padding could fail here.
TEST_F(CompileTest, SameSourceGivesTheSameBytes) {
    EXPECT_EQ(Compile(ReadDemoSource()), Compile(ReadDemoSource()));
}

// Every face faces into the cell that lists it, with solid behind it.
TEST_F(CompileTest, FacesLookIntoTheirCellsWithSolidBehind) {
    // The grid adds a regular 3 by 2 layout to the demo, so the rule is not tested on one
    // hand-made building alone.
    for (const std::string& source : {ReadDemoSource(), scenec::GridBuildingSource(3, 2)}) {
        SceneFileContents scene;
        ASSERT_TRUE(Load(Compile(source), scene));
        GWSolid* world = scene.World();
        GVector corners[kMaxFaceCorners];
        for (uint32_t c = 0; c < world->CellCount(); ++c) {
            const GCell* cell = world->Cell(c);
            for (uint32_t k = 0; k < cell->faceCount; ++k) {
                const uint32_t f = cell->faces[k];
                const int n = world->FaceCorners(f, corners);
                // The compiler emits rectangles only, and the factor 0.25 below relies on exactly
                // four corners.
                ASSERT_EQ(n, 4);
                GVector centre{0, 0, 0};
                for (int i = 0; i < n; ++i)
                    centre.AddInPlace(corners[i]);
                centre.Scale(0.25f, centre);
                const GVector& normal = world->FacePlane(f).normal;
                // The centre must lie on the face's own plane, which ties the corner list to the
                // plane index.
                EXPECT_NEAR(world->FacePlane(f).Distance(centre), 0.0f, 1e-3f);
                // Probes one unit to each side of the face. For a floor at y = 0 with normal +y,
                // the front point is at y = 1 in the room and the back point at y = -1 in the
                // solid. Walls in these sources must therefore be thicker than one unit.
                const GVector front{centre.x + normal.x, centre.y + normal.y, centre.z + normal.z};
                const GVector back{centre.x - normal.x, centre.y - normal.y, centre.z - normal.z};
                EXPECT_EQ(world->FindCellAt(front), cell) << cell->name << " face " << f;
                // The low byte of the contents is compared, and values from 8 up count as solid
                // here.
                EXPECT_GE(world->FindLeaf(back).contents & 0xFF, 8u) << cell->name << " face " << f;
            }
        }
    }
}

TEST_F(CompileTest, DoorwayLeavesAnOpeningInBothWalls) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
    float distance = 0;
    GVector point;
    // In the middle of the doorway's west mouth no wall is within 20 units; a jamb is 32 away.
    EXPECT_EQ(scene.World()->SphereTest({256, 48, 128}, 20.0f, distance, point), 0);
    // The same point with a radius of 40 does reach the jamb, which shows that the miss above
    // comes from the distance and not from a test that finds nothing.
    ASSERT_EQ(scene.World()->SphereTest({256, 48, 128}, 40.0f, distance, point), 1);
    // The reported distance is squared: 32 units give 1024.
    EXPECT_NEAR(distance, 32.0f * 32.0f, 1.0f);
}

// 12 by 12 rooms must give 144 cells, one per room. The face floor keeps the scene large enough
// for timing, and loading shows that it still fits the 16-bit indices.
TEST_F(CompileTest, GridBuildingReachesBenchmarkSize) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(scenec::GridBuildingSource(12, 12)), scene)) << scene.Problem();
    EXPECT_GT(scene.World()->faceCount, 4000u);
    EXPECT_EQ(scene.World()->CellCount(), 144u);
}

// A trace reports the surface type of the texture it meets: the floor's below
// a room, the wall's beside it, and the solid's own elsewhere.
TEST_F(CompileTest, SurfaceTypesFollowTheTextureFacingTheTrace) {
    // Replaces the west room with one that has its own textures and appends kTwoRooms from "room
    // east" on. CARPET is declared in capitals but used in lower case, so the test also needs
    // names to match without regard to case. The floor line comes after "all" and overrides it for
    // that side.
    const std::string source = std::string("surface plaster Brick\nsurface CARPET carpet\n") +
                               R"(room west
    box 0 0 0  256 128 256
    texture all plaster
    texture floor carpet
end
)" + (std::strstr(kTwoRooms, "room east") ? std::strstr(kTwoRooms, "room east") : "");
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(source), scene)) << scene.Problem();
    struct Ray {
        GVector from, to;
        uint32_t type;
    } rays[] = {
        {{128, 64, 128}, {128, -64, 128}, 5}, // the carpet under the west room
        {{128, 64, 128}, {-64, 64, 128}, 9},  // its plaster wall
        {{400, 64, 128}, {400, -64, 128}, 0}, // the east room has no surface of its own
    };
    // The rays start inside a room at height 64. The first two end 64 units beyond the floor at y
    // = 0 and the wall at x = 0, so each crosses the surface it checks.
    for (const Ray& r : rays) {
        GSolidHit hit;
        scene.World()->RayCast(hit, r.from, r.to, 1e8f, 0xFF);
        ASSERT_TRUE(hit.IsHit());
        EXPECT_EQ(hit.surfaceType, r.type) << r.to.x << " " << r.to.y;
        EXPECT_EQ(hit.contents & 0xFF, 0x80u) << "a wall to the AI's grid trace";
    }
    SceneFileContents demo;
    ASSERT_TRUE(Load(Compile(ReadDemoSource()), demo));
    GSolidHit office;
    // Uses the x and z that the first test finds in the office, going down through its floor.
    demo.World()->RayCast(office, {544, 24, 128}, {544, -24, 128}, 1e8f, 0xFF);
    EXPECT_EQ(office.surfaceType, 5u) << "the office carpet";
}

// A source text and a fragment that its error message must contain.
struct BadSource {
    const char* source;
    const char* error;
};

// Lines count from 1. An error in a statement names that statement's line, while one about a whole
// block, such as overlapping rooms, names the line that opens it. The missing entity belongs to no
// line, so its fragment has none.
TEST_F(CompileTest, SourcesThatDoNotFitAreRefusedWithTheirLine) {
    const BadSource cases[] = {
        {"room a\n box 0 0 0 1 1\nend\n", "test.bld:2: box takes six numbers"},
        {"room a\n box 0 0 0 1 1 x\nend\n", "test.bld:2: 'x' is not a usable number"},
        {"room a\n box 0 0 0 1 -1 1\nend\n", "test.bld:2: the box's high corner"},
        {"room a\n box 0 0 0 1 1 1\n", "test.bld:1: the block is not closed"},
        {"roof a\n", "test.bld:1: 'roof' is not a statement"},
        {"room a\n texture sideways stone\nend\n", "test.bld:2: 'sideways' names no sides"},
        {"room a\n colour 1 2 300\nend\n", "test.bld:2: colour takes red"},
        {"room a_name_much_longer_than_thirty_one\nend\n", "test.bld:1: room takes one name"},
        {"entity\n key classname \"open\nend\n", "test.bld:2: a quoted value is not closed"},
        {"solid 0 0\n", "test.bld:1: solid takes content bits"},
        {"surface oak\n", "test.bld:1: surface takes a texture name and a surface type"},
        {"surface oak Marble\n", "test.bld:1: surface type 'Marble' is neither"},
        {"surface oak 16\n", "test.bld:1: surface type '16' is neither"},
        {"room a\n box 0 0 0 10 10 10\nend\n", "a building needs at least one entity"},
        {"room a\n box 0 0 0 10 10 10\nend\nroom b\n box 10 0 0 20 10 10\nend\nentity\nend\n",
         "test.bld:4: room b touches or overlaps room a"},
        {"room a\n box 0 0 0 10 10 10\nend\nroom a\n box 20 0 0 30 10 10\nend\nentity\nend\n",
         "test.bld:4: a second room is named a"},
        {"room a\n box 0 0 0 10 10 10\nend\ndoorway d a b\n box 10 0 2 12 8 6\nend\nentity\nend\n",
         "test.bld:4: doorway d names a room that does not exist"},
        {"room a\n box 0 0 0 10 10 10\nend\nroom b\n box 12 0 0 20 10 10\nend\n"
         "doorway d a b\n box 10 0 2 11 8 6\nend\nentity\nend\n",
         "test.bld:7: doorway d must run from a wall of a"},
        {"room a\n box 0 0 0 10 10 10\nend\nroom b\n box 12 0 0 20 10 10\nend\n"
         "doorway d a b\n box 10 0 2 12 12 6\nend\nentity\nend\n",
         "test.bld:7: doorway d is wider or taller than a wall"},
        {"room a\n box 0 0 0 10 10 10\nend\ndoor d\n box 1 1 1 2 2 2\nend\n", "test.bld:4: door d needs the keys"},
        {"room a\n box 0 0 0 10 10 10\nend\nvolume v\n box 1 1 1 2 2 2\nend\n", "test.bld:4: volume v needs the keys"},
        {"room a\n box 0 0 0 10 10 10\nend\nvolume v\n texture all stone\nend\n",
         "test.bld:5: 'texture' is not known in a volume"},
    };
    for (const BadSource& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        // The source is passed as text; "test.bld" is only the name expected in front of the
        // messages.
        EXPECT_FALSE(scenec::CompileBuilding(c.source, "test.bld", bytes, error)) << c.source;
        // Searches for the fragment instead of comparing whole messages, so the rest of the
        // wording may change.
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

// Covers a lone carriage return as well as the two usual endings. Without a split at "\r" the
// whole source would be one line.
TEST_F(CompileTest, LineEndsOfEveryKindAreRead) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string source;
        for (const char* line : {"room a", " box 0 0 0 10 10 10", "end", "entity", " key classname worldspawn", "end"})
            source += std::string(line) + end;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(scenec::CompileBuilding(source, "test.bld", bytes, error)) << error;
    }
}

} // namespace
