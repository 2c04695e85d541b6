// Rooms, placed sprites and the level globals.
#include <cmath>

#include "CharacterTestSupport.h"
#include "game/characters/ActorMath.h"
#include "game/entity/EntityLookup.h"
#include "game/level/Cell.h"
#include "game/level/SpriteEnt.h"
#include "game/level/WorldSpawn.h"

namespace {

// Spawns entities straight from their keys, without a scene, and sends them text commands that
// must be answered as handled.
class LevelTest : public CharacterTest {
protected:
    cell* Room(Keys keys) { return dynamic_cast<cell*>(server.Spawn("cell", std::move(keys))); }
    spriteent* Sprite(Keys keys) { return dynamic_cast<spriteent*>(server.Spawn("spriteent", std::move(keys))); }
    // A handled command answers 1 even when it changes nothing, so this also serves for commands
    // without an argument.
    void Run(GameEntity& e, const char* text) { EXPECT_EQ(e.RunCommandText(text, nullptr), 1) << text; }
};

} // namespace

// The handle is the key's index plus one: "0" gives 1 and "9999" gives 10000. That leaves 0 free
// to mean that the room names no cell.
TEST_F(LevelTest, CellIndexNamesTheWorldCellFromOne) {
    cell* first = Room({{"cell_index", "0"}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mHandle.value, 1);
    EXPECT_EQ(first->GetCellNumber(), 1);
    cell* none = Room({});
    EXPECT_EQ(none->mHandle.value, 0);
    cell* beyond = Room({{"cell_index", "9999"}});
    EXPECT_EQ(beyond->mHandle.value, 10000);
    EXPECT_EQ(beyond->mBoundBox1.value.x, 0.0f) << "a cell the scene lacks has zero bounds";
    EXPECT_EQ(beyond->mBoundBox2.value.y, 0.0f);
    EXPECT_EQ(AsRoomView(first), static_cast<RoomView*>(first));
}

TEST_F(LevelTest, NoiseLevelKeepsAByteCappedAtOneHundred) {
    struct Case {
        const char* value;
        uint8_t expected;
    };
    // The key is first cut to a byte and only then capped: 300 - 256 = 44 stays 44, while -1
    // becomes 255 and is capped to 100. Capping before the cut would give 100 and 0 instead.
    for (const Case& c : {Case{"300", 44}, Case{"-1", 100}, Case{"50", 50}, Case{"", 0}}) {
        EXPECT_EQ(Room({{"noiselevel", c.value}})->mNoiseLevel.value, c.expected) << c.value;
    }
}

// The command, unlike the key, limits the whole number before storing it: -5 becomes 0 and 250
// becomes 100. Without an argument the last level stays.
TEST_F(LevelTest, SetNoiseLevelLimitsItsArgumentAndIgnoresNone) {
    cell* room = Room({{"noiselevel", "30"}});
    Run(*room, "setnoiselevel -5");
    EXPECT_EQ(room->mNoiseLevel.value, 0);
    Run(*room, "SetNoiseLevel 250");
    EXPECT_EQ(room->mNoiseLevel.value, 100);
    Run(*room, "setnoiselevel");
    EXPECT_EQ(room->mNoiseLevel.value, 100);
}

TEST_F(LevelTest, SoundCommandsWithoutArgumentChangeNothing) {
    cell* room = Room({});
    // Set by hand to a value other than 0, because without a sound table each name looks up as 0
    // and a change could not be told from no change.
    room->mAmbientIndex.value = 7;
    Run(*room, "setambient");
    EXPECT_EQ(room->mAmbientIndex.value, 7);
    Run(*room, "setambient none");
    EXPECT_EQ(room->mAmbientIndex.value, 0);
    room->mStealthMusicIndex.value = 3;
    Run(*room, "setmusic none");
    EXPECT_EQ(room->mStealthMusicIndex.value, 0);
    // An unknown word is answered with 0, so the caller can tell that the room did not handle it.
    EXPECT_EQ(room->RunCommandText("nosuchword", nullptr), 0);
}

TEST_F(LevelTest, ARoomTakesTheLevelMusicUnlessItNamesItsOwn) {
    // The level entity is spawned before the rooms, so its music is there when a room without its
    // own asks for it.
    server.Spawn("worldspawn", {{"music", "none"}, {"dynamicmusic", ""}});
    cell* silent = Room({{"music", "none"}});
    EXPECT_EQ(silent->mStealthMusicIndex.value, 0);
    // Without a sound table every name is index 0; the level's text is what reaches the lookup.
    cell* follows = Room({});
    EXPECT_EQ(follows->mStealthMusicIndex.value, 0);
    auto* level = dynamic_cast<worldspawn*>(FindEntity("", "worldspawn"));
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->mMusic.value.Text(), "none");
}

