// A mesh's textures come from the engine's texture table: found by name, or made there when the
// table lacks them, and loaded with the mesh, so that a missing file is reported while the mesh
// loads instead of at its first draw.
#include "AnimTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/anim/GSkinRes.h"
#include "engine/display/PixelMasks.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/render/GTexture.h"

namespace {

// Textures need the display's formats, so the mesh loads in a game with its display object.
class GsmTextureTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        auto* list = new FileManagerList;
        files = new MemoryFiles;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        game = Start(false, 0, 0);
        SetTextureMasks(Format4444());
    }
    void TearDown() override {
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
        DisplayTest::TearDown();
    }
    GSkinRes* Load(const char* name, const char* textureFile) {
        figgen::MeshDesc desc = TriangleMesh();
        desc.textures = {textureFile};
        desc.materials[0].textures = {figgen::TextureRef{1, 0}};
        files->Put(std::string(name) + ".gsm", figgen::WriteGsm(desc));
        return game->GetSkinRes(game->FindOrCreateSkinRes(name, true));
    }
    void PutTexture(const char* file) {
        const std::string bmp = bmptest::Make({.width = 8, .height = 8}, [](int, int) { return 0x0000F8u; });
        files->Put(file, std::vector<uint8_t>(bmp.begin(), bmp.end()));
    }
    // The text of the fatal error the call raises; "(none)" when it raises none.
    template <typename Call> std::string FatalText(Call call) {
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            game = nullptr;
            const auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        return "(none)";
    }

    MemoryFiles* files = nullptr;
    RecordingGame* game = nullptr;
};

TEST_F(GsmTextureTest, TextureMissingFromTheTableIsMadeThereUnderItsFileNameAndLoaded) {
    PutTexture("skin.bmp");
    GSkinRes* mesh = Load("first", "maps\\skin");
    ASSERT_EQ(mesh->materials.size(), 1u);
    auto* texture = dynamic_cast<GTexture*>(mesh->materials[0]->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, "skin");
    EXPECT_EQ(game->textures.FindByName("skin"), texture);
    EXPECT_TRUE(texture->IsLoaded());
}

TEST_F(GsmTextureTest, MeshesNamingOneTextureShareIt) {
    PutTexture("skin.bmp");
    GResource* made = Load("first", "maps\\skin")->materials[0]->texture;
    GResource* found = Load("second", "SKIN")->materials[0]->texture;
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(found, made);
}

TEST_F(GsmTextureTest, AMissingTextureFileIsFatalWhileTheMeshLoadsNamingTheFile) {
    game->textureOptionFlags = 0;
    EXPECT_EQ(FatalText([&] { Load("first", "maps\\skin"); }), "Error opening skin.tga");
}

TEST_F(GsmTextureTest, WithTheFallbackAMissingTextureIsNotedAtLoadAndTakesTheDefault) {
    game->textureOptionFlags = GEngine::kDefaultFileFallback;
    PutTexture("default.bmp");
    GSkinRes* mesh = Load("first", "maps\\skin");
    EXPECT_EQ(game->resourceMissing, 1) << "noted before any draw";
    EXPECT_TRUE(mesh->materials[0]->texture->IsLoaded());
    EXPECT_STREQ(mesh->materials[0]->texture->name, "skin");
}

} // namespace
