// What loading asks of the scene: face textures (locked while the solid
// lives), skies for cells, and the engine's mirror switch.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SceneFileFixture.h"
#include "engine/GResource.h"

namespace {

class TestTexture : public GResource {
public:
    // The default name lets a vector build a whole pool of textures at once.
    explicit TestTexture(const char* name = "texture") : GResource(name) {}
    const char* TypeName() const override { return "texture"; }
};

class TestSky : public GRenderable {
public:
    TestSky() : GRenderable("sky") {}
    const char* TypeName() const override { return "skybox"; }
};

class TexturedScene : public SceneFileContents {
public:
    explicit TexturedScene(std::map<std::string, std::unique_ptr<TestTexture>>& textures) : textures_(textures) {}
    // Clearing here unloads the scene while sky, which its cells may point at, still exists. By
    // the time the base destructor runs, this class's members are gone.
    ~TexturedScene() override { Clear(); }
    GResource* FindOrCreateTexture(const char* name) override {
        // One name gives one texture, however many faces ask for it, so its lock count adds up
        // over all of them. The unique_ptr keeps its address fixed as the map grows.
        auto& slot = textures_[name];
        if (!slot) slot = std::make_unique<TestTexture>(name);
        return slot.get();
    }
    bool TextureHasAlpha(GResource* texture) override { return std::string(texture->name) == "glass"; }
    GRenderable* FindOrCreateSkyBox(const char* name) override {
        // Every request is recorded, even a repeated one, so the list shows exactly which names
        // loading asked for.
        skies.push_back(name);
        return &sky;
    }

    std::vector<std::string> skies;
    TestSky sky;

private:
    std::map<std::string, std::unique_ptr<TestTexture>>& textures_;
};

// Textures handed out from one array, from its far end when reversed, so that their
// addresses run with or against the order in which the faces ask for them.
class PooledTextureScene : public SceneFileContents {
public:
    PooledTextureScene(std::vector<TestTexture>& pool, bool reversed) : pool_(pool), reversed_(reversed) {}
    GResource* FindOrCreateTexture(const char* name) override {
        auto [slot, added] = given_.emplace(name, nullptr);
        // The new name is already in given_, so its size is 1 for the first texture. In a pool of
        // eight that gives slot 0 forwards and slot 7 reversed, then 1 and 6. Running out of slots
        // throws.
        if (added) slot->second = &pool_.at(reversed_ ? pool_.size() - given_.size() : given_.size() - 1);
        return slot->second;
    }

private:
    std::vector<TestTexture>& pool_;
    bool reversed_;
    std::map<std::string, TestTexture*> given_;
};

// Hall mixes several textures and names a sky, while den has one texture and no sky, so a single
// building serves the grouping, alpha and sky tests.
const char* const kTextured = R"(
room hall
    box 0 0 0  256 128 256
    texture walls plaster
    texture floor tiles
    texture north glass
    sky dusk
end
room den
    box 272 0 0  528 128 256
    texture all panel
end
doorway gap hall den
    box 256 0 96  272 96 160
    texture all frame
end
entity
    key classname worldspawn
end
)";

class SceneHooksTest : public WorldTest {
protected:
    std::map<std::string, std::unique_ptr<TestTexture>> textures; // outlive the scenes
};

TEST_F(SceneHooksTest, EveryFaceLocksItsTextureWhileTheSolidLives) {
    {
        // The scene lives only in this inner block, so its destruction can be observed through the
        // textures, which the fixture owns.
        TexturedScene scene(textures);
        ASSERT_TRUE(Load(Compile(kTextured), scene)) << scene.Problem();
        const GWSolid* world = scene.World();
        // Locks are counted per face, not per texture: a texture used by three faces must be
        // locked three times.
        std::map<const GResource*, int> uses;
        for (uint32_t f = 0; f < world->faceCount; ++f) {
            ASSERT_NE(world->faces[f].texture, nullptr);
            ++uses[world->faces[f].texture];
        }
        for (const auto& [texture, count] : uses)
            EXPECT_EQ(texture->lockCount, count) << texture->name;
        EXPECT_TRUE(textures.count("glass"));
    }
    for (const auto& [name, texture] : textures)
        EXPECT_EQ(texture->lockCount, 0) << name;
}

