/*
 * Checks the skin apart from drawing it: loading and deforming positions, ray hits, polygon
 * queries, freezing when not drawn, and who owns materials and skeletons. A test usually builds a
 * mesh file from a description and locks a skin on it, which loads and deforms it, and then reads
 * positions, bounds or hits. Bone 1 and the mirroring of x put the triangle at x = -1, with
 * corners (0, 0), (1, 0) and (0, 1) in y and z. Poses depend on the engine's frame number and
 * freezing on the clock, so tests that move bones advance both.
 */
#include "SkinTestSupport.h"
#include "engine/math/GBounds.h"

namespace {

void ExpectNear(const GVector& v, float x, float y, float z, const char* what = "") {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST_F(SkinTest, LoadDeformsRigidAndBlendedPositions) {
    figgen::MeshDesc desc = TriangleMesh();
    desc.blends.push_back({{2, 0.0f}}); // one influence of weight 0 lies on it
    GSkin* skin = MakeSkin(desc);
    ASSERT_TRUE(skin->IsLoaded());
    // Three rigid positions come first and the blended ones follow, so the blends are at 3 and 4.
    ASSERT_EQ(skin->positions.size(), 5u);
    // Bone 1 sits at (1, 0, 0) before the mirror of x.
    ExpectNear(skin->positions[0], -1, 0, 0, "rigid");
    ExpectNear(skin->positions[2], -1, 0, 1, "rigid");
    ExpectNear(skin->positions[3], -1, 0.5f, 0, "blended");
    // With a total weight of 0 there is no average to take; the position falls back to its
    // influence, rigid position 2.
    ExpectNear(skin->positions[4], -1, 0, 1, "weight 0");
    ExpectNear(skin->boundsMin, -1, 0, 0);
    ExpectNear(skin->boundsMax, -1, 1, 1);
    EXPECT_EQ(skin->cells.Count(), 1);
    EXPECT_EQ(skin->vertexColours, std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_NEAR(skin->normals[0].Length(), 1.0f, 1e-6f);
    EXPECT_EQ(skin->materials.Count(), 1);
    EXPECT_EQ(skin->skeleton, game->GetSkinRes(dataHandle)->skeleton.get());
}

TEST_F(SkinTest, WeightedAverageOfBlendedInfluences) {
    figgen::MeshDesc desc = TriangleMesh();
    // Each pair is a rigid position and its weight: (3 x 0 + 1 x 1) / 4 puts y at 0.25.
    desc.blends = {{{0, 3.0f}, {1, 1.0f}}};
    GSkin* skin = MakeSkin(desc);
    ExpectNear(skin->positions[3], -1, 0.25f, 0);
}

TEST_F(SkinTest, RayMissingEveryTriangleGivesTheUnsetDistance) {
    GSkin* skin = MakeSkin(TriangleMesh());
    // Through the bounds, beside the triangle.
    GSkinHit hit = skin->RayTest({5, 0.9f, 0.9f}, {-5, 0.9f, 0.9f}, 1e9f);
    // A miss is reported as 1e8 even though the best distance passed in was larger, so callers
    // have to compare the distance and cannot rely on getting their own value back. At y = z = 0.9
    // the sum is 1.8, past the long edge at 1.
    EXPECT_EQ(hit.distanceSquared, 1e8f);
    // Outside the bounds.
    EXPECT_EQ(skin->RayTest({5, 3, 3}, {-5, 3, 3}, 1e9f).distanceSquared, 1e8f);
    // From behind the face.
    EXPECT_EQ(skin->RayTest({-2, 0.2f, 0.2f}, {5, 0.2f, 0.2f}, 1e9f).distanceSquared, 1e8f);
}

TEST_F(SkinTest, NearerOfTwoTrianglesWinsWhateverTheirOrder) {
    figgen::MeshDesc desc = TriangleMesh();
    // A second triangle 2 units further along -x, listed first.
    desc.positions.insert(desc.positions.end(), {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}});
    desc.boneRanges = {{1, 0, 6, 0}};
    desc.blends[0] = {{0, 1.0f}};
    desc.corners.insert(desc.corners.end(), {{0, 4, 0, 0x1F}, {1, 5, 0, 0x1F}, {2, 6, 0, 0x1F}});
    // The further face comes first, so a test that stopped at its first hit would return squared
    // distance 64 instead of 36.
    desc.faces = {{3, 4, 5}, {0, 1, 2}};
    desc.groups = {{0, 0, 2, 0}};
    desc.normalLists = {{0, 1}};
    desc.corners[0][3] = 0x7C00; // red only
    GSkin* skin = MakeSkin(desc);
    const GSkinHit hit = skin->RayTest({5, 0.2f, 0.2f}, {-5, 0.2f, 0.2f}, 1e9f);
    ExpectNear(hit.point, -1, 0.2f, 0.2f);
    EXPECT_NEAR(hit.distanceSquared, 36.0f, 1e-4f);
    ExpectNear(hit.normal, 1, 0, 0);
    // The corner's 15-bit red of 31 is widened to 31 x 8 = 248, or 0xF8, and stands in the lowest
    // byte here.
    EXPECT_EQ(hit.colour, 0x0000F8u);
    // A best distance already nearer keeps the result empty.
    EXPECT_EQ(skin->RayTest({5, 0.2f, 0.2f}, {-5, 0.2f, 0.2f}, 30.0f).distanceSquared, 1e8f);
}

TEST_F(SkinTest, HitHalfwayBetweenTwoCornersReportsTheLaterOne) {
    figgen::MeshDesc desc = TriangleMesh();
    desc.corners[0][3] = figgen::HitColour(0x000040);
    desc.corners[1][3] = figgen::HitColour(0x000080);
    desc.corners[2][3] = figgen::HitColour(0x0000C0);
    GSkin* skin = MakeSkin(desc);
    // The point is equally far from corners 0 and 1, at 0.25 + 0.0001 squared, and the tie goes to
    // corner 1. In the second ray corner 2 is clearly nearest, at 0.01 + 0.04.
    EXPECT_EQ(skin->RayTest({5, 0.5f, 0.01f}, {-5, 0.5f, 0.01f}, 1e9f).colour, 0x000080u);
    EXPECT_EQ(skin->RayTest({5, 0.1f, 0.8f}, {-5, 0.1f, 0.8f}, 1e9f).colour, 0x0000C0u);
}

TEST_F(SkinTest, PolygonTransformAndItsErrors) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GVector centre, normal;
    skin->GetPolygonTransform(0, &centre, &normal);
    ExpectNear(centre, -1, 1.0f / 3, 1.0f / 3);
    ExpectNear(normal, 1, 0, 0);
    // Either output may be null; a caller asks only for what it needs.
    skin->GetPolygonTransform(0, nullptr, nullptr);
    EXPECT_EQ(FatalText([&] { skin->GetPolygonTransform(1, &centre, nullptr); }),
              "Attempt to access invalid polygon: skin=skin, index=1, #tris = 1");
    NewGame();
    GSkinRes data("mesh");
    // Built directly and never locked, so it has no deformed positions to read from.
    GSkin unloaded(nullptr, &data, nullptr, "ghost");
    EXPECT_EQ(FatalText([&] { unloaded.GetPolygonTransform(0, &centre, nullptr); }),
              "Attempt to access unloaded skin ghost");
}

TEST_F(SkinTest, SkinNotDrawnForASecondFreezesAfterOneMoreDeformation) {
    plat::headless::SetTime(5000);
    GSkin* skin = MakeSkin(TriangleMesh());
    RecordingTarget target;
    skin->Draw(View(), target);
    EXPECT_FLOAT_EQ(skin->drawTime, 5.0f);
    GSkeleton* skeleton = skin->skeleton;

    // Moves bone 1 in a new frame. The frame number lets the pose count as new, the local matrix
    // has to be rebuilt from the translation, and the dirty mark makes the skeleton recompute its
    // bones.
    const auto turnBone1 = [&](float y) {
        NextFrame();
        skeleton->bones[1].translation = {1.0f, y, 0.0f};
        skeleton->bones[1].UpdateLocalMatrix();
        skeleton->dirty = 1;
    };
    plat::headless::SetTime(6000);
    turnBone1(2.0f);
    // Exactly one second after the draw this call still deforms, and only then sets the frozen
    // flag, so the skin rests in its latest pose.
    skin->Deform(false);
    ExpectNear(skin->positions[0], -1, 2, 0, "still moves");
    EXPECT_EQ(skin->frozen, 1u);

    turnBone1(4.0f);
    // A frozen skin leaves its positions alone but still moves its bounds, taken cheaply from the
    // bones, so that culling and rays can find it at its new place.
    skin->Deform(false);
    ExpectNear(skin->positions[0], -1, 2, 0, "frozen");
    // Bounds from the bone origins (0,0,0) and (-1,4,0), a tenth larger on every side.
    ExpectNear(skin->boundsMin, -1.1f, -0.4f, 0);
    ExpectNear(skin->boundsMax, 0.1f, 4.4f, 0);

    // A ray through the frozen bounds forces the deformation.
    skin->RayTest({5, 2.0f, 0.0f}, {-5, 2.0f, 0.0f}, 1e9f);
    ExpectNear(skin->positions[0], -1, 4, 0, "forced");
    // Still not drawn for a second: it freezes again straight after.
    EXPECT_EQ(skin->frozen, 1u);
}

TEST_F(SkinTest, MaterialCopiesBelongToTheSkin) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GSkinMaterial* copy = skin->FindMaterial("PAINT");
    ASSERT_NE(copy, nullptr);
    // The skin has its own copy, so a change to it must not reach the data that other skins share.
    copy->flags = 0;
    EXPECT_EQ(game->GetSkinRes(dataHandle)->materials[0]->flags, 1u);
    EXPECT_EQ(skin->FindMaterial("none"), nullptr);
    uint32_t extra;
    EXPECT_EQ(skin->MemoryUsage(extra), 184u + 60 + 12 * 4 + 16 * 1);
}

