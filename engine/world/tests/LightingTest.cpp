// Lightmap texels of faces: static data, ambient level, light links, dynamic lights, pages.
#include <limits>
#include <memory>

#include "SceneFileFixture.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/LightmapTexels.h"

namespace {

// Checks how light reaches a face's lightmap, from the arithmetic on single texels up to whole
// pages. The first tests cover the scaling table, the conversion of colours to bytes and the pool
// that chains dynamic lights. The fixture then adds a hand-made lightmap section to a compiled
// scene, and building a face sums its static texels, the ambient level and its linked lights into
// a 16-bit page. Changes to the section must come before LoadLit, because that call writes it into
// the file and loads the scene.
TEST(LightScalingTest, TableScalesIntensityByColour) {
    const LightScaling& table = LightScalingTable();
    // 3969 >> 4 is 248, so the largest entry still fits in a byte.
    EXPECT_EQ(table[63][63], (63 * 63) >> 4);
    // The shift by 4 divides by 16, so an intensity of 16 leaves a colour unchanged.
    EXPECT_EQ(table[16][10], 10);
    EXPECT_EQ(table[0][63], 0);
}

TEST(LightColourBytesTest, ColoursOutsideTheByteRangeTakeTheNearestBound) {
    struct Case {
        float colour;
        uint8_t bits;
    };
    // A game may set any float; the conversion must stay defined.
    for (const Case& c : {Case{1.0f, 63}, Case{0.5f, 31}, Case{1e20f, 63}, Case{-1e20f, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        GWorldLight light;
        light.colour[0] = light.colour[1] = light.colour[2] = c.colour;
        // The bytes are derived from the floats and must be refreshed after a change. Fractions
        // are cut off: 0.5 * 63 = 31.5 gives 31. Not-a-number gives 0.
        light.UpdateColourBytes();
        EXPECT_EQ(light.colourBytes[0], c.bits) << c.colour;
    }
}

TEST(LightScalingTest, IntensityMapAddsPerChannelAndSaturates) {
    uint8_t texels[6] = {10, 20, 250, 0, 0, 0};
    const uint8_t intensities[2] = {16, 200}; // the second lies outside the table: taken as 63
    const uint8_t colour[3] = {16, 0, 63};
    // The last argument counts texels, not bytes: two intensities serve six channel bytes, and one
    // colour is used for both.
    AddLightColour(texels, intensities, colour, 2);
    EXPECT_EQ(texels[0], 10 + 16);
    EXPECT_EQ(texels[1], 20);
    // 250 + 63 is 313, which must stop at 255 and not wrap round to 57.
    EXPECT_EQ(texels[2], 255);
    EXPECT_EQ(texels[3], (16 * 63) >> 4);
    EXPECT_EQ(texels[5], (63 * 63) >> 4);
}

TEST(DynamicLightPoolTest, ChainsHoldTheFirstLightThenTheNewest) {
    auto pool = std::make_unique<GDynamicLightPool>();
    GDynamicLightEntry* a = pool->Take();
    GDynamicLightEntry* b = pool->Take();
    GDynamicLightEntry* c = pool->Take();
    // A face owns one such word, and it has to start as kNoDynamicLinks for the first Link to be
    // seen as the first.
    uint32_t word = kNoDynamicLinks;
    pool->Link(a, word);
    EXPECT_EQ(word, 0xFFFF0000u) << "the first light needs no link";
    pool->Link(b, word);
    pool->Link(c, word);
    std::vector<const GDynamicLightEntry*> seen;
    pool->ForEachInChain(word, [&](const GDynamicLightEntry& e) { seen.push_back(&e); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], a);
    // Link puts a newcomer directly behind the first light, so later ones come out newest first:
    // a, then c, then b.
    EXPECT_EQ(seen[1], c);
    EXPECT_EQ(seen[2], b);
    // Three lights take two links, because the first is held in the word itself.
    EXPECT_EQ(pool->LinksUsed(), 2);
}

TEST(DynamicLightPoolTest, FullPoolsTakeNothingMore) {
    auto pool = std::make_unique<GDynamicLightPool>();
    for (int i = 0; i < GDynamicLightPool::kEntries; ++i)
        ASSERT_NE(pool->Take(), nullptr);
    EXPECT_EQ(pool->Take(), nullptr);
    // Entries become available again after a reset, so the Take below succeeds although the pool
    // was drained.
    pool->Reset();
    GDynamicLightEntry* e = pool->Take();
    uint32_t word = kNoDynamicLinks;
    pool->Link(e, word);
    // The same entry is linked again and again, as Link does not look for duplicates. The last 10
    // calls find no free link and must leave the chain intact.
    for (int i = 0; i < GDynamicLightPool::kLinks + 10; ++i)
        pool->Link(e, word);
    EXPECT_EQ(pool->LinksUsed(), GDynamicLightPool::kLinks);
    int visited = 0;
    pool->ForEachInChain(word, [&](const GDynamicLightEntry&) { ++visited; });
    // One visit for the light held in the word and one for each link.
    EXPECT_EQ(visited, GDynamicLightPool::kLinks + 1);
}

// The lit building: one face of cell 0 has its lightmap in page 0 of that cell.
class LightingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The masks and shifts describe a 5-6-5 pixel, the same layout that Rgb565 packs for the
        // comparisons.
        gEngineGlobals->redMask = 0xF800;
        gEngineGlobals->redShift = 8;
        gEngineGlobals->greenMask = 0x07E0;
        gEngineGlobals->greenShift = 3;
        gEngineGlobals->blueMask = 0x001F;
        gEngineGlobals->blueShift = 3;
        file = Compile(kLitRooms);
        // A first load without lightmaps finds a face of cell 0 and the size of its rectangle; the
        // section is then made to fit it.
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        section = EmptySection(probe);
        lit = probe.World()->Cell(0)->faces[0];
        width = probe.World()->faces[lit].lightmapWidth;
        height = probe.World()->faces[lit].lightmapHeight;
        section.cells[0].pages = 1;
        // Three bytes a texel, all 100. The resize keeps these and appends one intensity of 63 for
        // each texel, so the map starts at byte 3 * width * height.
        section.cells[0].data.assign(3 * width * height, 100);
        section.cells[0].data.resize(4 * width * height, 63); // an intensity map after the texels
        section.solids[0][lit] = {0, 0, 0, 0};
    }
    void LoadLit() {
        section.AppendTo(file);
        ASSERT_TRUE(Load(file, scene)) << scene.Problem();
        world = scene.World();
    }
    // Meant for cell 0 only: GetPage gives null for a cell without lightmap data, and the result
    // is not checked here.
    uint16_t Texel(uint32_t x, uint32_t y) { return world->Cell(0)->GetPage(0)->texels[y * GLightmapPage::kSize + x]; }
    // The low bits are lost, three for red and blue and two for green, so texel checks can't tell
    // 130 from 131.
    static uint16_t Rgb565(int r, int g, int b) {
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }

    std::vector<uint8_t> file;
    LightmapSection section;
    uint32_t lit = 0; // a face of cell 0, lit in its page 0
    uint32_t width = 0, height = 0;
    SceneFileContents scene;
    GWSolid* world = nullptr;
};

TEST_F(LightingTest, StaticTexelsPlusAmbientPlusFlatLinkSaturateAt255) {
    // The last value is where the link's intensity map starts in the cell's data; 0 stands for a
    // flat link that lights its whole rectangle evenly.
    section.links.push_back({0, lit, 0, width, height, 0});
    LoadLit();
    // This is the ambient level, added to all three channels.
    MakeGame()->brightness = 30;
    GWorldLight* light = scene.LightAt(0);
    light->colour[0] = 0.5f;
    light->colour[1] = 0.1f;
    light->colour[2] = 0.0f;
    world->BuildLightmapSurface(lit);
    // 100 + round(127.5) + 30 saturates; 100 + 26 + 30; 100 + 0 + 30.
    EXPECT_EQ(Texel(0, 0), Rgb565(255, 156, 130));
    EXPECT_EQ(Texel(width - 1, height - 1), Rgb565(255, 156, 130));
    EXPECT_EQ(Texel(width, 0), 0) << "outside the face's rectangle";
    EXPECT_FALSE(world->faces[lit].flags & kFaceLightmapDirty);
    // With the light off only the static 100 and the ambient 30 remain, which also shows that a
    // rebuild starts afresh from the static data.
    light->flags = 0;
    world->BuildLightmapSurface(lit);
    EXPECT_EQ(Texel(0, 0), Rgb565(130, 130, 130)) << "a light that is off adds nothing";
}

TEST_F(LightingTest, MappedLinkAddsItsIntensityMap) {
    // Same rectangle as a flat link, but the last value points at the map of 63s that SetUp placed
    // behind the texels.
    section.links.push_back({0, lit, 0, width, height, 3 * width * height});
    LoadLit();
    GWorldLight* light = scene.LightAt(0);
    light->colour[0] = 1.0f;
    light->colour[1] = 0.0f;
    light->colour[2] = 0.25f;
    // A mapped link works from the colour bytes, so without this call the new floats would have no
    // effect.
    light->UpdateColourBytes();
    world->BuildLightmapSurface(lit);
    // Red adds 248 to 100 and saturates. Blue is 0.25 * 63 cut to 15, and 15 * 63 >> 4 = 59,
    // giving 159.
    EXPECT_EQ(Texel(0, 0), Rgb565(255, 100, 100 + ((15 * 63) >> 4)));
}

TEST_F(LightingTest, FaceWithoutPageOnlyLosesItsDirtyFlag) {
    LoadLit();
    const uint32_t other = lit == 0 ? 1 : 0;
    // The flag has to be set beforehand, or seeing it clear after the build would show nothing.
    ASSERT_TRUE(world->faces[other].flags & kFaceLightmapDirty);
    world->BuildLightmapSurface(other);
    EXPECT_FALSE(world->faces[other].flags & kFaceLightmapDirty);
    EXPECT_EQ(world->FacePage(other), nullptr);
}

TEST_F(LightingTest, DynamicLightExactlyOneRangeAwayAddsNothing) {
    LoadLit();
    GWorldLight light;
    light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    light.endRange = 40;
    // The squared range and its inverse are separate fields, filled by hand here to agree with
    // endRange.
    light.endRangeSquared = 1600;
    light.inverseEndRangeSquared = 1.0f / 1600;
    // Texel (0, 0) of the face is sampled 8 units into its lightmap plane.
    const GLightmapMapping& map = world->mappings[lit];
    const GSolidFace& face = world->faces[lit];
    // The face's origin in its lightmap plane plus 8 is where texel (0, 0) is sampled; the axes
    // then carry that point into the world.
    const float u = face.lightmapOriginU + 8, v = face.lightmapOriginV + 8;
    const GVector centre{map.origin.x + u * map.uAxis.x + v * map.vAxis.x,
                         map.origin.y + u * map.uAxis.y + v * map.vAxis.y,
                         map.origin.z + u * map.uAxis.z + v * map.vAxis.z};
    const GPlane& plane = world->FacePlane(lit);
    GDynamicLightEntry entry;
    entry.light = &light;
    std::vector<uint8_t> texels(3 * width * height, 10);
    // Moving 40 along the face's normal makes the distance to the texel equal to the range, where
    // the light has faded to nothing and the 10 stays.
    entry.origin = {centre.x + 40 * plane.normal.x, centre.y + 40 * plane.normal.y, centre.z + 40 * plane.normal.z};
    world->AddDynamicLightToLightmap(texels.data(), lit, entry);
    EXPECT_EQ(texels[0], 10);
    entry.origin = centre;
    world->AddDynamicLightToLightmap(texels.data(), lit, entry);
    EXPECT_EQ(texels[0], 255) << "full strength at the centre, saturated";
    EXPECT_LT(texels[3 * (width * height - 1)], 255) << "the far corner gets less";
}

TEST_F(LightingTest, DynamicLightKeepsItsFacesDirtyUntilDropped) {
    LoadLit();
    GWorldLight light;
    light.flags = GWorldLight::kOn | GWorldLight::kDynamic;
    light.colour[0] = 1.0f;
    light.origin = light.aim = {128, 64, 128};
    light.endRange = 400;
    light.endRangeSquared = 400 * 400;
    light.inverseEndRangeSquared = 1.0f / (400 * 400);
    GCell* cell = world->Cell(0);
    // A light flagged as dynamic goes into the cell's dynamic list, the one that
    // UpdateCellLighting works from.
    cell->AddLight(&light);
    ASSERT_EQ(cell->dynamicLights.Count(), 1);
    // The cell is stamped with the number of the frame that updated it, so a distinctive number
    // proves the stamp was written.
    gEngineGlobals->frameNumber = 77;
    world->UpdateCellLighting(*cell);
    EXPECT_EQ(cell->dynamicLightStamp, 77u);
    EXPECT_NE(world->faces[lit].dynamicLinks, kNoDynamicLinks);
    EXPECT_TRUE(world->faces[lit].flags & kFaceLightmapDirty) << "rebuilt every frame while lit";
    EXPECT_EQ(cell->dirty, 1u);
    world->ClearDynamicLights();
    EXPECT_EQ(world->faces[lit].dynamicLinks, kNoDynamicLinks);
    EXPECT_EQ(cell->dynamicLightStamp, 0u);
    // Once the links are dropped nothing asks for another rebuild, so this build can clear the
    // dirty flag for good.
    world->BuildLightmapSurface(lit);
    EXPECT_FALSE(world->faces[lit].flags & kFaceLightmapDirty);
    // The light is a local and the scene outlives it, so it has to leave the cell before the test
    // returns.
    cell->RemoveLight(&light);
}

TEST_F(LightingTest, ReleasingPagesMarksExactlyTheFacesOfThatCell) {
    LoadLit();
    GCell* cell = world->Cell(0);
    // Builds the page first, so that the release has something to give up.
    ASSERT_NE(cell->GetPage(0), nullptr);
    // Clearing the flag on every face of every solid means that a flag found set later can only
    // come from the release.
    for (int32_t s = 0; s < scene.SolidCount(); ++s)
        for (uint32_t f = 0; f < scene.SolidAt(s)->faceCount; ++f)
            scene.SolidAt(s)->faces[f].flags &= static_cast<uint16_t>(~kFaceLightmapDirty);
    cell->ReleasePages();
    EXPECT_EQ(cell->PageMemory(), 0u);
    for (int32_t s = 0; s < scene.SolidCount(); ++s)
        for (uint32_t f = 0; f < scene.SolidAt(s)->faceCount; ++f) {
            const GSolidFace& face = scene.SolidAt(s)->faces[f];
            // Checked both ways: a face lit from cell 0 must be dirty, and any other must not be.
            // Movable solids count too.
            EXPECT_EQ((face.flags & kFaceLightmapDirty) != 0, face.lightmapCell == 0) << s << " " << f;
        }
    ASSERT_NE(cell->GetPage(0), nullptr) << "read again from the section on demand";
    EXPECT_EQ(cell->lightmapData[0], 100);
}

TEST_F(LightingTest, CellWithoutLightmapDataNeverBuildsPages) {
    LoadLit();
    GCell* empty = world->Cell(1);
    // Only cell 0 was given data in SetUp, so asking for a page here must fail without counting
    // one as built.
    EXPECT_EQ(empty->GetPage(0), nullptr);
    EXPECT_EQ(empty->pagesBuilt, 0u);
}

TEST_F(LightingTest, EveryFaceFindsTheCellThatListsIt) {
    LoadLit();
    // Goes from each cell's list back to the cell, so a face listed in two cells would fail for
    // one of them.
    for (uint32_t c = 0; c < world->CellCount(); ++c)
        for (uint32_t k = 0; k < world->Cell(c)->faceCount; ++k)
            EXPECT_EQ(world->FindFaceCell(world->Cell(c)->faces[k]), world->Cell(c));
}

} // namespace
