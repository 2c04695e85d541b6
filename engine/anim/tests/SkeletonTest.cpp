/*
 * Builds skeletons from descriptions, reads them back through GSkeleton::ReadBlock and checks the
 * bones, names and matrices that result, then checks the quaternion helpers on their own. A
 * description goes through figgen::WriteGsa into bytes, Block trims these and stands a stream at
 * the skeleton, and ReadBlock fills a GSkeleton from it. The pose tests call ComputeBoneMatrices
 * after the read, before they look at a bone's model matrix. A bad block shows as false from
 * ReadBlock.
 */
#include <cmath>
#include <memory>

#include "AnimTestSupport.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkinRecords.h"

namespace {

constexpr uint32_t kBlockOffset = 24; // signature, version and reserved words of a .gsa

// A skeleton block as written inside an animation file; the stream stands at the block.
class Block {
public:
    explicit Block(const figgen::SkeletonDesc& desc) {
        figgen::AnimDesc a;
        a.skeleton = desc;
        a.omitKeys = true;
        bytes_ = figgen::WriteGsa(a);
        // The skeleton has to end on the last byte: EveryShortReadFails expects each shorter
        // length to be refused, and a cut inside an unread tail would still read. ChainSkeleton(3)
        // has two tracks, so 2 * 2 + 2 = 6 bytes go.
        bytes_.resize(bytes_.size() - 2 * desc.tracks.size() - 2); // no tags, no bone map
        Reopen(bytes_.size());
    }
    // The block cut to n bytes.
    void Reopen(size_t n) {
        stream_.OpenOnBuffer(bytes_.data(), static_cast<uint32_t>(n), false, GStream::kRead);
        stream_.Seek(kBlockOffset);
    }
    size_t Size() const { return bytes_.size(); }
    GMemStream& Stream() { return stream_; }

private:
    std::vector<uint8_t> bytes_;
    GMemStream stream_;
};

GVector BoneOrigin(const GSkeleton& s, int bone) {
    GVector t;
    return s.bones[static_cast<size_t>(bone)].modelMatrix.GetTranslation(t);
}

class SkeletonTest : public AnimTest {};

// The child's offset (1,0,0) comes out at x = -1 because the base under the root negates x.
// Computing also clears dirty and stamps the pose with the current frame number.
TEST_F(SkeletonTest, ChildOfRootEndsAtMirroredOffset) {
    Block block(ChainSkeleton(2));
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    s.ComputeBoneMatrices();
    EXPECT_FLOAT_EQ(BoneOrigin(s, 1).x, -1.0f);
    EXPECT_FLOAT_EQ(BoneOrigin(s, 1).y, 0.0f);
    EXPECT_EQ(s.dirty, 0u);
    EXPECT_EQ(s.poseFrame, gEngineGlobals->frameNumber);
}

TEST_F(SkeletonTest, PoseComposesLocalsThenMirrorThenPlacement) {
    figgen::SkeletonDesc desc = ChainSkeleton(3);
    // The root turns 90 degrees about z: the child's offset (1,0,0) turns with it.
    desc.bones[0].rotation = {0.0f, 0.0f, std::sin(0.7853982f), std::cos(0.7853982f)};
    Block block(desc);
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    // Placement is applied after the mirror, so this 10 is added as it stands; the other way round
    // it would come out as -10.
    s.placement.m[3][0] = 10.0f;
    s.ComputeBoneMatrices();
    // Translation sits in row 3, so points are row vectors and the product runs from the leaf
    // outwards: bone 2, bone 1, bone 0, mirror, placement.
    GTransform expected = s.bones[2].localMatrix;
    expected.Multiply(s.bones[1].localMatrix);
    expected.Multiply(s.bones[0].localMatrix);
    GTransform mirror = kIdentityTransform;
    mirror.m[0][0] = -1.0f;
    expected.Multiply(mirror);
    expected.Multiply(s.placement);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(s.bones[2].modelMatrix.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

TEST_F(SkeletonTest, SecondRootStartsFromTheMirrorBase) {
    figgen::SkeletonDesc desc = ChainSkeleton(2);
    desc.bones[0].rotation = {0.0f, 0.0f, 1.0f, 0.0f}; // half a turn: would move anything hung on it
    // Parent 0xFFFF marks a root. This is bone 2, after the chain's 0 and 1, so the next bone
    // names 2 as its parent. Hung on bone 0 by mistake, that child's (0,2,0) would land at y = -2.
    desc.bones.push_back({"Other root", 0xFFFF, {5, 5, 5}, {}});
    desc.bones.push_back({"Other child", 2, {0, 2, 0}, {}});
    Block block(desc);
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    s.ComputeBoneMatrices();
    // A root's own translation in the file is ignored.
    EXPECT_FLOAT_EQ(BoneOrigin(s, 2).x, 0.0f);
    EXPECT_FLOAT_EQ(BoneOrigin(s, 3).y, 2.0f);
    EXPECT_FLOAT_EQ(BoneOrigin(s, 3).x, 0.0f);
}

// The skeleton's own name comes from track 0, not from the resource name, and is cut to 31
// characters. Bone names are cut to 19, while a track name of 40 stays whole.
TEST_F(SkeletonTest, ReadKeepsNamesWithinTheirFields) {
    figgen::SkeletonDesc desc = ChainSkeleton(2);
    desc.tracks[0].name = std::string(40, 'k');
    desc.bones[1].name = std::string(25, 'b');
    Block block(desc);
    GSkeleton s(nullptr, "resource");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    EXPECT_EQ(std::string(s.ownName), std::string(31, 'k'));
    EXPECT_EQ(std::string(s.bones[1].name), std::string(19, 'b'));
    EXPECT_EQ(std::string(s.tracks[0].name), std::string(40, 'k'));
    EXPECT_TRUE(s.IsLoaded());
}

TEST_F(SkeletonTest, ReadRefusesBrokenBlocks) {
    struct Case {
        const char* what;
        void (*breakIt)(figgen::SkeletonDesc&);
    };
    const Case cases[] = {
        {"parent after the bone", [](figgen::SkeletonDesc& s) { s.bones[1].parent = 2; }},
        {"parent not an ancestor of the previous bone",
         [](figgen::SkeletonDesc& s) {
             // Bones must come in depth-first order. Side is bone 3 under bone 0, so the path up
             // from it is 3, 0; Bad then names bone 2, which comes earlier but is not on that
             // path.
             s.bones.push_back({"Side", 0, {}, {}});
             s.bones.push_back({"Bad", 2, {}, {}});
         }},
        {"parent out of range", [](figgen::SkeletonDesc& s) { s.bones[2].parent = 40; }},
        {"chain of 51 bones", [](figgen::SkeletonDesc& s) { s = ChainSkeleton(51); }},
        {"bone name of 300 characters", [](figgen::SkeletonDesc& s) { s.bones[1].name = std::string(300, 'n'); }},
        {"track name of 300 characters", [](figgen::SkeletonDesc& s) { s.tracks[1].name = std::string(300, 't'); }},
    };
    for (const Case& c : cases) {
        figgen::SkeletonDesc desc = ChainSkeleton(3);
        c.breakIt(desc);
        Block block(desc);
        GSkeleton s(nullptr, "s");
        EXPECT_FALSE(s.ReadBlock(block.Stream())) << c.what;
    }
    // The longest allowed chain and name still read.
    Block longest(ChainSkeleton(50));
    GSkeleton s(nullptr, "s");
    EXPECT_TRUE(s.ReadBlock(longest.Stream()));
}

// Runs from 24 bytes, where nothing of the block is left, to one byte less than the whole.
TEST_F(SkeletonTest, EveryShortReadFails) {
    Block block(ChainSkeleton(3));
    for (size_t n = kBlockOffset; n < block.Size(); ++n) {
        block.Reopen(n);
        GSkeleton s(nullptr, "s");
        EXPECT_FALSE(s.ReadBlock(block.Stream())) << n;
    }
}

TEST_F(SkeletonTest, FindBoneIgnoresCase) {
    figgen::SkeletonDesc desc = ChainSkeleton(3);
    desc.bones[1].name = "Biped Pelvis";
    Block block(desc);
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    EXPECT_EQ(s.FindBone("biped pelvis"), 1);
    EXPECT_EQ(s.FindBone("Biped Head"), -1);
}

// The file's bone for track 0 is overridden with 0, while track 1 keeps the 2 it was given.
TEST_F(SkeletonTest, TrackZeroAlwaysMovesBoneZero) {
    figgen::SkeletonDesc desc = ChainSkeleton(3);
    desc.tracks[0].bone = 2;
    desc.tracks[1].bone = 2;
    Block block(desc);
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    EXPECT_EQ(s.GetTrackBone(0), 0);
    EXPECT_EQ(s.GetTrackBone(1), 2);
}

TEST_F(SkeletonTest, CopyKeepsOwnNamePlacementAndMirror) {
    Block block(ChainSkeleton(3));
    GSkeleton source(nullptr, "source");
    ASSERT_TRUE(source.ReadBlock(block.Stream()));
    source.bones[1].region = 7;
    GSkeleton copy(nullptr, "copy");
    std::strcpy(copy.ownName, "mine");
    copy.placement.m[3][1] = 4.0f;
    // Cleared first, so that the 1 expected below can only come from CopyFrom, which marks the
    // pose for recomputing.
    copy.dirty = 0;
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.ownName, "mine");
    EXPECT_FLOAT_EQ(copy.placement.m[3][1], 4.0f);
    EXPECT_EQ(copy.bones.size(), 3u);
    EXPECT_EQ(copy.bones[1].region, 7);
    EXPECT_EQ(copy.dirty, 1u);
    EXPECT_TRUE(copy.IsLoaded());
    // Posing the copy leaves the source alone.
    copy.bones[1].SetRotation({0.0f, 1.0f, 0.0f, 0.0f});
    // Half a turn about y would make this -1 if the two skeletons shared their bones.
    EXPECT_FLOAT_EQ(source.bones[1].localMatrix.m[0][0], 1.0f);
}

// A second mirroring would turn the -1 back into 1.
TEST_F(SkeletonTest, MirrorFirstBoneActsOnce) {
    Block block(ChainSkeleton(2));
    GSkeleton s(nullptr, "s");
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    s.MirrorFirstBoneOnce();
    s.MirrorFirstBoneOnce();
    EXPECT_FLOAT_EQ(s.bones[0].localMatrix.m[0][0], -1.0f);
}

// The out parameter is overwritten with 0, not added to. With three bones and two tracks the total
// is 160 + 444 + 264 = 868.
TEST_F(SkeletonTest, MemoryUsageCountsBonesAndTracks) {
    GSkeleton s(nullptr, "s");
    uint32_t extra = 9;
    EXPECT_EQ(s.MemoryUsage(extra), 160u);
    EXPECT_EQ(extra, 0u);
    Block block(ChainSkeleton(3));
    ASSERT_TRUE(s.ReadBlock(block.Stream()));
    EXPECT_EQ(s.MemoryUsage(extra), 160u + 148 * 3 + 132 * 2);
}

// q and -q are the same rotation, but their dot product is -1. Unless one is negated first, the
// halfway blend would cancel to zero instead of giving q.
TEST(QuaternionTest, SlerpTakesTheShorterArc) {
    const GQuat q = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
    GQuat out;
    QuatSlerp(q, {-q.x, -q.y, -q.z, -q.w}, 0.5f, out);
    EXPECT_NEAR(out.y, q.y, 1e-6f);
    EXPECT_NEAR(out.w, q.w, 1e-6f);
}

// The sine of so small an angle is a poor divisor, so the weights are plainly 0.75 and 0.25,
// giving y = 0.00025.
TEST(QuaternionTest, NearlyEqualQuaternionsUseLinearWeights) {
    const GQuat a = {0.0f, 0.0f, 0.0f, 1.0f};
    const GQuat b = {0.0f, 0.001f, 0.0f, 0.9999995f}; // 1 - d = 5e-7
    GQuat out;
    QuatSlerp(a, b, 0.25f, out);
    EXPECT_FLOAT_EQ(out.y, static_cast<float>(0.25 * 0.001f));
    EXPECT_FLOAT_EQ(out.w, static_cast<float>(0.75 + 0.25 * 0.9999995f));
}

// Halfway is 45 degrees, and a quaternion holds the half angle: sin 22.5 = 0.38268 and cos 22.5 =
// 0.92388.
TEST(QuaternionTest, SlerpHalfwayBetweenRotations) {
    const GQuat a = kIdentityQuat;
    const GQuat b = {0.0f, 0.70710678f, 0.0f, 0.70710678f}; // 90 degrees about y
    GQuat out;
    QuatSlerp(a, b, 0.5f, out);
    EXPECT_NEAR(out.y, 0.38268343f, 1e-6f);
    EXPECT_NEAR(out.w, 0.92387953f, 1e-6f);
}

// Row 0 becomes (0,-1,0) and row 1 (1,0,0). The translation row is cleared as well, 5 to 0, so a
// caller has to set a translation after the rotation.
TEST(QuaternionTest, RotationRowsOfAQuarterTurn) {
    GTransform t;
    t.m[3][0] = 5.0f;
    QuatToTransform({0.0f, 0.0f, 0.70710678f, 0.70710678f}, t); // 90 degrees about z
    EXPECT_NEAR(t.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(t.m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(t.m[1][0], 1.0f, 1e-6f);
    EXPECT_NEAR(t.m[2][2], 1.0f, 1e-6f);
    EXPECT_EQ(t.m[3][0], 0.0f);
}

} // namespace
