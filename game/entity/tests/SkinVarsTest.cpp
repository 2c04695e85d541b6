// The skin and animation variables over the generated figure, loaded by the
// engine from files held in memory.
#include <memory>
#include <string>

#include "MemoryFiles.h"
#include "VarRenderSupport.h"
#include "engine/GMemStream.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "game/data/GameTables.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/VarServices.h"
#include "platform/process.h"
#include "tools/figgen/Figure.h"
#include "tools/figgen/FigureFiles.h"

namespace {

class DetailServices : public VarServices {
public:
    int32_t DetailLevel() override { return detail; }
    // Must be set before a NetVarSkin is made, because the variable already has its lowDetail flag
    // when its constructor is done.
    int32_t detail = 2;
};

class SkinVarTest : public VarRenderTest {
protected:
    void SetUp() override {
        VarRenderTest::SetUp();
        installed = std::make_unique<InstalledFiles>();
        Add("figure.gsm", figgen::WriteGsm(figgen::FigureMesh()));
        // The mesh's texture, found through the fallback file.
        Add("figure.bmp", figgen::FigureTextureBmp());
        Add("default.bmp", figgen::FigureTextureBmp());
        figgen::MeshDesc holder = figgen::FigureMesh();
        // Puts a single gripper, grip9, on an otherwise equal mesh. The figure has no grip of that
        // name, which the missing grip test relies on.
        holder.grippers = {figgen::GripDesc{"grip9", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0}};
        Add("holder.gsm", figgen::WriteGsm(holder));
        for (const figgen::NamedAnimation& a : figgen::FigureAnimations()) {
            Add(a.name + ".gsa", figgen::WriteGsa(a.animation));
            // Remembers the first animation's name and key count, so the tests don't depend on
            // which animations the generator makes.
            if (firstAnim.empty()) {
                firstAnim = a.name;
                firstAnimKeys = a.animation.keys.size();
            }
        }
        // Tests pick these rows by position, counted from 0: plain is 1, held is 2 and fig is 4.
        // The plain row has 0 where the low row names lowfig.
        const std::string skins = "Skins\n{\nnone figure 0 0 0\nplain figure 0 0 0\nheld holder 0 0 0\n"
                                  "low figure lowfig 0 0\nfig figure 0 0 0\n}\n";
        installed->files->files["skins.dat"] = skins;
        SetVarServices(&services);
        // Made after skins.dat is in place, and installed as the current tables only once
        // constructed.
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the tables are freed, so it never points at a
        // destroyed object.
        SetGameTables(nullptr);
        tables.reset();
        SetVarServices(nullptr);
        installed.reset();
        VarRenderTest::TearDown();
    }
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Built from a begin and end pair, so zero bytes in the binary files are kept.
        installed->files->files[name] = std::string(bytes.begin(), bytes.end());
    }
    // The text of the fatal error the call raises; the game object is gone afterwards.
    template <typename Call> std::string FatalText(Call call) {
        // Old boxes are cleared first, so the last box found below comes from this call.
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            game = nullptr;
            auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        // Reached only when the call returns normally, which fails the test.
        ADD_FAILURE() << "no fatal error";
        return "";
    }

    std::unique_ptr<InstalledFiles> installed;
    DetailServices services;
    std::unique_ptr<GameTables> tables;
    std::string firstAnim;
    size_t firstAnimKeys = 0;
};

} // namespace

TEST_F(SkinVarTest, ARowLoadsOnceWithItsInstanceNumberInTheNames) {
    NetVarSkin skin;
    ASSERT_EQ(skin.SetSkinIndex(4, 2), 1);
    ASSERT_NE(skin.Skin(), nullptr);
    EXPECT_EQ(std::string(skin.Skin()->name), "fig*02");
    EXPECT_EQ(std::string(skin.Skeleton()->name), "fig*S2");
    const ResourceHandle instance = skin.GetSkinHandle(-1);
    // The row number alone decides whether anything is loaded. The call still returns 1, but the
    // new instance number 7 is not taken over and 2 stays.
    EXPECT_EQ(skin.SetSkinIndex(4, 7), 1);
    EXPECT_EQ(skin.GetSkinHandle(-1), instance) << "the same row again does nothing";
    EXPECT_EQ(skin.instanceNumber, 2u);
    char text[32];
    skin.ToText(text, sizeof text);
    EXPECT_STREQ(text, "skin index=4");
}

