/*
 * Places a skin in a compiled two-room level and checks which cell it lands in and which lights
 * colour it. Deforming the skin after it is moved settles its cells, and lighting then reads the
 * lights of those cells.
 */
#include <memory>

#include "SkinDrawSupport.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GCell.h"
#include "engine/world/GWorldLight.h"

namespace {

// A skin standing in a level: the level's world solid gives its cells, their lights its colours.
class SkinInWorldTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(Buildings::Load(Buildings::Compile(kTwoRooms), level));
        ASSERT_NE(level.World(), nullptr);
        game->lightingMode = 4;
    }
    GCell* CellAt(float x) { return level.World()->FindCellAt({x, 50, 128}); }
    // The triangle mesh's skin, placed with its bones at (x, 50, 128).
    GSkin* Placed(float x) {
        GSkin* skin = MakeSkin(TriangleMesh(), false);
        skin->SetWorldScene(&level);
        skin->skeleton->placement.m[3][0] = x;
        skin->skeleton->placement.m[3][1] = 50;
        skin->skeleton->placement.m[3][2] = 128;
        // The placement is written directly, so the skeleton must be marked for Deform to pick up
        // the move.
        skin->skeleton->dirty = 1;
        NextFrame();
        skin->Deform(true);
        return skin;
    }
    SceneFileContents level;
};

TEST_F(SkinInWorldTest, SkinIsInTheRoomItsBoxCentreIsIn) {
    for (float x : {128.0f, 400.0f}) {
        GSkin* skin = Placed(x);
        ASSERT_EQ(skin->cells.Count(), 1) << x;
        EXPECT_EQ(skin->cells.At(0), CellAt(x)) << x;
    }
    EXPECT_NE(CellAt(128), CellAt(400));
}

TEST_F(SkinInWorldTest, LightingReadsTheLightsOfTheSkinsRoom) {
    auto* ambient = new GWorldLight;
    ambient->type = 2;
    ambient->flags = GWorldLight::kOn;
    ambient->colour[0] = 0.5f;
    GCell* west = CellAt(128);
    // The link is made from both sides: the light lists its cell and the cell lists the light.
    ambient->cells.Add(west);
    west->AddLight(ambient);
    level.AddLight(ambient);
    // Red is 0.5 * 255 = 127.5, cut to 0x7F. The east room has no light, so the skin there is
    // black.
    EXPECT_EQ(LitColourOf(*Placed(128)), 0xFF7F0000u);
    EXPECT_EQ(LitColourOf(*Placed(400)), 0xFF000000u);
}

TEST_F(SkinInWorldTest, SkinOutsideEveryRoomKeepsItsColours) {
    GSkin* skin = Placed(-500);
    EXPECT_EQ(skin->cells.Count(), 0);
    // With no cell the colours stay white, unlike the black of an unlit room.
    EXPECT_EQ(LitColourOf(*skin), 0xFFFFFFFFu);
}

} // namespace
