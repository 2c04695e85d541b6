/*
 * Checks how .gsm skin meshes are read, using a small triangle mesh whose description each test
 * alters before it is written out as bytes. Load and LoadFails go through the game's resource
 * table, the latter expecting a fatal error and returning its text. Reads parses a byte range into
 * a mesh of its own, so many bad or shortened files can be tried in one game. A stub replaces the
 * texture lookup for the whole fixture, so no texture files are needed.
 */
#include "AnimTestSupport.h"
#include "engine/anim/GSkinRes.h"

namespace {

class GsmTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        SetSkinTextureLookup(StubTextureLookup);
    }
    void TearDown() override {
        // The lookup is set outside the fixture and would outlast it, so it is cleared here for
        // the tests that follow.
        SetSkinTextureLookup(nullptr);
        AnimTest::TearDown();
    }
    GSkinRes* Load(const figgen::MeshDesc& desc, const char* name = "mesh") {
        files->Put(std::string(name) + ".gsm", figgen::WriteGsm(desc));
        return game->GetSkinRes(game->FindOrCreateSkinRes(name, true));
    }
    std::string LoadFails(const figgen::MeshDesc& desc) {
        files->Put("bad.gsm", figgen::WriteGsm(desc));
        return FatalText([&] { game->FindOrCreateSkinRes("bad", true); });
    }
    // Offers the reader only the first n bytes. A refusal comes back as false instead of ending
    // the game.
    static bool Reads(const std::vector<uint8_t>& bytes, size_t n) {
        GSkinRes mesh("r");
        GMemStream stream;
        stream.OpenOnBuffer(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(n), false, GStream::kRead);
        return mesh.ReadGsm(stream);
    }
};

TEST_F(GsmTest, ReadsEverySection) {
    GSkinRes* mesh = Load(TriangleMesh());
    ASSERT_TRUE(mesh->IsLoaded());
    EXPECT_EQ(mesh->RigidCount(), 3u);
    // Three rigid positions and one blended position; the total covers both kinds.
    EXPECT_EQ(mesh->PositionCount(), 4u);
    EXPECT_EQ(mesh->faces.size(), 1u);
    EXPECT_EQ(mesh->faces[0].visibility, 0);
    EXPECT_EQ(mesh->NormalCount(), 1u);
    EXPECT_EQ(mesh->skeleton->GetBoneCount(), 2);
    // The mesh itself holds the one lock on its skeleton.
    EXPECT_EQ(mesh->skeleton->lockCount, 1);
    EXPECT_STREQ(mesh->skeleton->name, "default");
    EXPECT_EQ(mesh->FindGrip("hand"), mesh->grips[0].get());
    // Grip names are matched without regard to case.
    EXPECT_EQ(mesh->FindGripIndex("HAND"), 0);
    // Grips and grippers are looked up separately, so a grip's name finds no gripper.
    EXPECT_EQ(mesh->FindGripper("hand"), nullptr);
    EXPECT_FLOAT_EQ(mesh->grips[0]->placement.m[1][1], 1.0f);
}

TEST_F(GsmTest, VersionsOutsideTheReadableRange) {
    figgen::MeshDesc desc = TriangleMesh();
    // The old signature is reported as an old version, not as a read error like an unknown
    // signature.
    desc.oldSignature = true;
    EXPECT_EQ(LoadFails(desc), "Error during load of GSM file bad.  Version is older than required version.");
    // The fatal error ended the previous game, so another load needs a fresh one.
    NewGame();
    desc = TriangleMesh();
    desc.version = 0x402;
    EXPECT_EQ(LoadFails(desc), "Error during load of GSM file bad.  Version is older than required version.");
    NewGame();
    desc.version = 0x406;
    EXPECT_EQ(LoadFails(desc), "Error reading mem/bad.gsm");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"GSM file bad is more recent than the executable.",
                                                    "Error reading mem/bad.gsm"}));
    // These versions go through Reads, which does not use the game that the last failure ended.
    for (uint16_t version : {0x403, 0x404, 0x405}) {
        desc.version = version;
        EXPECT_TRUE(Reads(figgen::WriteGsm(desc), figgen::WriteGsm(desc).size())) << version;
    }
}

