// Every index and range a scene file gives is checked before it is used: a
// file broken in any of them is refused with the loader's error naming it.
#include <algorithm>
#include <functional>

#include "engine/world/GCollisionNode.h"
#include "engine/world/tests/SceneFileFixture.h"

namespace {

// Damages compiled buildings one place at a time and checks that the loader refuses each with a
// reason naming the damage. A table of byte patches, placed by offsets taken from the intact file,
// covers the nodes, faces, cells, portals, collision tree and entities. Collision tree depth is
// tested apart, on records written straight to a stream. The lightmap tests keep a good section in
// the fixture, change one part of it, append it to the compiled file and load the result.
struct BrokenFile {
    const char* what;
    // Gets its own copy of the good bytes, but the layout of the intact file, so the layout's
    // offsets hold only up to the first place where the patch changes the size.
    std::function<void(std::vector<uint8_t>&, const WorldLayout&)> breakIt;
    const char* problem; // a part of the reason the loader gives
};

// A leaf has 0xFFFF where an interior node has its plane, with its face count at +4 and its first
// face at +6. The count must be above zero for a patched first face to name a range at all. Node 0
// comes back when nothing matches, so the building needs a leaf with faces.
uint32_t FirstLeafWithFaces(const std::vector<uint8_t>& b, const WorldLayout& w) {
    for (uint32_t i = 0; i < w.nodes; ++i)
        if (GetU16(b, w.Node(i)) == 0xFFFF && GetU16(b, w.Node(i) + 4) > 0) return i;
    return 0;
}

// Cell 0's first portal, and its collision tree after the portals.
uint32_t FirstPortal(const std::vector<uint8_t>& b, const WorldLayout& w) {
    // The cell's leaf indices, two bytes each, lie between its 76 fixed bytes and its portals:
    // with 3 of them the first portal is at cellAt + 82.
    return w.cellAt + 76 + 2 * GetU32(b, w.cellAt + 32);
}
// Steps over cell 0's portals, whose size varies with the corner count at +56 (4 corners make 84 +
// 48 = 132 bytes), then over tree nodes until one has faces. A node is 28 bytes with its face
// count at +26, and its face indices follow directly. The tree must hold a node with faces for the
// walk to end on one.
uint32_t FirstTreeFace(const std::vector<uint8_t>& b, const WorldLayout& w) {
    uint32_t at = FirstPortal(b, w);
    for (uint32_t p = 0; p < GetU32(b, w.cellAt + 36); ++p)
        at += 84 + 12 * GetU32(b, at + 56);
    while (GetU16(b, at + 26) == 0)
        at += 28; // pre-order: the first child follows its parent
    return at + 28;
}

// Finds the pair count of the worldspawn entity, 12 bytes before the text of its classname key.
// That holds while classname is the entity's first pair.
uint32_t EntityStart(const std::vector<uint8_t>& b) {
    // The length is given because the text has a zero byte inside: 9 + 1 + 10 = 20. Without it the
    // string would stop after "classname".
    const std::string marker("classname\0worldspawn", 20);
    const auto found = std::search(b.begin(), b.end(), marker.begin(), marker.end());
    return static_cast<uint32_t>(found - b.begin()) - 4 - 8;
}

// Many of the index cases write the count itself, the smallest value out of range, so a check that
// is off by one shows up: with 2 cells the leaf is given cell 2. The tree cases use valid indices
// in a wrong shape instead: node 0 as its own child, or the same child on both sides.
const BrokenFile kBrokenFiles[] = {
    {"root beyond the nodes", [](auto& b, auto& w) { PutU32(b, 152, w.nodes); }, "root node"},
    {"no tree at all", [](auto& b, auto&) { PutU32(b, 152, 0xFFFF); }, "root node 65535"},
    {"node plane", [](auto& b, auto& w) { PutU16(b, w.Node(0), static_cast<uint16_t>(w.planes)); }, "names plane"},
    {"node child", [](auto& b, auto& w) { PutU16(b, w.Node(0) + 4, static_cast<uint16_t>(w.nodes)); }, "children"},
    {"tree cycle", [](auto& b, auto& w) { PutU16(b, w.Node(0) + 6, 0); }, "cycle"},
    {"shared subtree", [](auto& b, auto& w) { PutU16(b, w.Node(0) + 6, GetU16(b, w.Node(0) + 4)); }, "reached twice"},
    {"leaf faces",
     [](auto& b, auto& w) { PutU16(b, w.Node(FirstLeafWithFaces(b, w)) + 6, static_cast<uint16_t>(w.faces)); },
     "names faces"},
    {"leaf cell", [](auto& b, auto& w) { PutU16(b, w.Node(FirstLeafWithFaces(b, w)) + 10, 2); }, "names cell 2 of 2"},
    {"face plane", [](auto& b, auto& w) { PutU16(b, w.Face(0) + 56, static_cast<uint16_t>(w.planes)); },
     "face 0 names plane"},
    {"face corners", [](auto& b, auto& w) { PutU32(b, w.Face(0) + 52, w.corners); }, "face 0 names corners"},
    {"corner vertex", [](auto& b, auto& w) { PutU32(b, w.cornerVertexAt, w.vertices); }, "names vertex"},
    {"corner texture", [](auto& b, auto& w) { PutU32(b, w.cornerTexCoordAt, w.texCoords); },
     "names texture coordinate"},
    {"lightmap too wide", [](auto& b, auto& w) { b[w.Face(0) + 44] = 129; }, "larger than its page"},
    {"more corners than the clip buffers",
     [](auto& b, auto& w) {
         b[w.Face(0) + 58] = 99;
         b[w.Face(0) + 60] = 0;
         // Taking out 16 bytes moves what follows face 0 forward, so the layout's later offsets no
         // longer fit this copy. The two writes above lie before the cut.
         b.erase(b.begin() + w.Face(0) + 72, b.begin() + w.Face(0) + 88);
     },
     "99 corners"},
    {"counts beyond the file", [](auto& b, auto&) { PutU32(b, 152 + 4, 0x10000000); }, "more data than the file"},
    {"cell leaf index", [](auto& b, auto& w) { PutU16(b, w.cellAt + 76, static_cast<uint16_t>(w.nodes)); },
     "not a leaf"},
    {"cell names an interior node", [](auto& b, auto& w) { PutU16(b, w.cellAt + 76, 0); }, "not a leaf"},
    {"portal neighbour", [](auto& b, auto& w) { PutU32(b, FirstPortal(b, w) + 32, 7); }, "beyond the 2 cells"},
    {"portal corners", [](auto& b, auto& w) { PutU32(b, FirstPortal(b, w) + 56, 99); }, "portal 0 of cell 0"},
    {"collision tree face", [](auto& b, auto& w) { PutU16(b, FirstTreeFace(b, w), static_cast<uint16_t>(w.faces)); },
     "collision tree"},
    {"entity pair count", [](auto& b, auto&) { PutU32(b, EntityStart(b), 0x40000000); }, "pairs, more than"},
    {"world claims too many cells", [](auto& b, auto&) { PutU32(b, 152 + 28, 1000000); }, "cells, more than"},
};

class LoaderChecksTest : public WorldTest {};

TEST_F(LoaderChecksTest, EveryBrokenIndexIsRefusedNamingTheFile) {
    const std::vector<uint8_t> good = Compile(kTwoRooms);
    const WorldLayout layout(good);
    {
        // The unpatched file has to load first, or the refusals below would prove nothing about
        // the patches.
        SceneFileContents scene;
        ASSERT_TRUE(Load(good, scene)) << scene.Problem();
    }
    for (const BrokenFile& broken : kBrokenFiles) {
        // A fresh copy for each case keeps damage from adding up and keeps the layout's offsets
        // true.
        std::vector<uint8_t> bytes = good;
        broken.breakIt(bytes, layout);
        SceneFileContents quiet;
        EXPECT_FALSE(Load(bytes, quiet)) << broken.what;
        EXPECT_NE(quiet.Problem().find(broken.problem), std::string::npos) << broken.what << ": " << quiet.Problem();
        // The same bytes are loaded twice: the direct load gives the detailed reason through
        // Problem(), while the fatal text stays the same general message for each kind of damage.
        EXPECT_EQ(FatalText([&] {
                      SceneFileContents scene;
                      Load(bytes, scene);
                  }),
                  "Error reading test.scn")
            << broken.what;
    }
}

// Builds a chain of nodes with one child each and no faces, so depth is what tells the two runs
// apart: kMaxDepth nodes must read, one more must not.
TEST_F(LoaderChecksTest, CollisionTreesDeeperThanTheCapAreRefused) {
    for (int depth : {GCollisionNode::kMaxDepth, GCollisionNode::kMaxDepth + 1}) {
        scenec::ByteWriter out;
        for (int i = 0; i < depth; ++i) {
            for (int k = 0; k < 6; ++k)
                out.F32(0);
            // The child count: 1 for each node but the last, so three nodes give 1, 1, 0 and each
            // child follows its parent.
            out.U16(i + 1 < depth ? 1 : 0);
            out.U16(0);
        }
        GMemStream stream;
        stream.OpenOnBuffer(out.Data().data(), static_cast<uint32_t>(out.Size()), false, GStream::kRead);
        GCollisionNode root;
        EXPECT_EQ(root.Read(stream, 10), depth <= GCollisionNode::kMaxDepth ? 1 : 0) << depth;
    }
}

// The lightmap section of a building with one light: the placements, cell
// blocks and links as a test case sets them.
class LightmapChecksTest : public WorldTest {
protected:
    // Besides the usual run before a test, the case loop calls this again to get back an unbroken
    // section.
    void SetUp() override {
        WorldTest::SetUp();
        file = Compile(kLitRooms);
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        section = EmptySection(probe);
        faces = probe.World()->faceCount;
        width = probe.World()->faces[0].lightmapWidth;
        height = probe.World()->faces[0].lightmapHeight;
        // The edge cases place face 0 at column 127 or row 127 of a 128 by 128 page, which
        // overflows only if the lightmap is at least two texels wide and high.
        ASSERT_GT(width, 1u);
        ASSERT_GT(height, 1u);
        // Face 0 of the world lit in page 0 of cell 0, its texels first in the data.
        section.cells[0].pages = 1;
        // Face 0 takes 3 * width * height bytes, which leaves 64 spare: a data offset of 64 still
        // fits, and the 65 of a case below runs one byte over.
        section.cells[0].data.assign(3 * width * height + 64, 100);
        section.solids[0][0].page = 0;
    }
    // Appends the section to a copy, so the fixture's file stays without one. Success gives a text
    // of its own, which shows in a failed comparison.
    std::string Problem() {
        std::vector<uint8_t> bytes = file;
        section.AppendTo(bytes);
        SceneFileContents scene;
        return Load(bytes, scene) ? std::string("(loaded)") : scene.Problem();
    }

public:
    // Public because the cases' lambdas sit in a class derived from this one and reach members
    // through a LightmapChecksTest reference, which protected access would not allow.
    std::vector<uint8_t> file;
    LightmapSection section;
    uint32_t faces = 0, width = 0, height = 0;
};

TEST_F(LightmapChecksTest, GoodSectionLoads) {
    // The link's map starts right after face 0's texels and needs width * height bytes, so it fits
    // in the 64 spare ones only while the lightmap has at most 64 texels.
    section.links.push_back({0, 0, 0, width, height, 3 * width * height});
    EXPECT_EQ(Problem(), "(loaded)");
}

TEST_F(LightmapChecksTest, EachBrokenPartIsRefused) {
    struct Case {
        const char* what;
        std::function<void(LightmapChecksTest&)> breakIt;
        const char* problem;
    } cases[] = {
        {"page index", [](auto& t) { t.section.solids[0][0].page = 1; }, "names lightmap page 1"},
        {"page texel offset past the right edge", [](auto& t) { t.section.solids[0][0].texelOffset = 127; },
         "leaves its 128x128 page"},
        {"page texel offset past the bottom", [](auto& t) { t.section.solids[0][0].texelOffset = 128 * 127; },
         "leaves its 128x128 page"},
        {"texels past the data", [](auto& t) { t.section.solids[0][0].dataOffset = 65; }, "past the"},
        {"lightmap cell", [](auto& t) { t.section.solids[0][0].cell = 2; }, "in cell 2 of 2"},
        {"movable solid's cell",
         [](auto& t) {
             t.section.solids[1][0] = {0, 0, 9, 0};
         },
         "in cell 9 of 2"},
        {"page count", [](auto& t) { t.section.cells[0].pages = 257; }, "257 lightmap pages"},
        {"link solid",
         [](auto& t) {
             // The three index cases use a 1 by 1 map at offset 0, which fits the data, so the
             // index alone is to blame.
             t.section.links.push_back({2, 0, 0, 1, 1, 0});
         },
         "light link 0"},
        {"link face",
         [](auto& t) {
             t.section.links.push_back({0, t.faces, 0, 1, 1, 0});
         },
         "light link 0"},
        {"link light",
         [](auto& t) {
             t.section.links.push_back({0, 0, 1, 1, 1, 0});
         },
         "light link 0"},
        {"link map past the data",
         [](auto& t) {
             const auto size = static_cast<uint32_t>(t.section.cells[0].data.size());
             // One byte too far: for a 4 by 4 lightmap the data has 48 + 64 = 112 bytes, the map
             // starts at 97 and would end at 113.
             t.section.links.push_back({0, 0, 0, t.width, t.height, size - t.width * t.height + 1});
         },
         "the map of link 0"},
    };
    for (const Case& c : cases) {
        // Undoes the previous case's damage, since the lambdas change the fixture's own section.
        SetUp();
        c.breakIt(*this);
        const std::string problem = Problem();
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
}

// Cell 1 claims 169 bytes more than it has, one more than the 168 bytes of placements behind it. A
// smaller excess would still lie inside the section and not test its end.
TEST_F(LightmapChecksTest, CellDataPastTheEndOfTheSectionIsRefused) {
    std::vector<uint8_t> bytes = file;
    // The movable solid's placements follow the cells: 28 bytes for each of its six faces.
    section.cells[1].claimExtra = 6 * 28 + 1;
    section.AppendTo(bytes);
    SceneFileContents scene;
    EXPECT_FALSE(Load(bytes, scene));
    EXPECT_NE(scene.Problem().find("lightmap block of cell 1"), std::string::npos) << scene.Problem();
}

} // namespace
