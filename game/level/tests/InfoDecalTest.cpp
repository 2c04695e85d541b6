// Decals placed by the level: the keys, the cel commands and triggers, new
// sprites, and the nameless still decal that becomes a one-shot effect.
#include <memory>
#include <string>
#include <vector>

#include "CharacterTestSupport.h"
#include "MemoryFiles.h"
#include "game/characters/EffectsView.h"
#include "game/data/GameTables.h"
#include "game/entity/EntityRecord.h"
#include "game/level/InfoDecal.h"

namespace {

// Spawns decals on the test server from level keys and checks how their networked fields answer
// commands and triggers, and when a decal hands itself over to the effect system. The sprite and
// effect tables are read from small texts held in memory, so the expected indices follow from the
// order of their rows. This recorder stands in as the effects view and keeps just the effects
// started on the client, which is how the last test sees the handover. The tables and the view are
// global and are set and cleared around each test.
class RecordingEffects : public EffectsView {
public:
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                             const char* extra) override {
        // The extra text is copied, with null kept as an empty string, so it can be compared after
        // the call returns.
        started.push_back({index, position, direction, extra ? extra : ""});
    }
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
    struct Start {
        int32_t index;
        GVector position, direction;
        std::string extra;
    };
    std::vector<Start> started;
};

class InfoDecalTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        files = std::make_unique<InstalledFiles>();
        // Row order and the number after the resource name matter: poster is row 1 with no cels,
        // screen4 row 2 with four, screen3 row 3 with three. A decal stores the row plus one, so
        // poster is 2 and screen4 is 3.
        files->files->files["sprites.dat"] = "Sprites\n{\n none glow 0 facing 0 0 2 2 1 255 normal\n"
                                             " poster paper 0 facing 0 0 8 8 1 255 normal\n"
                                             " screen4 tv 4 facing 0.5 1 8 8 1 255 normal\n"
                                             " screen3 tv 3 facing 0.5 1 8 8 1 255 normal\n}\n";
        // "decal" is the second row, hence effect index 1 in the last test.
        files->files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n decal DecalEffect ()\n}\n";
        // The tables are made after the files they are read from and are freed before them in
        // TearDown.
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        SetEffectsView(&effects);
    }
    void TearDown() override {
        SetEffectsView(nullptr);
        // The global pointer is cleared first, so nothing can reach the tables once they are
        // freed.
        SetGameTables(nullptr);
        tables.reset();
        files.reset();
        CharacterTest::TearDown();
    }
    // Null if the spawn fails or gives another class.
    InfoDecal* Spawn(Keys keys) { return dynamic_cast<InfoDecal*>(server.Spawn("InfoDecal", std::move(keys))); }
    // A command counts as handled, with result 1, even when its number of words is wrong and it
    // changes nothing.
    void Run(GameEntity& e, const char* text) { EXPECT_EQ(e.RunCommandText(text, nullptr), 1) << text; }

    std::unique_ptr<InstalledFiles> files;
    std::unique_ptr<GameTables> tables;
    RecordingEffects effects;
};

