// Cells and portals of a compiled building: lookups, doorway pairs, opening and closing.
#include <cstring>

#include "WorldTestSupport.h"
#include "engine/GMemStream.h"
#include "engine/world/RenderableCells.h"

namespace {

// Each test gets its own compiled and loaded copy of the two rooms. The world pointer is borrowed
// from scene and is not deleted here.
class CellsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null world.
        ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
        world = scene.World();
    }

    SceneFileContents scene;
    GWSolid* world = nullptr;
};

TEST_F(CellsTest, PointsFindTheirCells) {
    struct Case {
        GVector point;
        const char* cell; // null: the void
    } cases[] = {
        {{128, 64, 128}, "west"},  {{400, 64, 128}, "east"},   {{258, 48, 128}, "west"}, // the doorway's west half
        {{270, 48, 128}, "east"},  {{264, 110, 128}, nullptr},                           // the wall above the doorway
        {{600, 64, 128}, nullptr}, {{128, 200, 128}, nullptr},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the -1 checked for the void must have been written
        // by the lookup.
        int32_t index = 99;
        const GCell* cell = world->FindCellAt(c.point, &index);
        if (!c.cell) {
            EXPECT_EQ(cell, nullptr) << c.point.x << " " << c.point.y;
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_NE(cell, nullptr) << c.point.x << " " << c.point.y;
        EXPECT_STREQ(cell->name, c.cell);
        EXPECT_EQ(static_cast<uint32_t>(index), cell->number);
    }
}

// Zero stands for no cell in both directions: GetCell(0) is null and CellNumber(nullptr) is 0.
// With two cells, 3 is the first number past the end.
TEST_F(CellsTest, NumbersCountFromOne) {
    ASSERT_EQ(world->CellCount(), 2u);
    EXPECT_EQ(world->GetCell(0), nullptr);
    EXPECT_STREQ(world->GetCell(1)->name, "west");
    EXPECT_STREQ(world->GetCell(2)->name, "east");
    EXPECT_EQ(world->GetCell(3), nullptr);
    EXPECT_EQ(world->CellNumber(world->GetCell(2)), 2u);
    EXPECT_EQ(world->CellNumber(nullptr), 0u);
    ASSERT_EQ(world->names.Count(), 2);
    // The name list counts from 0, so the name of cell 2 is at index 1.
    EXPECT_STREQ(static_cast<const char*>(world->names.At(1)), "east");
}

TEST_F(CellsTest, DoorwayPortalsLeadToEachOther) {
    // A portal id holds the cell's number in the high 16 bits and the portal's number within the
    // cell in the low 16, both from one: 1 << 16 | 1 is 65537.
    GPortal* west = world->GetPortal(1 << 16 | 1);
    GPortal* east = world->GetPortal(2 << 16 | 1);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(west->neighbour, world->GetCell(2));
    EXPECT_EQ(east->neighbour, world->GetCell(1));
    EXPECT_FALSE(west->IsMirror());
    // Each plane faces into its own cell.
    EXPECT_GT(west->plane.Distance({128, 48, 128}), 0.0f);
    EXPECT_GT(east->plane.Distance({400, 48, 128}), 0.0f);
    // In turn: no cell at all, portal 0 of cell 1, a second portal that cell 1 lacks, and a cell
    // past the last one.
    for (uint32_t id : {0u, 1u << 16, 1u << 16 | 2, 3u << 16 | 1})
        EXPECT_EQ(world->GetPortal(id), nullptr) << id;
}

TEST_F(CellsTest, FindPortalsAtGivesBothSidesOfADoorway) {
    // Both start nonzero, so the zeros expected away from a doorway show that the call clears its
    // outputs when it finds nothing.
    uint32_t id = 7, other = 7;
    world->FindPortalsAt({264, 48, 128}, id, other);
    EXPECT_EQ(id, 1u << 16 | 1);
    EXPECT_EQ(other, 2u << 16 | 1);
    world->FindPortalsAt({128, 48, 128}, id, other);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(other, 0u);
}

TEST_F(CellsTest, OpenCountNeverFallsBelowZero) {
    GPortal* portal = world->GetPortal(1 << 16 | 1);
    ASSERT_TRUE(portal->IsOpen());
    // The portal is already open, so this adds a second opening that needs a close of its own.
    portal->SetOpen(true);
    portal->SetOpen(false);
    EXPECT_TRUE(portal->IsOpen()) << "opened twice, closed once";
    portal->SetOpen(false);
    EXPECT_FALSE(portal->IsOpen());
    portal->SetOpen(false);
    EXPECT_EQ(portal->openCount, 0) << "closing a closed portal leaves it closed";
    // One opening is enough after the surplus close. Had the count dropped to -1, this call would
    // bring it only to 0, the closed value.
    portal->SetOpen(true);
    EXPECT_TRUE(portal->IsOpen());
}

TEST_F(CellsTest, CellsListTheFacesOfTheirLeavesAndKeepTheirLightmaps) {
    uint32_t total = 0;
    for (uint32_t c = 0; c < world->CellCount(); ++c) {
        const GCell* cell = world->Cell(c);
        total += cell->faceCount;
        // A face has a single lightmapCell, so one listed by two cells would fail this comparison
        // in one of them. The total below then catches faces that no cell lists.
        for (uint32_t k = 0; k < cell->faceCount; ++k)
            EXPECT_EQ(world->faces[cell->faces[k]].lightmapCell, c);
        EXPECT_EQ(cell->sky, nullptr);
        EXPECT_EQ(cell->pageCount, 0u);
    }
    EXPECT_EQ(total, world->faceCount) << "every face of the world is in exactly one cell";
}

TEST_F(CellsTest, PortalRecordWithNeighbour65535IsAMirror) {
    // The fixed part is followed by three corners of 12 bytes each. Zero filling also terminates
    // the name and puts the corners at the origin.
    uint8_t record[GPortal::kRecordSize + 3 * 12] = {};
    std::memcpy(record, "glass", 5);
    record[32] = record[33] = 0xFF; // neighbour 65535
    record[56] = 3;                 // three corners
    GMemStream stream;
    stream.OpenOnBuffer(record, sizeof record, false, GStream::kRead);
    GPortal portal;
    ASSERT_EQ(portal.Read(stream), 1);
    EXPECT_TRUE(portal.IsMirror());
    EXPECT_EQ(portal.vertexCount, 3u);
    // This cell has read no portals, so there is nothing to link and the call succeeds without any
    // cells to link to.
    GCell cell(0, nullptr);
    EXPECT_EQ(cell.LinkPortals(nullptr, 0), 1);
}

TEST_F(CellsTest, MovableSolidIsPlacedByItsCentreOrFloodedThroughPortals) {
    GDSolid* door = static_cast<GDSolid*>(scene.SolidAt(1));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->cells.Count(), 1);
    // Its centre (x 264) lies on the doorway's middle plane, which counts as the east half.
    EXPECT_STREQ(door->cells.At(0)->name, "east");
    // The centre bit has to be cleared as well, since UpdateRenderableCells tests it first and
    // would not reach the flood.
    door->flags = (door->flags & ~GRenderable::kPlaceByCentre) | GRenderable::kPlaceByFlood;
    UpdateRenderableCells(*door, world);
    // The flood starts in the centre's cell, so east stays first and west is appended through the
    // doorway.
    ASSERT_EQ(door->cells.Count(), 2);
    EXPECT_STREQ(door->cells.At(1)->name, "west");
    // Out in the void the flood keeps the first cell it had.
    GTransform away = kIdentityTransform;
    // Row 3 holds the translation; 5000 along x takes the door beyond both rooms.
    away.m[3][0] = 5000;
    // No explicit update follows: the count falling from 2 to 1 shows that SetTransform refreshes
    // the cells itself.
    door->SetTransform(away);
    ASSERT_EQ(door->cells.Count(), 1);
    EXPECT_STREQ(door->cells.At(0)->name, "east");
    // The door stays where it is and only the rule changes: the centre rule has no fallback cell,
    // so the list ends up empty.
    door->flags = (door->flags & ~GRenderable::kPlaceByFlood) | GRenderable::kPlaceByCentre;
    UpdateRenderableCells(*door, world);
    EXPECT_EQ(door->cells.Count(), 0) << "placed by centre, the void is no cell";
}

} // namespace