TEST_F(SkinTest, SkeletonTakenFromTheDataIsNotKeptAcrossUnloads) {
    GSkin* skin = MakeSkin(TriangleMesh());
    skin->Unlock();
    // The data owns this skeleton, and unloading the data destroys it. The skin must drop its
    // pointer here and fetch a new one at the next Lock.
    skin->Unload();
    EXPECT_EQ(skin->skeleton, nullptr);
    game->UnloadAllSkinRes();
    skin->Lock();
    ASSERT_TRUE(skin->IsLoaded());
    EXPECT_EQ(skin->skeleton, game->GetSkinRes(dataHandle)->skeleton.get());
    ExpectNear(skin->positions[1], -1, 1, 0);
}

TEST_F(SkinTest, GivenSkeletonPosesTheSkin) {
    files->Put("mesh.gsm", figgen::WriteGsm(TriangleMesh()));
    dataHandle = game->FindOrCreateSkinRes("mesh", false);
    const ResourceHandle bones = game->FindOrCreateSkeleton("pose", dataHandle);
    GSkeleton* pose = game->GetSkeleton(bones);
    EXPECT_STREQ(pose->ownName, "mesh");
    // Row 3 of the placement is the translation, so this moves the whole pose by 7 along z.
    pose->placement.m[3][2] = 7.0f;
    GSkin* skin = game->GetSkin(game->FindOrCreateSkin("skin", 0, dataHandle, bones));
    skin->Lock();
    EXPECT_EQ(skin->skeleton, pose);
    ExpectNear(skin->positions[0], -1, 0, 7);
    // The data's own skeleton has not moved.
    EXPECT_FLOAT_EQ(game->GetSkinRes(dataHandle)->skeleton->placement.m[3][2], 0.0f);
}

