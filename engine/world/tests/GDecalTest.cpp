// Decals: their records, their frame, and the pieces they leave on faces.
#include <cmath>

#include "GDecalTestSupport.h"

namespace {

// Follows a decal from its record and handle, through the frame it projects with, to the pieces it
// leaves on faces. The scene's registry gives out a handle, a GDecal is built around it, and
// applying the decal hangs a chain of pieces on the faces it reaches. The record has to be
// registered before the decal is applied, since a handle that finds no record leaves nothing.
// Tests that use one face for several rounds empty its chain in between. The last group projects
// onto a moved door, whose pieces stay in the door's own frame.
constexpr GVector kUp{0, 1, 0};
// As an aim this makes a wrap decal, which lies on the faces near it instead of being projected
// one way.
constexpr GVector kNone{0, 0, 0};
// The west wall of the hall faces +x; the north wall (z = 256) faces -z.
constexpr GVector kWestNormal{1, 0, 0};
constexpr GVector kNorthNormal{0, 0, -1};
constexpr GVector kWestMiddle{0, 64, 128};

GVector Through(const GTransform& t, const GVector& p) {
    GVector out;
    t.TransformPoint(out, p);
    return out;
}

// A 32 x 16 decal, 8 deep, aimed at the west wall's middle.
GDecal OnWestWall(uint32_t handle, float shiftAcross = 0, uint32_t special = 0) {
    // With this aim the width runs along z and the height along y, so unshifted the decal covers z
    // 112..144 and y 56..72. A shift moves it along z only.
    return GDecal(handle, {0, 64, 128 + shiftAcross}, {-1, 0, 0}, kUp, 32, 16, 8, 0, special);
}

TEST(DecalRecordTest, RequestedKindsFoldToTheModesDecalsDrawWith) {
    // The modes are picked one by one, not by range: 10 and 13 lie between accepted kinds and
    // still fall to 2, as do negative values and 17.
    const struct {
        int requested;
        uint16_t kind;
    } cases[] = {{9, 11}, {11, 11}, {12, 14}, {14, 14}, {15, 16}, {16, 16},
                 {0, 2},  {10, 2},  {13, 2},  {2, 2},   {17, 2},  {-1, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecalRecord::FoldKind(c.requested), c.kind) << c.requested;
        // The constructor must fold as well, so a record never holds the kind as requested.
        EXPECT_EQ(DecalRecord(nullptr, c.requested, 0, 0).kind, c.kind) << c.requested;
    }
}

TEST(DecalRecordTest, SerialsCountFromOneAndKeepTheirLow16Bits) {
    // The counter is shared by the whole program and this test has no fixture to reset it, so the
    // serials 1 and 2 below depend on this call.
    DecalRecord::ResetSerialCounter();
    const DecalRecord first(nullptr, 2, 7, 1), second(nullptr, 2, 0, 0);
    EXPECT_EQ(first.serial, 1);
    EXPECT_EQ(second.serial, 2);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(first.keep, 1);
    // Two serials are used up, so this runs from 3 to 0xFFFF. The next call then shows the wrap:
    // 0x10000 keeps only its low 16 bits, which are 0.
    while (DecalRecord::NextSerial() != 0xFFFF) {
    }
    EXPECT_EQ(DecalRecord::NextSerial(), 0) << "the counter runs on past 16 bits";
    EXPECT_EQ(DecalRecord::NextSerial(), 1);
    // Serial 0 does come up after the wrap, so slot 0 with serial 0 is a possible pair and its
    // handle must still differ from 0.
    EXPECT_NE(MakeDecalHandle(0, 0), 0u) << "a handle never reads as none";
}

TEST(DecalRecordTest, ARecordReportsTwelveBytes) {
    // Starts at a value other than 0, so the check below proves that the call wrote to it.
    uint32_t second = 99;
    EXPECT_EQ(DecalRecord(nullptr, 2, 0, 0).MemoryUsage(second), 12u);
    EXPECT_EQ(second, 0u);
}

TEST(DecalFrameTest, ThePositionIsTheMiddleOfTheDecalsFace) {
    const GDecal decal(1, {10, 20, 30}, {0, 0, 1}, kUp, 8, 4, 2, 0, 0);
    // Decal coordinates start at a corner, not at the middle: the position comes out at half the
    // width and half the height, 8 / 2 = 4 and 4 / 2 = 2, with depth 0.
    const GVector centre = Through(decal.worldToDecal, {10, 20, 30});
    EXPECT_NEAR(centre.x, 4, 1e-4f);
    EXPECT_NEAR(centre.y, 2, 1e-4f);
    EXPECT_NEAR(centre.z, 0, 1e-4f);
    // Three units up and one ahead of the position: 2 + 3 = 5 in y and 0 + 1 = 1 in z.
    const GVector ahead = Through(decal.worldToDecal, {10, 23, 31});
    EXPECT_NEAR(ahead.y, 5, 1e-4f) << "y is up";
    EXPECT_NEAR(ahead.z, 1, 1e-4f) << "z runs along the projection";
    EXPECT_EQ(decal.wrap, 0u);
    // The largest of 8, 4 and 2 is taken on every axis whatever the aim, so x starts at 10 - 8 and
    // y ends at 20 + 8.
    EXPECT_FLOAT_EQ(decal.worldBoxMin.x, 2);
    EXPECT_FLOAT_EQ(decal.worldBoxMax.y, 28) << "the world box reaches the largest size every way";
}

TEST(DecalFrameTest, TheTwoFramesUndoEachOtherForAnyAim) {
    const struct {
        GVector direction, up;
        float rotation;
    } cases[] = {
        {{0, 0, 1}, kUp, 0},
        {{-1, 0, 0}, kUp, 0.7f},
        {{0, -1, 0}, kUp, 0},                  // up along the aim: the fallback axis
        {{0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, 0}, // the fallback axis is not square to this aim
        {{0, 0, 2}, kUp, 0},                   // a long direction
    };
    for (const auto& c : cases) {
        const GDecal decal(1, {5, 6, 7}, c.direction, c.up, 10, 10, 10, c.rotation, 0);
        for (const GVector p : {GVector{0, 0, 0}, GVector{9, -3, 4}, GVector{100, 50, -20}}) {
            // Going to the decal and back must return the same point, which fails if either
            // transform is not the inverse of the other.
            const GVector back = Through(decal.decalToWorld, Through(decal.worldToDecal, p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
            EXPECT_NEAR(back.z, p.z, 1e-3f);
        }
        // One unit in the world is one unit of the decal every way.
        const GVector a = Through(decal.worldToDecal, {0, 0, 0});
        // The points differ by (3, 4, 12), whose length is 13. A direction of length 2 left as it
        // is, or an up axis not square to the aim, would change that length.
        const GVector b = Through(decal.worldToDecal, {3, 4, 12});
        GVector d;
        EXPECT_NEAR(b.Subtract(a, d).Length(), 13.0f, 1e-3f) << c.direction.y;
    }
}

TEST(DecalFrameTest, RotationTurnsUpAboutTheAim) {
    const GDecal plain(1, {0, 0, 0}, {0, 0, 1}, kUp, 8, 8, 8, 0, 0);
    const GDecal turned(1, {0, 0, 0}, {0, 0, 1}, kUp, 8, 8, 8, kPi / 2, 0);
    // The decal's origin puts its position at (4, 4), so one unit of world up reads as y = 5 here
    // and moves to x after the quarter turn.
    const GVector up = Through(plain.worldToDecal, {0, 1, 0});
    const GVector side = Through(turned.worldToDecal, {0, 1, 0});
    EXPECT_NEAR(up.y, 5, 1e-4f);
    EXPECT_NEAR(side.y, 4, 1e-4f) << "world up lies across the turned decal";
    // The absolute value accepts a turn either way, 3 or 5; only the amount is fixed.
    EXPECT_NEAR(std::fabs(side.x - 4), 1, 1e-4f);
}

TEST(DecalFrameTest, NoDirectionMakesAWrapDecal) {
    // Components this small count as no direction, so an aim need not be exactly zero to give a
    // wrap decal.
    const GDecal decal(1, {0, 0, 0}, {0.0009f, -0.0009f, 0}, kUp, 8, 8, 8, 0, 0);
    EXPECT_EQ(decal.wrap, 1u);
    EXPECT_TRUE(decal.solidToDecal.IsUnset());
}

TEST(DecalFrameTest, PreparingForASolidBoxesTheDecalInItsFrame) {
    GDecal decal(1, {100, 50, 0}, {0, 0, 1}, kUp, 10, 20, 4, 0, 0);
    // The two placements are inverses: the solid stands 100 along x, so the decal at world x 100
    // lies at x 0 in the solid.
    GTransform toWorld = kIdentityTransform, toSolid = kIdentityTransform;
    toWorld.Translate(100, 0, 0);
    toSolid.Translate(-100, 0, 0);
    decal.PrepareForSolid(toWorld, toSolid);
    // The box is in the solid's frame: 10 wide about x 0, 20 high about y 50, and 4 deep from z 0
    // along the aim.
    EXPECT_NEAR(decal.solidBoxMin.x, -5, 1e-4f);
    EXPECT_NEAR(decal.solidBoxMax.x, 5, 1e-4f);
    EXPECT_NEAR(decal.solidBoxMin.y, 40, 1e-4f);
    EXPECT_NEAR(decal.solidBoxMax.z, 4, 1e-4f);
    // The solid's (0, 50, 0) is the decal's position in the world, so it must land at half the
    // width, 5. Leaving out the placement would put it 100 units off.
    const GVector origin = Through(decal.solidToDecal, {0, 50, 0});
    EXPECT_NEAR(origin.x, 5, 1e-4f) << "the solid's point goes through the solid's placement first";
}

TEST_F(DecalTest, ADecalOnAWallLeavesOnePieceWithItsCoordinates) {
    LoadScene(kHall);
    GDecal decal = OnWestWall(scene.Add(FakeTexture(0)));
    Apply(decal);
    const auto pieces = Fragments(Face(kWestMiddle, kWestNormal));
    ASSERT_EQ(pieces.size(), 1u);
    const GDecalFragment& piece = *pieces[0];
    EXPECT_EQ(piece.handle, decal.handle);
    ASSERT_EQ(piece.count, 4u);
    for (uint32_t i = 0; i < piece.count; ++i) {
        const GScreenVertex& v = piece.vertices[i];
        EXPECT_NEAR(v.x, 0, 1e-3f) << "on the wall, in the solid's frame";
        // Across runs along +z from 112, up from 56.
        EXPECT_NEAR(v.u, (v.z - 112) / 32, 1e-4f);
        // The second coordinate falls as y rises: 1 at the lower edge y 56, 0 at the upper edge y
        // 72.
        EXPECT_NEAR(v.v, 1 - (v.y - 56) / 16, 1e-4f);
        // The wall runs well past the decal on both sides, so nothing is cut and the corners keep
        // the decal's own borders.
        EXPECT_TRUE(std::fabs(v.z - 112) < 1e-3f || std::fabs(v.z - 144) < 1e-3f);
    }
    int others = 0;
    for (uint32_t f = 0; f < world->faceCount; ++f)
        others += world->faces[f].decals != nullptr;
    EXPECT_EQ(others, 1) << "floor and ceiling lie outside the box";
}

TEST_F(DecalTest, AWrapDecalInACornerLiesOnBothWallsFacingEach) {
    LoadScene(kHall);
    // The position is 2 from the west wall and 4 from the north wall, both within the depth of 8.
    GDecal decal(scene.Add(FakeTexture(0)), {2, 64, 252}, kNone, kUp, 16, 16, 8, 0, 0);
    Apply(decal);
    const auto west = Fragments(Face({0, 64, 250}, kWestNormal));
    const auto north = Fragments(Face({4, 64, 256}, kNorthNormal));
    ASSERT_EQ(west.size(), 1u);
    ASSERT_EQ(north.size(), 1u);
    float westMinZ = 1e9f, westMaxZ = -1e9f, northMaxX = -1e9f;
    for (uint32_t i = 0; i < west[0]->count; ++i) {
        EXPECT_NEAR(west[0]->vertices[i].x, 0, 1e-3f);
        westMinZ = std::fmin(westMinZ, west[0]->vertices[i].z);
        westMaxZ = std::fmax(westMaxZ, west[0]->vertices[i].z);
    }
    for (uint32_t i = 0; i < north[0]->count; ++i) {
        EXPECT_NEAR(north[0]->vertices[i].z, 256, 1e-3f);
        northMaxX = std::fmax(northMaxX, north[0]->vertices[i].x);
    }
    // The decal reaches 8 either way along the wall from z 252, giving 244..260, and the wall ends
    // at 256.
    EXPECT_NEAR(westMinZ, 244, 1e-3f) << "centred on the decal's position along the wall";
    EXPECT_NEAR(westMaxZ, 256, 1e-3f) << "cut at the corner";
    // Along the north wall it is centred on x 2, so its far edge is 2 + 8 = 10.
    EXPECT_NEAR(northMaxX, 10, 1e-3f);
}

TEST_F(DecalTest, OnlyFacesTurnedWithin80DegreesOfTheAimTakeADecal) {
    LoadScene(kHall);
    const struct {
        float degrees;
        size_t pieces;
    } cases[] = {{0, 1}, {60, 1}, {79, 1}, {81, 0}, {120, 0}, {180, 0}};
    for (const auto& c : cases) {
        // At 0 degrees the aim is (-1, 0, 0), straight into the wall; at 180 it points away from
        // it. The cases 79 and 81 sit just either side of the limit.
        const float a = c.degrees * kPi / 180;
        // Turned from straight into the west wall towards +z.
        GDecal decal(scene.Add(FakeTexture(0)), kWestMiddle, {-std::cos(a), 0, std::sin(a)}, kUp, 4, 4, 8, 0, 0);
        Apply(decal);
        auto& face = world->faces[FaceAt(*world, kWestMiddle, kWestNormal)];
        EXPECT_EQ(Fragments(face).size(), c.pieces) << c.degrees;
        // Each round needs an empty chain, or pieces from the round before would enter its count.
        FreeDecalFragments(face.decals);
        face.decals = nullptr;
    }
}

TEST_F(DecalTest, FaceFlagsChooseBetweenSpecialAndOrdinaryDecals) {
    LoadScene(kHall);
    // An ordinary decal is turned away by any of the three flags. A special one needs
    // kFaceSpecialDecals, ignores kFaceFlowing, and is still stopped by kFaceHidden.
    const struct {
        uint16_t flags;
        uint32_t special;
        size_t pieces;
    } cases[] = {
        {0, 0, 1},
        {kFaceSpecialDecals, 0, 0},
        {kFaceFlowing, 0, 0},
        {kFaceHidden, 0, 0},
        {0, 1, 0},
        {kFaceSpecialDecals, 1, 1},
        {kFaceSpecialDecals | kFaceFlowing, 1, 1},
        {kFaceSpecialDecals | kFaceHidden, 1, 0},
    };
    auto& face = world->faces[FaceAt(*world, kWestMiddle, kWestNormal)];
    for (const auto& c : cases) {
        face.flags = c.flags;
        GDecal decal = OnWestWall(scene.Add(FakeTexture(0)), 0, c.special);
        Apply(decal);
        EXPECT_EQ(Fragments(face).size(), c.pieces) << std::hex << c.flags << " special " << c.special;
        FreeDecalFragments(face.decals);
        face.decals = nullptr;
    }
}

TEST_F(DecalTest, ALaterDecalOfTheSameTextureReplacesTheOneItCovers) {
    LoadScene(kHall);
    // A shift of 6 leaves 26 of the 32 units covered and replaces the first decal; a shift of 16
    // leaves half and does not. The first also stays if the textures differ or its record has keep
    // set.
    const struct {
        const char* what;
        int secondTexture;
        int firstKeep;
        float shift; // across, of a 32-wide decal
        bool replaced;
    } cases[] = {
        {"same spot", 0, 0, 0, true},        {"a little aside", 0, 0, 6, true},
        {"half aside", 0, 0, 16, false},     {"a little aside the other way", 0, 0, -6, true},
        {"another texture", 1, 0, 0, false}, {"kept", 0, 1, 0, false},
    };
    auto& face = world->faces[FaceAt(*world, kWestMiddle, kWestNormal)];
    for (const auto& c : cases) {
        GDecal first = OnWestWall(scene.Add(FakeTexture(0), 2, c.firstKeep));
        GDecal second = OnWestWall(scene.Add(FakeTexture(c.secondTexture)), c.shift);
        Apply(first);
        Apply(second);
        const auto pieces = Fragments(face);
        ASSERT_EQ(pieces.size(), c.replaced ? 1u : 2u) << c.what;
        // A new piece goes to the end of the chain, so back() is the second decal whether or not
        // the first was dropped.
        EXPECT_EQ(pieces.back()->handle, second.handle) << c.what << ": the newest comes last";
        if (!c.replaced) {
            EXPECT_EQ(pieces.front()->handle, first.handle) << c.what;
        }
        FreeDecalFragments(face.decals);
        face.decals = nullptr;
    }
}

TEST_F(DecalTest, PiecesOfRemovedDecalsGoWhenTheFaceTakesAnother) {
    LoadScene(kHall);
    // The three decals span z 52..84, 112..144 and 172..204. None covers another, so a missing
    // piece can't be put down to replacement.
    GDecal gone = OnWestWall(scene.Add(FakeTexture(0)), -60);
    GDecal stays = OnWestWall(scene.Add(FakeTexture(0)), 0);
    GDecal later = OnWestWall(scene.Add(FakeTexture(1)), 60);
    Apply(gone);
    Apply(stays);
    // This only empties the record's slot and touches no face. The stale piece is dropped when the
    // next decal reaches the same face and its handle finds nothing.
    scene.Remove(gone.handle);
    Apply(later);
    const auto pieces = Fragments(Face(kWestMiddle, kWestNormal));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->handle, stays.handle);
    EXPECT_EQ(pieces[1]->handle, later.handle);
}

TEST_F(DecalTest, ADecalWithoutARecordLeavesNothing) {
    LoadScene(kHall);
    const uint32_t handle = scene.Add(FakeTexture(0));
    scene.Remove(handle);
    // Three ways to miss: a slot emptied by removal, an index past the end of the registry, and
    // the handle that means none.
    for (uint32_t h : {handle, MakeDecalHandle(1, 5), 0u}) {
        GDecal decal = OnWestWall(h);
        Apply(decal);
        EXPECT_EQ(Face(kWestMiddle, kWestNormal).decals, nullptr) << h;
    }
}

TEST_F(DecalTest, APieceRemembersTheFacesCoordinatesForTheSecondStage) {
    LoadScene(kHall);
    auto& face = world->faces[FaceAt(*world, kWestMiddle, kWestNormal)];
    GDecal decal = OnWestWall(scene.Add(FakeTexture(0)));
    Apply(decal);
    ASSERT_NE(face.decals, nullptr);
    // Its coordinates are read after the face's chain has been freed, so this piece has to hold
    // its own values and be made before the free.
    const GDecalFragment unlit(0, face.decals->vertices, face.decals->second, face.decals->count);
    FreeDecalFragments(face.decals);
    face.decals = nullptr;

    face.lightmapScaleU = 2;
    face.lightmapOffsetU = 0.25f;
    face.lightmapScaleV = 0.5f;
    face.lightmapOffsetV = 0.125f;
    // The scale and offset must be in place and the lightmaps marked as loaded before the second
    // Apply, because a piece takes these coordinates when it is made.
    world->lightmapsLoaded = 1;
    Apply(decal);
    ASSERT_NE(face.decals, nullptr);
    ASSERT_EQ(face.decals->count, unlit.count);
    for (uint32_t i = 0; i < unlit.count; ++i) {
        // Pairs are stored u then v for each corner. A raw pair (0.5, 0.5) becomes 0.5 * 2 + 0.25
        // = 1.25 and 0.5 * 0.5 + 0.125 = 0.375.
        EXPECT_NEAR(face.decals->second[2 * i], unlit.second[2 * i] * 2 + 0.25f, 1e-4f);
        EXPECT_NEAR(face.decals->second[2 * i + 1], unlit.second[2 * i + 1] * 0.5f + 0.125f, 1e-4f);
    }
    // If the raw coordinates were the same at every corner, the loop above would prove little, so
    // at least one must differ from the first.
    bool varies = false;
    for (uint32_t i = 1; i < unlit.count; ++i)
        varies |= unlit.second[2 * i] != unlit.second[0] || unlit.second[2 * i + 1] != unlit.second[1];
    EXPECT_TRUE(varies) << "the face's own coordinates run across it";
}

// Puts a slid door in place of the world's walls, so that world and local coordinates differ by 50
// in z and a mix-up of the two shows.
class MovableDecalTest : public DecalTest {
protected:
    void SetUp() override {
        DecalTest::SetUp();
        LoadScene(kTwoRooms);
        door = static_cast<GDSolid*>(scene.SolidAt(1));
        ASSERT_NE(door, nullptr);
        // Slid 50 along z: its east face (local x = 266, z 96..160) then spans z 146..210.
        GTransform slid = kIdentityTransform;
        slid.Translate(0, 0, 50);
        door->SetTransform(slid);
        // FaceAt compares with the solid's own planes and corners, so the point is given in local
        // coordinates although the door has already moved.
        eastFace = FaceAt(*door, {266, 48, 128}, {1, 0, 0});
    }
    // Takes the expected middle in the door's own z, and also requires that the face holds exactly
    // one piece.
    void ExpectOnTheEastFaceAt(float localZ) {
        const auto pieces = Fragments(door->faces[eastFace]);
        ASSERT_EQ(pieces.size(), 1u);
        float lo = 1e9f, hi = -1e9f;
        for (uint32_t i = 0; i < pieces[0]->count; ++i) {
            EXPECT_NEAR(pieces[0]->vertices[i].x, 266, 1e-3f);
            lo = std::fmin(lo, pieces[0]->vertices[i].z);
            hi = std::fmax(hi, pieces[0]->vertices[i].z);
        }
        EXPECT_NEAR((lo + hi) / 2, localZ, 1e-3f) << "kept in the solid's own frame";
    }

    GDSolid* door = nullptr;
    uint32_t eastFace = 0;
};

TEST_F(MovableDecalTest, ADecalOnAMovedSolidLiesWhereItWasAimed) {
    // Aimed at world z 178, which is 178 - 50 = 128 in the door's frame.
    GDecal decal(scene.Add(FakeTexture(0)), {266, 48, 178}, {-1, 0, 0}, kUp, 8, 8, 4, 0, 0);
    GDecal::ProjectOntoSolid(*door, decal);
    ExpectOnTheEastFaceAt(128);
}

TEST_F(MovableDecalTest, AWrapDecalOnAMovedSolidTakesTheFaceItIsNear) {
    // One unit off the east face and within the depth of 4, while the opposite face at x 262 is 5
    // away. World z 170 is local 120.
    GDecal decal(scene.Add(FakeTexture(0)), {267, 48, 170}, kNone, kUp, 8, 8, 4, 0, 0);
    GDecal::ProjectOntoSolid(*door, decal);
    ExpectOnTheEastFaceAt(120);
    int faces = 0;
    for (uint32_t f = 0; f < door->faceCount; ++f)
        faces += door->faces[f].decals != nullptr;
    EXPECT_EQ(faces, 1);
}

TEST_F(MovableDecalTest, ADecalAwayFromTheSolidLeavesNothing) {
    // This is where the door's face was before the slide. The decal spans z 124..132 and the door
    // now starts at 146.
    GDecal decal(scene.Add(FakeTexture(0)), {266, 48, 128}, {-1, 0, 0}, kUp, 8, 8, 4, 0, 0);
    GDecal::ProjectOntoSolid(*door, decal);
    for (uint32_t f = 0; f < door->faceCount; ++f)
        EXPECT_EQ(door->faces[f].decals, nullptr);
}

} // namespace