TEST_F(GsmTest, BadSignatureIsAReadError) {
    std::vector<uint8_t> bytes = figgen::WriteGsm(TriangleMesh());
    bytes[0] = 0;
    files->Put("bad.gsm", bytes);
    EXPECT_EQ(FatalText([&] { game->FindOrCreateSkinRes("bad", true); }), "Error reading mem/bad.gsm");
}

TEST_F(GsmTest, GroupNamingAMissingMaterialIsFatal) {
    figgen::MeshDesc desc = TriangleMesh();
    // The first number of a group is its material index. A bad one has its own fatal message that
    // names the skin and the index, not the general read error.
    desc.groups[0][0] = 2;
    EXPECT_EQ(LoadFails(desc), "Skin bad: Material index 2 is out of range");
}

TEST_F(GsmTest, MaterialRecords) {
    figgen::MeshDesc desc = TriangleMesh();
    desc.textures = {"art\\skins\\face.bmp", "cloth.bmp"};
    desc.materials = {
        {"plain", {}, 3, {1.0f, 0.25f, 0.0f}, 0.25f},
        {"two", {{9, 1}, {1, 0}}, 1, {0, 0, 0}, 0.0f},
        {"clear", {{1, 0}}, 1, {0, 0, 0}, 1.5f},
    };
    GSkinRes* mesh = Load(desc);
    const GSkinMaterial& plain = *mesh->materials[0];
    // Red sits in the low byte: 1.0 gives FF, 0.25 gives 40 in the middle and blue 0 gives 00.
    EXPECT_EQ(plain.colour, 0x0040FFu);
    // A transparency of 0.25 leaves 0.75 of 255, which is 191.25 and is kept as 191.
    EXPECT_EQ(plain.opacity, 191u);
    EXPECT_EQ(plain.style, 3u);
    // A material without any texture reference still gets mapping 1.
    EXPECT_EQ(plain.mapping, 1u);
    EXPECT_EQ(plain.texture, nullptr);
    EXPECT_EQ(plain.flags, 1u);
    // Only the first reference counts; folders before the last backslash are dropped.
    EXPECT_EQ(mesh->materials[1]->mapping, 9u);
    EXPECT_STREQ(mesh->materials[1]->texture->name, "cloth.bmp");
    EXPECT_STREQ(mesh->materials[2]->texture->name, "face.bmp");
    // A transparency past 1 leaves the opacity at 0 instead of wrapping.
    EXPECT_EQ(mesh->materials[2]->opacity, 0u);
}

TEST_F(GsmTest, GroupsSortUntexturedFirstThenByTextureName) {
    figgen::MeshDesc desc = TriangleMesh();
    desc.faces = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
    desc.normalLists = {{0, 1, 2, 3}};
    desc.textures = {"Zinc.bmp", "apple.bmp"};
    desc.materials = {
        {"zinc", {{1, 0}}, 1, {}, 0}, {"apple", {{1, 1}}, 1, {}, 0}, {"bare", {}, 1, {}, 0}, {"bare2", {}, 1, {}, 0}};
    // Each group gives its material, first face and face count, so group n covers just face n.
    desc.groups = {{0, 0, 1, 0}, {1, 1, 1, 0}, {2, 2, 1, 0}, {3, 3, 1, 0}};
    GSkinRes* mesh = Load(desc);
    std::vector<int> order;
    for (const GSkinGroup& g : mesh->groups)
        order.push_back(g.material);
    // Materials 2 and 3 have no texture and keep their order. Then apple comes before Zinc, which
    // needs a comparison that ignores case, since a capital Z sorts before a small a by character
    // code.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 0}));
    // The result is the first face of the group using that material, or -1 when no material has
    // the name.
    EXPECT_EQ(mesh->FindFaceByMaterial("APPLE"), 1);
    EXPECT_EQ(mesh->FindFaceByMaterial("none"), -1);
}