TEST_F(InfoDecalTest, KeysGiveThePlaceSpriteAndFirstCel) {
    InfoDecal* d = Spawn({{"Origin", "1 2 3"}, {"Sprite", "screen4"}, {"Angle", "45"}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mPos.value.z, 3.0f);
    EXPECT_EQ(d->mSpriteIndex.value, 3) << "the third row, plus one";
    EXPECT_EQ(d->mTexIndex.value, 1) << "the first cel";
    // No Depth key was given, so this is the default; the last line of the test overrides it with
    // 4.
    EXPECT_EQ(d->mDepth.value, 16);
    EXPECT_EQ(d->mBank.value, 45);
    EXPECT_EQ(d->mVisible.value, 1);
    EXPECT_EQ(d->mAnimEnabled.value, 0);
    // The key is not a plain flag: the value 2 leaves the decal hidden.
    EXPECT_EQ(Spawn({{"Visible", "2"}})->mVisible.value, 0);
    EXPECT_EQ(Spawn({{"Depth", "4"}})->mDepth.value, 4);
}

TEST_F(InfoDecalTest, SetCelCountsFromZeroAndStopsAtTheLastCel) {
    InfoDecal* d = Spawn({{"TargetName", "tv"}, {"Sprite", "screen4"}});
    ASSERT_EQ(d->CelCount(), 4);
    struct Case {
        const char* text;
        // Counted from one, while the command counts from zero: "setcel 2" gives 3.
        uint16_t tex;
    } cases[] = {{"setcel 2", 3}, {"setcel 9", 4}, {"setcel -1", 4}, {"SETCEL 0", 1}};
    // The cases run on one decal in order. 9 stops at the last cel, 4, and -1 is expected there
    // too; the final 0 leaves cel 1 for the checks below.
    for (const Case& c : cases) {
        Run(*d, c.text);
        EXPECT_EQ(d->mTexIndex.value, c.tex) << c.text;
    }
    Run(*d, "setcel");
    Run(*d, "setcel 1 2");
    EXPECT_EQ(d->mTexIndex.value, 1) << "the wrong number of words changes nothing";
}

TEST_F(InfoDecalTest, TriggersCycleTheCelsAndSetTexStartsANewSpriteAtItsFirst) {
    InfoDecal* d = Spawn({{"TargetName", "tv"}, {"Sprite", "screen3"}});
    std::vector<uint16_t> cels;
    for (int i = 0; i < 4; ++i) {
        d->Triggered();
        cels.push_back(d->mTexIndex.value);
    }
    // From cel 1 the triggers go to 2 and 3, wrap to 1 and end on 2. Ending off the first cel lets
    // the settex below show that a new sprite starts over at 1.
    EXPECT_EQ(cels, (std::vector<uint16_t>{2, 3, 1, 2}));
    Run(*d, "settex poster");
    EXPECT_EQ(d->mSpriteIndex.value, 2);
    EXPECT_EQ(d->mTexIndex.value, 1);
    Run(*d, "settex screen4 now");
    EXPECT_EQ(d->mSpriteIndex.value, 2) << "two words change nothing";
    Run(*d, "start");
    EXPECT_EQ(d->mAnimEnabled.value, 1);
    Run(*d, "Stop");
    EXPECT_EQ(d->mAnimEnabled.value, 0);
    Run(*d, "hide");
    EXPECT_EQ(d->mVisible.value, 0);
    Run(*d, "show");
    EXPECT_EQ(d->mVisible.value, 1);
}

// The handover needs a decal with neither a target name nor animation: nothing can address it
// later, so an effect built from its sprite, depth and angle can take its place.
TEST_F(InfoDecalTest, ANamelessStillDecalBecomesTheDecalEffectAndGoes) {
    InfoDecal* d = Spawn({{"Origin", "5 6 7"}, {"Sprite", "poster"}, {"Depth", "8"}, {"Angle", "30"}});
    ASSERT_NE(d, nullptr);
    d->ClientStart();
    // The checks follow both client steps, start and one render update.
    d->UpdateRenderObject(0.04f);
    ASSERT_EQ(effects.started.size(), 1u);
    EXPECT_EQ(effects.started[0].index, 1) << "the effect table's \"decal\"";
    EXPECT_EQ(effects.started[0].extra, "sprite=poster,depth=8,bank=30,locked=1");
    EXPECT_EQ(effects.started[0].position.y, 6.0f);
    EXPECT_EQ(effects.started[0].direction.x, 0.0f);
    // Sprite index 0 means no sprite, since real rows are stored plus one.
    EXPECT_EQ(d->mSpriteIndex.value, 0);
    EXPECT_EQ(d->Record()->deleted, 1) << "the copy goes";

    // Named or animated ones stay.
    InfoDecal* named = Spawn({{"TargetName", "sign"}, {"Sprite", "poster"}});
    named->ClientStart();
    named->UpdateRenderObject(0.04f);
    InfoDecal* animated = Spawn({{"Sprite", "screen4"}, {"Enabled", "1"}});
    animated->ClientStart();
    animated->UpdateRenderObject(0.04f);
    // Still the one start from the first decal: neither the name nor the animation let another
    // through.
    EXPECT_EQ(effects.started.size(), 1u);
}

} // namespace
