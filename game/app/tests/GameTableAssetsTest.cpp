/*
 * Shows that the rows of the sprite, sound and animation tables hold handles which the engine's
 * own resource tables resolve back to the names in the text. A test first puts the table texts
 * into an in-memory file manager, then looks up an entry; the lookup reads the text through the
 * engine globals and gets its handles from the installed GameTableAssets. The fixture therefore
 * sets up globals, file manager, game, assets and tables in that order, and takes the tables and
 * assets down before the game they depend on. Two further tests ask GameTableAssets directly,
 * without a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/NullGame.h"
#include "game/app/GameTableAssets.h"
#include "game/data/AnimDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "platform/headless.h"

namespace {

// The table files, held in memory behind the engine's file manager.
class TextFiles : public FileManager {
public:
    void Put(const std::string& name, const std::string& text) { files_[name] = text; }
    GMemStream* Open(const char* name) override {
        auto it = files_.find(name ? name : "");
        // A name that was never put is a missing file, reported as a null stream; a null name is
        // looked up as the empty string.
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        // The block has room for the terminating null, but the length passed on leaves it out: a
        // text of 10 characters takes an 11-byte block and is opened with length 10.
        void* block = TrackedNew(it->second.size() + 1);
        std::memcpy(block, it->second.c_str(), it->second.size() + 1);
        stream->OpenOnBuffer(block, static_cast<uint32_t>(it->second.size()), true, GStream::kRead);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        // The buffer is emptied even when the name is found, so a caller learns from the result
        // alone whether the file exists and gets no path.
        if (buffer && size) buffer[0] = '\0';
        return files_.count(name ? name : "") != 0;
    }

private:
    std::map<std::string, std::string> files_;
};

class GameTableAssetsTest : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        auto* list = new FileManagerList;
        files = new TextFiles;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        game = new NullGame;
        gEngineGlobals->game = game;
        // The game has to exist by now, because the assets are built on a reference to it.
        assets = std::make_unique<GameTableAssets>(*game);
        SetTableAssets(assets.get());
        SetGameTables(&tables);
    }
    void TearDown() override {
        SetGameTables(nullptr);
        // The tables are a member and outlive this function, so their rows are dropped here by
        // hand, while the assets and the game are still there.
        tables.Registry().Clear();
        SetTableAssets(nullptr);
        assets.reset();
        delete gEngineGlobals->game;
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
    }
    // The name of the resource behind the handle in the engine's table, "" for none.
    static std::string NameIn(ResourceTable& table, ResourceHandle h) {
        GResource* r = gEngineGlobals->game->GetResource(table, h);
        return r ? r->name : "";
    }

    TextFiles* files = nullptr;
    NullGame* game = nullptr;
    std::unique_ptr<GameTableAssets> assets;
    GameTables tables;
};

} // namespace

// The rows a table reads hold the engine's handles of the resources they name.
TEST_F(GameTableAssetsTest, TableRowsHoldTheEnginesHandlesOfTheResourcesTheyName) {
    files->Put("sprites.dat", "Sprites\n{\n default spr_default 0 facing 0 0 8 8 1.0 255 add\n"
                              " muzzle spr_muzzle 3 facing 0.03 0 10 10 1.0 220 add\n}\n");
    files->Put("sounds.dat", "Sounds\n{\n silence silence.wav\n shot pistol_shot.wav 100 64 1800 0\n}\n");
    files->Put("anims.dat", "Animation\n{\n idle 0 upper aim 10 (0,0,0,0,0,0,0,0,0) 0 0 0 0 0\n}\n");

    SpriteData* muzzle = GetSpriteData("muzzle");
    ASSERT_NE(muzzle, nullptr);
    ASSERT_EQ(muzzle->frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(muzzle->frames[i], 0u);
        // The frame number is appended to the row's texture name: a count of 3 gives spr_muzzle0,
        // spr_muzzle1 and spr_muzzle2, so frames[1] is spr_muzzle1.
        EXPECT_EQ(NameIn(game->textures, muzzle->frames[i]), "spr_muzzle" + std::to_string(i));
    }
    EXPECT_STREQ(assets->TextureName(muzzle->frames[1]), "spr_muzzle1");

    SoundData* shot = GetSoundData("shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(NameIn(game->soundData, shot->handle), "pistol_shot.wav");
    // Asked again by name, the same engine resource.
    EXPECT_EQ(GetSoundResource("pistol_shot.wav"), shot->handle);

    AnimDataTable* anims = GetAnimDataTable("anims.dat");
    ASSERT_NE(anims, nullptr);
    AnimData* idle = anims->FindEntry("idle");
    ASSERT_NE(idle, nullptr);
    // An animation's resource bears the name of the row itself, unlike sprites and sounds, whose
    // resource name stands in the second column.
    EXPECT_EQ(NameIn(game->skelAnims, idle->handle), "idle");
}

TEST_F(GameTableAssetsTest, TheSoundTablesSoundsAreTheEnginesSoundDataResources) {
    const ResourceHandle sound = assets->FindSound("step.wav", false);
    EXPECT_NE(sound, 0u);
    // Both lookups have to end at the same handle; a second resource for the same file name would
    // fail here.
    EXPECT_EQ(assets->FindSoundRes("step.wav"), sound);
    EXPECT_EQ(NameIn(game->soundData, sound), "step.wav");
    EXPECT_FLOAT_EQ(assets->SoundResLength(0), 0.0f) << "no resource, no length";
}

TEST_F(GameTableAssetsTest, TheSpriteAlphaQuestionsFollowTheEngine) {
    game->alphaBlending = 0;
    game->rendererKind = 2;
    EXPECT_FALSE(assets->BlendSpritesNeedAlpha());
    EXPECT_FALSE(assets->AddSpritesNeedAlpha());
    game->alphaBlending = 1;
    game->rendererKind = 3;
    EXPECT_TRUE(assets->BlendSpritesNeedAlpha());
    EXPECT_TRUE(assets->AddSpritesNeedAlpha());
}