TEST_F(SceneHooksTest, CellFacesAreGroupedByTextureInTheSameOrderOnEveryLoad) {
    std::vector<TestTexture> pool(8); // outlives the scenes
    PooledTextureScene forward(pool, false), backward(pool, true);
    const std::vector<uint8_t> file = Compile(kTextured);
    ASSERT_TRUE(Load(file, forward));
    ASSERT_TRUE(Load(file, backward));
    const GWSolid& a = *forward.World();
    const GWSolid& b = *backward.World();
    ASSERT_EQ(a.CellCount(), b.CellCount());
    for (uint32_t c = 0; c < a.CellCount(); ++c) {
        const GCell& cell = *a.Cell(c);
        const GCell& again = *b.Cell(c);
        // The two loads give the textures opposite address orders, so a grouping that depended on
        // pointer values would differ here.
        EXPECT_EQ(std::vector<uint16_t>(cell.faces, cell.faces + cell.faceCount),
                  std::vector<uint16_t>(again.faces, again.faces + again.faceCount))
            << cell.name;
        // One run per texture, in face order: as many changes along the list as textures after the first.
        std::set<const GResource*> seen;
        // Textures A A B B C make two changes for three textures. A split run such as A B A also
        // makes two changes but has only two textures, and fails the check.
        uint32_t changes = 0;
        for (uint32_t k = 0; k < cell.faceCount; ++k) {
            const GResource* texture = a.faces[cell.faces[k]].texture;
            seen.insert(texture);
            if (k == 0) continue;
            if (texture == a.faces[cell.faces[k - 1]].texture)
                EXPECT_LT(cell.faces[k - 1], cell.faces[k]) << cell.name;
            else
                ++changes;
        }
        // An empty cell has no first run, so the plus one would not hold for it.
        if (cell.faceCount) {
            EXPECT_EQ(changes + 1, seen.size()) << cell.name;
        }
    }
}

TEST_F(SceneHooksTest, TexturesWithAlphaMakeTranslucentFaces) {
    TexturedScene scene(textures);
    ASSERT_TRUE(Load(Compile(kTextured), scene));
    const GWSolid* world = scene.World();
    int glass = 0;
    for (uint32_t f = 0; f < world->faceCount; ++f) {
        const bool isGlass = std::string(world->faces[f].texture->name) == "glass";
        glass += isGlass;
        EXPECT_EQ((world->faces[f].flags & kFaceTranslucent) != 0, isGlass) << f;
        EXPECT_TRUE(world->faces[f].flags & kFaceLightmapDirty) << "every face starts dirty";
    }
    // Without any glass face the loop above would hold without having tested alpha at all.
    EXPECT_GT(glass, 0);
}

TEST_F(SceneHooksTest, OnlyCellsWithASkyNameGetASky) {
    TexturedScene scene(textures);
    ASSERT_TRUE(Load(Compile(kTextured), scene));
    // Den names no sky, so loading must not ask for one on its behalf, not even with an empty
    // name.
    EXPECT_EQ(scene.skies, std::vector<std::string>{"dusk"});
    EXPECT_EQ(scene.World()->Cell(0)->sky, &scene.sky);
    EXPECT_EQ(scene.World()->Cell(1)->sky, nullptr);
}

TEST_F(SceneHooksTest, MirrorsOffMakeMirrorFacesOpaque) {
    std::vector<uint8_t> bytes = Compile(kTwoRooms);
    const WorldLayout layout(bytes);
    for (uint32_t f = 0; f < 2; ++f) {
        // The compiled file is edited in place: in each 88-byte face record the flags start at
        // byte 40 and the alpha is byte 42.
        bytes[layout.Face(f) + 40] |= kFaceMirror;
        bytes[layout.Face(f) + 42] = 100; // alpha
    }
    {
        SceneFileContents scene;
        ASSERT_TRUE(Load(bytes, scene));
        EXPECT_EQ(scene.World()->faces[0].alpha, 100);
        EXPECT_TRUE(scene.World()->faces[0].flags & kFaceTranslucent);
    }
    // The switch takes effect while a scene loads, so it is set before the same bytes are loaded
    // again. The stored alpha of 100 then gives way to 255.
    MakeGame()->mirrorsOn = 0;
    SceneFileContents scene;
    ASSERT_TRUE(Load(bytes, scene));
    EXPECT_EQ(scene.World()->faces[1].alpha, 255);
    EXPECT_FALSE(scene.World()->faces[1].flags & kFaceTranslucent);
}

} // namespace