TEST_F(SkinTest, AttachToGripPlacesOnceAndLeavesAnUnchangedPoseAlone) {
    files->Put("mesh.gsm", figgen::WriteGsm(TriangleMesh()));
    dataHandle = game->FindOrCreateSkinRes("mesh", false);
    const ResourceHandle holder = game->FindOrCreateSkeleton("holder", dataHandle);
    const ResourceHandle held = game->FindOrCreateSkeleton("held", dataHandle);
    GSkinGrip grip, gripper;
    grip.placement = kIdentityTransform;
    gripper.placement = kIdentityTransform;
    gripper.placement.m[3][1] = 2.0f;
    gripper.bone = 1;
    game->AttachToGrip(held, grip, holder, gripper);
    GSkeleton* h = game->GetSkeleton(held);
    // Bone 1 of the holder is at (-1, 0, 0); the gripper lifts by 2 in the bone's space.
    EXPECT_FLOAT_EQ(h->placement.m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(h->placement.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(h->bones[0].localMatrix.m[0][0], -1.0f);
    // Clears the dirty mark, so that the second attach can show whether it sets it again. An
    // unchanged placement must neither force new bone matrices nor apply the mirror of x twice.
    h->ComputeBoneMatrices();
    game->AttachToGrip(held, grip, holder, gripper);
    EXPECT_EQ(h->dirty, 0u);
    EXPECT_FLOAT_EQ(h->bones[0].localMatrix.m[0][0], -1.0f);
    // A gripper bone the holder lacks leaves the placement as it was.
    gripper.bone = 9;
    gripper.placement.m[3][1] = 5.0f;
    game->AttachToGrip(held, grip, holder, gripper);
    // The lift of 5 is ignored together with the missing bone, so the earlier 2 remains.
    EXPECT_FLOAT_EQ(h->placement.m[3][1], 2.0f);
}

} // namespace
