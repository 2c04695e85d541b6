/*
 * Builds a figure and its animations with the figgen writers, hands the bytes to the engine
 * fixture, and checks what the engine makes of them: bones, size, hit locations and playback. Each
 * fixture test starts from a mesh handle made afresh before it runs, and most go on from there to
 * a skeleton, a skin or a controller. The last two tests look at the output files on disk and at
 * the packing of hit colours.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/anim/GAnimController.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "tools/figgen/Figure.h"
#include "tools/figgen/FigureGuns.h"
#include "tools/figgen/FigureOutput.h"

namespace {

class FigureTest : public AnimTest {
protected:
    // The base fixture comes first, since it provides the files and the game used here. The
    // generated files go in before the mesh is looked up by name, because that lookup needs
    // figure.gsm to be there.
    void SetUp() override {
        AnimTest::SetUp();
        SetSkinTextureLookup(StubTextureLookup);
        files->Put("figure.gsm", figgen::WriteGsm(figgen::FigureMesh()));
        for (const figgen::NamedAnimation& a : figgen::FigureAnimations())
            files->Put(a.name + ".gsa", figgen::WriteGsa(a.animation));
        mesh = game->FindOrCreateSkinRes("figure", true);
    }
    void TearDown() override {
        SetSkinTextureLookup(nullptr);
        AnimTest::TearDown();
    }
    GSkin* Skin() {
        GSkin* skin = game->GetSkin(game->FindOrCreateSkin("figure", 0, mesh, 0));
        skin->Lock();
        return skin;
    }
    // The location code a shot along -z at (x, y) reports; 0xFFFFFFFF for a miss.
    uint32_t ShotAt(GSkin* skin, float x, float y) {
        const GSkinHit hit = skin->RayTest({x, y, 50.0f}, {x, y, -50.0f}, 1e9f);
        // The ray is 100 units long, so a true hit has a squared distance of at most 10,000, far
        // below the 1e8 that separates hits from misses.
        return hit.distanceSquared < 1e8f ? hit.colour : 0xFFFFFFFFu;
    }

    ResourceHandle mesh = 0;
};

TEST_F(FigureTest, CarriesTheBoneNamesTheGameLooksUp) {
    const GSkeleton& s = *game->GetSkinRes(mesh)->skeleton;
    // Both "Biped L Foot" and "Biped L foot" are listed, so either spelling must find a bone.
    for (const char* name : {"Biped Pelvis", "Biped R Thigh", "Biped R Calf", "Biped R Foot", "Biped R Toe0",
                             "Biped L Thigh", "Biped L Calf", "Biped L Foot", "Biped L Toe0", "Biped spine",
                             "Biped spine2", "Biped L Hand", "Biped L foot", "Biped R foot"})
        EXPECT_GE(s.FindBone(name), 0) << name;
    EXPECT_STREQ(s.ownName, "figure");
    EXPECT_EQ(s.GetBoneCount(), figgen::kFigureBoneCount);
}

TEST_F(FigureTest, MeshLoadsWithinTheDrawingLimits) {
    const GSkinRes& data = *game->GetSkinRes(mesh);
    EXPECT_LE(data.PositionCount(), GSkinRes::kMaxEntries);
    EXPECT_LE(data.faces.size(), GSkinRes::kMaxEntries);
    EXPECT_GT(data.blendedCount, 0u);
    EXPECT_EQ(data.NormalCount(), data.corners.size());
    ASSERT_EQ(data.materials.size(), 4u);
    EXPECT_STREQ(data.materials[0]->texture->name, "figure");
    EXPECT_NE(data.FindGrip("grip1"), nullptr);
    EXPECT_NE(data.FindGrip("grip3"), nullptr);
}

TEST_F(FigureTest, StandsOnTheGroundAboutSeventyUnitsTall) {
    GSkin* skin = Skin();
    EXPECT_NEAR(skin->boundsMin.y, 0.0f, 0.01f);
    EXPECT_NEAR(skin->boundsMax.y, 73.0f, 0.01f);
    // NaN compares false with every number, so a bad point could slip past the bounds above; each
    // position is tested itself.
    for (const GVector& p : skin->positions)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(FigureTest, ShotsReportTheBodyLocation) {
    GSkin* skin = Skin();
    // Facing +z; its right side lies at +x once posed.
    EXPECT_EQ(ShotAt(skin, 0.0f, 71.0f), 0x000040u) << "head";
    EXPECT_EQ(ShotAt(skin, 0.0f, 57.0f), 0x0000C0u) << "chest";
    EXPECT_EQ(ShotAt(skin, 0.0f, 45.0f), 0x0000F8u) << "abdomen";
    EXPECT_EQ(ShotAt(skin, 0.0f, 40.0f), 0xF80000u) << "pelvis";
    EXPECT_EQ(ShotAt(skin, 4.0f, 32.0f), 0x400040u) << "r thigh";
    EXPECT_EQ(ShotAt(skin, -4.0f, 32.0f), 0x004000u) << "l thigh";
    EXPECT_EQ(ShotAt(skin, 4.0f, 8.0f), 0xC000C0u) << "r shin";
    // At height 40 the line x = 0 meets the pelvis, x = 7 the forearm, and x = 30 passes beside
    // the body.
    EXPECT_EQ(ShotAt(skin, 7.0f, 40.0f), 0x00C0C0u) << "r forearm";
    EXPECT_EQ(ShotAt(skin, 30.0f, 40.0f), 0xFFFFFFFFu) << "beside";
}

TEST_F(FigureTest, AnimationsPlayOnTheFigure) {
    const ResourceHandle bones = game->FindOrCreateSkeleton("officer", mesh);
    GAnimController controller(game->GetSkeleton(bones));
    controller.Play(game->FindOrCreateSkelAnim("figure_walk", false), 0, -1, 0, nullptr);
    controller.Play(game->FindOrCreateSkelAnim("figure_wave", false), 0, -1, 0, nullptr);
    controller.Play(game->FindOrCreateSkelAnim("figure_idle", false), 0, -1, 0, nullptr);
    GVector motion, walked = {0, 0, 0};
    std::vector<std::string> events;
    // Time advances by 50 from 1000 until Update returns false; the limit of 5000 ends the loop if
    // it never does. The player count of zero below shows that the animations really finished.
    for (uint32_t t = 1000; controller.Update(t, motion, 1.0f) && t < 5000; t += 50) {
        // Only the walk moves the root.
        walked.AddInPlace(motion);
        for (uint32_t i = 0; i < controller.EventCount(); ++i)
            events.push_back(controller.EventText(i));
    }
    EXPECT_EQ(controller.PlayerCount(), 0);
    EXPECT_NEAR(walked.z, 40.0f, 1.0f);
    // The comparison is exact, so an event that is lost, reported twice or out of order fails the
    // test.
    EXPECT_EQ(events, (std::vector<std::string>{"LPLANT", "RLIFT", "RPLANT", "LLIFT", "wave"}));
    GSkelAnim* wave = game->GetSkelAnim(game->FindOrCreateSkelAnim("figure_wave", false));
    EXPECT_TRUE(wave->HasBoneTrack(figgen::kRUpperArm));
    EXPECT_FALSE(wave->HasBoneTrack(figgen::kLUpperArm));
    EXPECT_EQ(game->GetSkelAnim(game->FindOrCreateSkelAnim("figure_idle", false))->GetKeyCount(), 11u);
}

TEST_F(FigureTest, WritesEveryFileIntoTheFolder) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "figgen_test_output";
    // Leftovers from an earlier run would let the existence checks pass.
    std::filesystem::remove_all(folder);
    std::string error;
    const std::vector<std::string> names = figgen::WriteFigureFiles(folder.string(), error);
    // Fatal, since taking the first five names from a shorter list would run past its end.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"figure.gsm", "figure_idle.gsa", "figure_walk.gsa", "figure_wave.gsa",
                                        "figure.bmp"}));
    // Each class body's mesh and texture, the classes' animations, the guns and their debris, the thrown things,
    // then the launcher and its missile.
    EXPECT_EQ(names.size(), 5 + 2 * figgen::FigureBodies().size() +
                                figgen::ClassAnimations(figgen::FigureBodies()).size() + figgen::GunModels().size() +
                                figgen::DebrisModels().size() + figgen::ThrownModels().size() + 2);
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_EQ(std::filesystem::file_size(folder / "figure.gsm"), figgen::WriteGsm(figgen::FigureMesh()).size());
    std::ifstream bmp(folder / "figure.bmp", std::ios::binary);
    char magic[2] = {};
    bmp.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");
    // 54 header bytes and 64 rows of 192 bytes make 12342; 192 is a multiple of 4, so the rows
    // need no padding.
    EXPECT_EQ(std::filesystem::file_size(folder / "figure.bmp"), 54u + 64 * 64 * 3);
    EXPECT_FALSE(std::filesystem::exists(folder / "figure.gsm.tmp"));
    std::filesystem::remove_all(folder);
}

TEST(FigureFilesTest, HitColourKeepsTheTopFiveBitsOfEachByte) {
    // The low byte lands in the top field: 0xF8 >> 3 is 31, and 31 << 10 is 0x7C00. The high byte
    // lands in the lowest field. In 0x004040 the middle and low bytes each give 8.
    EXPECT_EQ(figgen::HitColour(0x0000F8), 0x7C00);
    EXPECT_EQ(figgen::HitColour(0xF80000), 0x001F);
    EXPECT_EQ(figgen::HitColour(0x004040), (8 << 10) | (8 << 5));
}

} // namespace
