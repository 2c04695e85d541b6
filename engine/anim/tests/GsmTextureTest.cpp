// A mesh's textures come from the engine's texture table: found by name, or made there when the
// table lacks them, so that a model loaded before anything else still draws with its texture.
#include "AnimTestSupport.h"
#include "engine/anim/GSkinRes.h"
#include "engine/render/GTexture.h"

namespace {

class GsmTextureTest : public AnimTest {
protected:
    GSkinRes* Load(const char* name, const char* textureFile) {
        figgen::MeshDesc desc = TriangleMesh();
        desc.textures = {textureFile};
        desc.materials[0].textures = {figgen::TextureRef{1, 0}};
        files->Put(std::string(name) + ".gsm", figgen::WriteGsm(desc));
        return game->GetSkinRes(game->FindOrCreateSkinRes(name, true));
    }
};

TEST_F(GsmTextureTest, TextureMissingFromTheTableIsMadeThereUnderItsFileName) {
    GSkinRes* mesh = Load("first", "maps\\skin.bmp");
    ASSERT_EQ(mesh->materials.size(), 1u);
    auto* texture = dynamic_cast<GTexture*>(mesh->materials[0]->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->name, "skin.bmp");
    EXPECT_EQ(game->textures.FindByName("skin.bmp"), texture);
}

TEST_F(GsmTextureTest, MeshesNamingOneTextureShareIt) {
    GResource* made = Load("first", "maps\\skin.bmp")->materials[0]->texture;
    GResource* found = Load("second", "SKIN.BMP")->materials[0]->texture;
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(found, made);
}

} // namespace