TEST_F(SkinVarTest, LowDetailWithoutALowDetailFileLoadsTheNormalMesh) {
    services.detail = 0;
    NetVarSkin skin;
    ASSERT_TRUE(skin.lowDetail);
    ASSERT_EQ(skin.SetSkinIndex(1, 0), 1);
    // The low detail flag is set, but row 1 names no low detail file, so slot 0 is used and the
    // second instance stays 0.
    EXPECT_EQ(skin.slot, 0);
    EXPECT_NE(skin.instances[0], 0u);
    EXPECT_EQ(skin.instances[1], 0u);
}

TEST_F(SkinVarTest, SmallMovesAreIgnoredAndLargerOnesStored) {
    NetVarSkin skin;
    skin.SetSkinIndex(1, 0);
    GSkeleton* bones = skin.Skeleton();
    ASSERT_NE(bones, nullptr);
    const struct {
        float x;
        bool stored;
    } cases[] = {{0.0005f, false}, {0.002f, true}};
    for (const auto& c : cases) {
        // Both are reset for each case, so a stored move cannot carry over into the next
        // comparison.
        bones->placement = kIdentityTransform;
        bones->dirty = 0;
        // The threshold lies between the two cases: at 0.0005 the x entry of the matrix stays 0
        // and dirty stays clear, while 0.002 is written and marks the skeleton.
        skin.SetPlacement({c.x, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0.0f);
        EXPECT_EQ(bones->dirty != 0, c.stored) << c.x;
        EXPECT_EQ(bones->placement.m[3][0] == c.x, c.stored) << c.x;
    }
}

TEST_F(SkinVarTest, TheSameCellModeTwiceTouchesTheInstanceOnce) {
    NetVarSkin skin;
    skin.SetSkinIndex(1, 0);
    skin.SetCellMode(1);
    GSkin* instance = skin.Skin();
    // Masking with both bits and comparing with one of them also shows that the other is off.
    EXPECT_EQ(instance->flags & (GRenderable::kPlaceByCentre | GRenderable::kPlaceByFlood),
              GRenderable::kPlaceByCentre);
    // A marker value: if the second call with mode 1 worked out the flags again, it could be
    // overwritten.
    instance->flags = 0x123;
    skin.SetCellMode(1);
    EXPECT_EQ(instance->flags, 0x123u) << "nothing recomputed";
    skin.SetCellMode(2);
    EXPECT_EQ(instance->flags & GRenderable::kPlaceByFlood, GRenderable::kPlaceByFlood);
    EXPECT_EQ(instance->flags & GRenderable::kPlaceByCentre, 0u);
}

TEST_F(SkinVarTest, LoadAndSaveCarrySixteenBytesAndLoadTheRowRead) {
    NetVarSkin skin;
    skin.SetSkinIndex(4, 3);
    skin.SetPartMask(0x0F);
    GMemStream stream;
    stream.OpenOnBuffer(nullptr, 64, true, GStream::kReadWrite);
    ASSERT_TRUE(skin.Save(stream));
    EXPECT_EQ(stream.Tell(), 16u);
    // Saving leaves the position at 16, so the stream must be rewound before the copy reads it.
    stream.Seek(0);
    NetVarSkin copy;
    // Load goes on to load the row it read, which is why the copy has a skin without a call to
    // SetSkinIndex. The same row and instance number lead to the same instance.
    ASSERT_TRUE(copy.Load(stream));
    EXPECT_EQ(copy.skinIndex, 4);
    EXPECT_EQ(copy.instanceNumber, 3u);
    EXPECT_EQ(copy.GetPartMask(), 0x0Fu);
    ASSERT_NE(copy.Skin(), nullptr);
    EXPECT_EQ(copy.GetSkinHandle(-1), skin.GetSkinHandle(-1)) << "the same named instance";
    GMemStream shortStream;
    shortStream.OpenOnBuffer(nullptr, 8, true, GStream::kReadWrite);
    // Eight bytes are half of what Save writes, so Load must report failure.
    shortStream.Write("\0\0\0\0\0\0\0\0", 8);
    shortStream.Seek(0);
    EXPECT_FALSE(NetVarSkin().Load(shortStream));
}

TEST_F(SkinVarTest, AMissingGripIsFatalAndNamesTheMesh) {
    NetVarSkin figure, held;
    figure.SetSkinIndex(1, 0);
    held.SetSkinIndex(2, 0);
    EXPECT_EQ(figure.FindGrip("grip1"), 0);
    EXPECT_EQ(figure.FindGrip("nosuch"), -1);
    const std::string text = FatalText([&] { figure.AttachToGrip(held, "grip9"); });
    EXPECT_EQ(text, "Grip grip9 not found in figure");
}

TEST_F(SkinVarTest, AnEmptyVariableGivesTheEmptyResults) {
    NetVarSkin skin;
    // Starts at ones, so a sum of 0 shows that the call wrote to the vector.
    GVector v{1, 1, 1};
    skin.GetBonePosition(1, v);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    // Bone numbers start at 1, so 0 can mean "not found"; grips start at 0 and therefore use -1.
    EXPECT_EQ(skin.FindBone("root"), 0);
    EXPECT_EQ(skin.FindGrip("grip1"), -1);
    EXPECT_EQ(skin.SetBoneValue("root", 3), 0);
    int found = 7;
    EXPECT_EQ(skin.GetPartFlag("body", &found), 0u);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(skin.GetPartTexture("body"), 0u);
    GBounds box;
    EXPECT_TRUE(skin.GetBounds(box).IsEmpty());
    EXPECT_EQ(skin.GetLastRenderTime(), 0.0f);
    EXPECT_EQ(skin.GetCellEntity(), nullptr);
    GRenderable* out = nullptr;
    EXPECT_EQ(skin.GetSkinObject(&out, 1), 0);
    EXPECT_EQ(skin.SetSkinByName("nosuch", 0), 0);
    NetVarAnim anim(skin);
    anim.Play("walk", 0, -1, 0);
    EXPECT_EQ(anim.GetPlayerCount(), 0) << "no skeleton to drive";
}

TEST_F(SkinVarTest, AnimationsReportNameAndDurationOfPlainPlayersOnly) {
    NetVarSkin skin;
    skin.SetSkinIndex(1, 0);
    NetVarAnim anim(skin);
    EXPECT_STREQ(anim.GetCurrentAnimName(), "");
    EXPECT_EQ(anim.GetCurrentDuration(), 0u);
    anim.Play(firstAnim.c_str(), 0, -1, 0);
    ASSERT_EQ(anim.GetPlayerCount(), 1);
    EXPECT_EQ(std::string(anim.GetCurrentAnimName()), firstAnim);
    // Each key counts for 100, so an animation of five keys would report 500.
    EXPECT_EQ(anim.GetCurrentDuration(), firstAnimKeys * 100);
    // Stops the first player, so the timed one is the only player when the count is checked.
    anim.Stop();
    anim.PlayTimed(firstAnim.c_str(), 0, 0.5f, 0);
    ASSERT_EQ(anim.GetPlayerCount(), 1);
    EXPECT_EQ(anim.GetCurrentDuration(), 0u);
    EXPECT_EQ(anim.GetCurrentDistance(), 0u);
}

TEST_F(SkinVarTest, AMissingGripperIsFatalAndNamesTheOtherMesh) {
    NetVarSkin figure, plain;
    figure.SetSkinIndex(1, 0);
    plain.SetSkinIndex(4, 1);
    // Here the grip exists on the figure, but the mesh to be attached has no gripper to match. Row
    // 4 uses the same mesh file, hence the name figure in the text.
    EXPECT_EQ(FatalText([&] { figure.AttachToGrip(plain, "grip1"); }), "Gripper grip1 not found in figure");
}

TEST_F(SkinVarTest, ABoneTurnsOnlyBeyondTheThreshold) {
    NetVarSkin skin;
    skin.SetSkinIndex(1, 0);
    GSkeleton* bones = skin.Skeleton();
    ASSERT_NE(bones, nullptr);
    const int32_t bone = skin.FindBone(bones->bones[1].name);
    // FindBone counts from 1, so the bone stored at index 1 is returned as 2.
    ASSERT_EQ(bone, 2);
    bones->dirty = 0;
    skin.RotateBone(bone, {0.0005f, 0, -0.0005f}, true);
    EXPECT_EQ(bones->dirty, 0u);
    // A copy, because RotateBone changes the matrix in place.
    const GTransform before = bones->bones[1].localMatrix;
    // Half a radian about the y axis is well over the threshold and changes the first matrix
    // entry, which a turn about x alone would not.
    skin.RotateBone(bone, {0, 0.5f, 0}, false);
    EXPECT_EQ(bones->dirty, 1u);
    EXPECT_NE(bones->bones[1].localMatrix.m[0][0], before.m[0][0]);
    EXPECT_EQ(skin.SetBoneValue(bones->bones[1].name, 9), 1);
    EXPECT_EQ(bones->bones[1].region, 9);
    // Checked on the root bone, which the call by name above did not touch.
    skin.SetAllBonesValue(4);
    EXPECT_EQ(bones->bones[0].region, 4);
}
