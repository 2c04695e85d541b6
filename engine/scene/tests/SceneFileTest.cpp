// Reading scene files: the header checks, the entity records and when the lightmap section counts.
#include "engine/world/tests/SceneFileFixture.h"

namespace {

// Loads compiled buildings whose header, length or lightmap section has been altered and compares
// the fatal message or the loaded contents. Header fields are patched at fixed byte offsets after
// compiling. The lightmap tests load the plain file first, because the empty section is made from
// the loaded scene, and then append that section and load again.
class SceneFileTest : public WorldTest {
protected:
    std::string LoadFatal(const std::vector<uint8_t>& bytes) {
        return FatalText([&] {
            SceneFileContents scene;
            Load(bytes, scene);
        });
    }
};

TEST_F(SceneFileTest, ShortOrForeignHeaderIsAReadingError) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    // One byte short of 152, where the world's data begins. The copy is taken before the first
    // byte is spoiled, so its length is its one defect.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 151);
    EXPECT_EQ(LoadFatal(cut), "Error reading test.scn");
    EXPECT_EQ(LoadFatal({}), "Error reading test.scn");
    bytes[0] = 'X';
    EXPECT_EQ(LoadFatal(bytes), "Error reading test.scn");
}

TEST_F(SceneFileTest, OtherVersionIsNamedWithTheExpectedOne) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    // The major number is in the high byte and the minor in the low one: 0x10C is 1 and 12, so the
    // expected 1.13 is 0x10D.
    PutU32(bytes, 4, 0x10C);
    EXPECT_EQ(LoadFatal(bytes), "Scene test uses an unrecognized file version 1.12.  Expected: 1.13");
}

TEST_F(SceneFileTest, NoSolidsOrNoEntitiesIsNoGeometry) {
    // Each count is zeroed in a copy of its own, so either one alone must be enough for the
    // message.
    for (uint32_t field : {12u, 16u}) {
        std::vector<uint8_t> bytes = Compile(kTwoRooms);
        PutU32(bytes, field, 0);
        EXPECT_EQ(LoadFatal(bytes), "test does not contain any geometry") << field;
    }
}

TEST_F(SceneFileTest, WithoutAGameTheLoadFailsQuietlyAndKeepsNothing) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    // Without a lightmap section the file ends with its entities, so the cut falls in the last
    // pair. Even damage this late must leave no solids or entities behind.
    bytes.resize(bytes.size() - 3);
    SceneFileContents scene;
    EXPECT_FALSE(Load(bytes, scene));
    EXPECT_EQ(scene.SolidCount(), 0);
    EXPECT_TRUE(scene.entities.empty());
    EXPECT_EQ(scene.Problem(), "a pair of an entity is cut short");
}

TEST_F(SceneFileTest, EntitiesCarryTheirPairsAndTags) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(
        Compile(std::string(kTwoRooms) + "entity\n key classname Light_spot\n key origin \"1 2 3\"\nend\n"), scene));
    // The light comes second, before the door, although its text was added at the end of the
    // source.
    ASSERT_EQ(scene.entities.size(), 3u);
    // Keys are found whatever their case.
    EXPECT_EQ(*scene.entities[0].Find("CLASSNAME"), "worldspawn");
    EXPECT_EQ(scene.entities[0].tag, 0xFFFFFFFFu) << "no movable solid";
    EXPECT_EQ(scene.entities[0].light, -1);
    EXPECT_EQ(scene.entities[1].light, 0) << "a classname beginning with light, in any case";
    // Stops the test here if the light is missing, before LightAt(0) is used.
    ASSERT_EQ(scene.LightCount(), 1);
    EXPECT_FLOAT_EQ(scene.LightAt(0)->origin.z, 3.0f);
    EXPECT_EQ(*scene.entities[2].Find("classname"), "door");
    EXPECT_EQ(scene.entities[2].tag, 1u) << "the door's solid record";
}

TEST_F(SceneFileTest, FileEndingAfterItsEntitiesHasNoLightmaps) {
    SceneFileContents scene;
    ASSERT_TRUE(Load(Compile(kTwoRooms), scene));
    EXPECT_FALSE(scene.HasLightmaps());
    EXPECT_EQ(scene.World()->lightmapsLoaded, 0u);
    EXPECT_EQ(scene.LightmapStream(), nullptr);
}

TEST_F(SceneFileTest, SectionAtTheEndOfTheEntitiesIsRead) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    SceneFileContents probe;
    ASSERT_TRUE(Load(bytes, probe));
    EmptySection(probe).AppendTo(bytes);
    SceneFileContents scene;
    ASSERT_TRUE(Load(bytes, scene));
    EXPECT_TRUE(scene.HasLightmaps());
    EXPECT_EQ(scene.World()->lightmapsLoaded, 1u);
}

// A wrong offset is no error: the building still loads, just without lightmaps.
TEST_F(SceneFileTest, SectionOffsetThatMissesTheEntitiesIsIgnored) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    SceneFileContents probe;
    ASSERT_TRUE(Load(bytes, probe));
    LightmapSection section = EmptySection(probe);
    section.links.push_back({5, 5, 5, 1, 1, 0}); // would be refused if it were read
    section.AppendTo(bytes);
    // Shifted after the section is appended, so the section's bytes are in place but the header
    // points 4 bytes past the end of the entities.
    PutU32(bytes, 64, GetU32(bytes, 64) + 4);
    SceneFileContents scene;
    ASSERT_TRUE(Load(bytes, scene));
    EXPECT_FALSE(scene.HasLightmaps());
    EXPECT_EQ(scene.World()->lightmapsLoaded, 0u);
}

} // namespace