TEST_F(LevelTest, RoomKeysFillTheFlags) {
    cell* room = Room({{"TargetName", "lobby"},
                       {"skyboxname", "sky"},
                       {"Atmosphere", "1"},
                       {"lightlevel", "40"},
                       {"useflashlight", "1"},
                       {"mustcrouch", "1"},
                       {"associatedcell", "hall"},
                       {"Origin", "1 2 3"}});
    EXPECT_STREQ(room->mBaseName.value.Text(), "lobby");
    EXPECT_TRUE(room->IsOutside());
    EXPECT_EQ(room->GetAtmosphere(), 1);
    EXPECT_EQ(room->GetLightLevel(), 40);
    EXPECT_TRUE(room->UsesFlashlight());
    EXPECT_TRUE(room->MustCrouch());
    EXPECT_STREQ(room->GetAssociatedCell(), "hall");
    EXPECT_EQ(room->mPos.value.z, 3.0f);
    // No key sets this one: a room starts out not cleared.
    EXPECT_FALSE(room->IsGoodCleared());
}

TEST_F(LevelTest, TheSpriteAngleTurnsAboutYOrFacesUpOrDown) {
    struct Case {
        const char* angle;
        GVector forward; // where (0, 0, 1) goes
    };
    // 90 degrees about y turns +z into +x. The values -1 and -2 are not degrees but mean straight
    // up and straight down. Other negative values do not turn the sprite: a real turn of -3
    // degrees would move x by about 0.05, far outside the tolerance.
    const Case cases[] = {
        {"90", {1, 0, 0}}, {"-1", {0, 1, 0}}, {"-2", {0, -1, 0}}, {"-3", {0, 0, 1}}, {"0", {0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        spriteent* s = Sprite({{"angle", c.angle}, {"origin", "10 20 30"}});
        const GTransform t = s->OrientedPlacement();
        GVector p;
        // The transform also moves the point to the sprite's origin, so the origin is taken off
        // again below to leave the turned direction.
        t.TransformPoint(p, {0, 0, 1});
        EXPECT_NEAR(p.x - 10, c.forward.x, 1e-5f);
        EXPECT_NEAR(p.y - 20, c.forward.y, 1e-5f);
        EXPECT_NEAR(p.z - 30, c.forward.z, 1e-5f);
    }
}

TEST_F(LevelTest, ASpriteWithoutANameDrawsNothingAndTriggersToggleIt) {
    spriteent* s = Sprite({});
    EXPECT_EQ(s->mSpriteIndex.value, 0);
    s->UpdateRenderObject(0.04f);
    GRenderable* out[2] = {};
    // There is space for two objects, so the 0 comes from the missing sprite and not from a full
    // array.
    EXPECT_EQ(s->GetRenderObjects(out, 2), 0);
    Run(*s, "SetSprite");
    EXPECT_EQ(s->mSpriteIndex.value, 0);
    Run(*s, "SetSprite glow");
    EXPECT_EQ(s->mSpriteIndex.value, 1) << "the sprite table's first row without a table";
    s->Triggered();
    s->Triggered();
    // Two triggers cancel out, which also shows that the sprite was visible to begin with.
    EXPECT_EQ(s->mVisible.value, 1);
    Run(*s, "hide");
    EXPECT_EQ(s->mVisible.value, 0);
    // Only the first state of the key's value counts here: "2" is not taken as visible and gives
    // 0.
    EXPECT_EQ(Sprite({{"Visible", "2"}})->mVisible.value, 0);
}

TEST_F(LevelTest, TheLevelHandsItsFlowRateToTheApplication) {
    server.Spawn("worldspawn", {{"flowrate", "2.5"}});
    EXPECT_EQ(queries.GetTextureFlowRate(), 2.5f);
    // A level without the key sets the rate back to 1 and does not leave the 2.5 of the level
    // before it.
    server.Spawn("worldspawn", {});
    EXPECT_EQ(queries.GetTextureFlowRate(), 1.0f);
}