TEST_F(GsmTest, RefusesBadIndicesAndOversizedModels) {
    struct Case {
        const char* what;
        // Each case spoils one thing in a fresh copy of the mesh, mostly with the first value past
        // the end: position 4 of four, or bone 2 of two.
        void (*breakIt)(figgen::MeshDesc&);
    };
    const Case cases[] = {
        {"corner position past the positions", [](figgen::MeshDesc& m) { m.corners[1][1] = 4; }},
        {"corner normal past the normals", [](figgen::MeshDesc& m) { m.corners[1][2] = 1; }},
        {"corner texture coordinate past the list", [](figgen::MeshDesc& m) { m.corners[1][0] = 3; }},
        {"face corner past the corners", [](figgen::MeshDesc& m) { m.faces[0][2] = 3; }},
        {"bone range past the rigid positions", [](figgen::MeshDesc& m) { m.boneRanges[0][2] = 4; }},
        {"bone range bone past the bones", [](figgen::MeshDesc& m) { m.boneRanges[0][0] = 2; }},
        {"influence past the positions", [](figgen::MeshDesc& m) { m.blends[0][1].position = 4; }},
        {"normal list face past the faces", [](figgen::MeshDesc& m) { m.normalLists[0][0] = 1; }},
        {"group faces past the faces", [](figgen::MeshDesc& m) { m.groups[0][2] = 2; }},
        {"grip bone past the bones", [](figgen::MeshDesc& m) { m.grips[0].bone = 2; }},
        {"texture index past the textures",
         [](figgen::MeshDesc& m) {
             // The mesh has no textures of its own, so even index 0 is out of range.
             m.materials[0].textures = {{1, 0}};
         }},
        {"material name of 300", [](figgen::MeshDesc& m) { m.materials[0].name = std::string(300, 'm'); }},
        {"more than 2500 positions", [](figgen::MeshDesc& m) { m.positions.resize(2500); }},
        {"more than 2500 faces",
         [](figgen::MeshDesc& m) {
             // One face over the limit, each using valid corners, so only the count can be the
             // reason for the refusal.
             m.faces.resize(2501, {0, 1, 2});
         }},
    };
    for (const Case& c : cases) {
        figgen::MeshDesc desc = TriangleMesh();
        c.breakIt(desc);
        const std::vector<uint8_t> bytes = figgen::WriteGsm(desc);
        EXPECT_FALSE(Reads(bytes, bytes.size())) << c.what;
    }
    // 2500 positions in all still load.
    figgen::MeshDesc largest = TriangleMesh();
    // The one blended position counts too: 2499 + 1 makes exactly 2500, while 2500 here would be
    // one too many.
    largest.positions.resize(2499);
    const std::vector<uint8_t> bytes = figgen::WriteGsm(largest);
    EXPECT_TRUE(Reads(bytes, bytes.size()));
}

TEST_F(GsmTest, EveryShortReadFails) {
    const std::vector<uint8_t> bytes = figgen::WriteGsm(TriangleMesh());
    // Unlike a .gsa file, which may stop before its keys, a mesh file has no point where it may
    // end early.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(Reads(bytes, n)) << n;
    EXPECT_TRUE(Reads(bytes, bytes.size()));
}

TEST_F(GsmTest, UnloadFreesAndMemoryUsageCounts) {
    GSkinRes* mesh = Load(TriangleMesh());
    // The terms of the sum are 152 for the object, 64, 36, 14, 720 for the skeleton, 88, 8, 60 and
    // 6, which is 1148 bytes in all.
    uint32_t extra = 0;
    // 1 group, 1 face, 3 coordinates, 3 corners; 3 positions; 10 blend bytes; the skeleton
    // (2 bones, 2 tracks); 1 grip; 1 bone range; 1 material; 3 normal words.
    EXPECT_EQ(mesh->MemoryUsage(extra), 152u + 8 * 8 + 12 * 3 + 14 + (160 + 148 * 2 + 132 * 2) + 88 + 8 + 60 + 2 * 3);
    game->UnloadAllSkinRes();
    EXPECT_FALSE(mesh->IsLoaded());
    // Unloading gives up the skeleton too, and the count falls back to the 152 bytes of the
    // object, which itself remains.
    EXPECT_EQ(mesh->skeleton, nullptr);
    EXPECT_EQ(mesh->MemoryUsage(extra), 152u);
}

} // namespace
