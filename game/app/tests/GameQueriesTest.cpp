// The game-state queries over an installed source, and their answers without one.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using namespace apptest;

namespace {

// Each test writes fields of the shared state and then calls the free query functions, which read
// that state afresh on every call. Because setup is a reference into state and not a copy, a write
// through it shows in the next query without installing the source again.
class GameQueriesTest : public AppTest {
protected:
    GameSetup& setup = state.setup;
};

} // namespace

// A plain TEST without the fixture, so no state is built for it. Clearing the source first keeps
// the answers independent of whatever ran earlier in the same process.
TEST(GameQueriesDefaults, WithoutASourceTheAnswersAreThoseOfAFreshGame) {
    SetGameStateSource(nullptr);
    EXPECT_FALSE(IsMultiplayer());
    EXPECT_FALSE(IsHost());
    EXPECT_TRUE(IsCoopGameType());
    EXPECT_STREQ(GetMapName(), "");
    EXPECT_EQ(GetGameSeed(), -1);
    EXPECT_EQ(GetDetailLevel(), 2);
    EXPECT_EQ(GetDifficulty(), 1);
    EXPECT_TRUE(IsHardwareRendering());
    EXPECT_TRUE(IsChangeTrackingOn());
    EXPECT_FALSE(IsCustomCareer());
    // Even a mask with every bit set finds no cheat when there are no flags to test it against.
    EXPECT_FALSE(IsCheatOn(0xFFFFFFFF));
    EXPECT_TRUE(TutorialAllowsAI());
}

TEST_F(GameQueriesTest, GameTypes) {
    struct Case {
        int32_t type;
        bool deathmatch, coop, team, teamDeathmatch, lastMan;
    };
    // The groups overlap. Team deathmatch answers to deathmatch, team and its own query, while
    // co-op is a team game but no deathmatch. The unknown type 7 belongs to no group, so co-op is
    // not a fallback for types the queries do not know.
    const Case cases[] = {
        {kGameCoop, false, true, true, false, false},
        {kGameFreeForAll, true, false, false, false, false},
        {kGameTeamDeathmatch, true, false, true, true, false},
        {kGameLastManStanding, true, false, false, false, true},
        {7, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        setup.gameType = c.type;
        EXPECT_EQ(IsDeathmatchGame(), c.deathmatch) << c.type;
        EXPECT_EQ(IsCoopGameType(), c.coop) << c.type;
        EXPECT_EQ(IsTeamGameType(), c.team) << c.type;
        EXPECT_EQ(IsTeamDeathmatchGame(), c.teamDeathmatch) << c.type;
        EXPECT_EQ(IsLastManStandingGame(), c.lastMan) << c.type;
    }
}

TEST_F(GameQueriesTest, CheatsAnswerForAnyBitOfTheMask) {
    struct Case {
        uint32_t flags, mask;
        bool on;
    };
    // One shared bit is enough: flags 2 and mask 6 share bit 2, so the answer is true, while flags
    // 1 and mask 6 share none. An empty mask is false even with every flag set.
    const Case cases[] = {
        {0xFFFFFFFF, 0, false}, {2, 6, true}, {4, 6, true}, {1, 6, false}, {8192, 8192, true}, {0, 6, false},
    };
    for (const Case& c : cases) {
        state.prefs.CheatFlags = c.flags;
        EXPECT_EQ(IsCheatOn(c.mask), c.on) << c.flags << " & " << c.mask;
    }
}

TEST_F(GameQueriesTest, TutorialBits) {
    struct Case {
        uint32_t flags;
        bool tutorial, messages, zappers, ai, blood;
    };
    // The other bits count only together with kTutorialOn: the zapper bit alone leaves everything
    // as in a normal game. Once the tutorial is on, messages, zappers and the AI each wait for
    // their own bit, and blood stays off even with all of them set.
    const Case cases[] = {
        {0, false, false, false, true, true},
        {kTutorialZappers, false, false, false, true, true},
        {kTutorialOn, true, false, false, false, false},
        {kTutorialOn | kTutorialZappers | kTutorialOfficerAI | kTutorialMessages, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        setup.tutorialFlags = c.flags;
        EXPECT_EQ(IsTutorial(), c.tutorial) << c.flags;
        EXPECT_EQ(IsTutorialMsgsOn(), c.messages) << c.flags;
        EXPECT_EQ(IsTutorialZappersOn(), c.zappers) << c.flags;
        EXPECT_EQ(TutorialAllowsAI(), c.ai) << c.flags;
        EXPECT_EQ(ShowBloodEffects(), c.blood) << c.flags;
    }
}

TEST_F(GameQueriesTest, SetupAndPreferenceValuesPassThrough) {
    setup.multiplayer = setup.lan = setup.host = setup.singlePlayerMode = 1;
    // 3 still reads as a paintball game, whereas the life support value 2 below does not read as
    // on. The two settings are therefore not tested in the same way.
    setup.paintball = 3;
    setup.lifeSupport = 2;
    setup.seed = 12;
    setup.mapName.Assign("lobby");
    state.prefs.detail = 1;
    state.prefs.blood = 0;
    state.prefs.shootGoodGuys = 0;
    state.prefs.displayDialog = 1;
    // Set to a device that does not count as hardware, and away from the answer given without a
    // source, so that a query ignoring the state would fail. The tracking and campaign values are
    // turned round for the same reason.
    state.device = 3;
    state.tracking = false;
    state.customCampaign = true;
    EXPECT_TRUE(IsMultiplayer() && IsLanGame() && IsHost() && IsSinglePlayerMode() && IsPaintballGame());
    EXPECT_FALSE(IsLifeSupportOn()) << "only exactly 1";
    setup.lifeSupport = 1;
    EXPECT_TRUE(IsLifeSupportOn());
    EXPECT_EQ(GetGameSeed(), 12);
    EXPECT_STREQ(GetMapName(), "lobby");
    EXPECT_EQ(GetDetailLevel(), 1);
    EXPECT_FALSE(IsHighDetail());
    EXPECT_EQ(GetBloodSetting(), 0);
    // The preference alone can hide blood; no tutorial flag is set in this test.
    EXPECT_FALSE(ShowBloodEffects());
    EXPECT_EQ(GetShootGoodGuysSetting(), 0);
    EXPECT_EQ(GetDisplayDialogSetting(), 1);
    EXPECT_FALSE(IsHardwareRendering());
    EXPECT_FALSE(IsChangeTrackingOn());
    EXPECT_TRUE(IsCustomCareer());
}

TEST_F(GameQueriesTest, SurfaceNames) {
    EXPECT_STREQ(GetSurfaceName(0), "Default");
    EXPECT_STREQ(GetSurfaceName(8), "CreakyWood");
    EXPECT_STREQ(GetSurfaceName(11), "Steel");
    // 11 still has a name of its own. The next index and a negative one fall back to the name of
    // surface 0, so callers may pass an unchecked number.
    EXPECT_STREQ(GetSurfaceName(12), "Default");
    EXPECT_STREQ(GetSurfaceName(-1), "Default");
}

TEST_F(GameQueriesTest, TextureFilesAreFoundWithEitherEndingOrAsNamed) {
    files->Put("wall.tga", "x");
    files->Put("door.bmp", "x");
    // Would be found if an ending were also added to names that already have one: "sign.tga" plus
    // ".bmp" is exactly this file.
    files->Put("sign.tga.bmp", "x");
    EXPECT_TRUE(TextureFileExists("wall")) << ".tga when the .bmp is missing";
    EXPECT_TRUE(TextureFileExists("door"));
    EXPECT_TRUE(TextureFileExists("wall.tga"));
    EXPECT_FALSE(TextureFileExists("sign.tga")) << "a name with a point is tried only as it is";
    EXPECT_FALSE(TextureFileExists("floor"));
    // Starts as true so that the check below proves the call wrote false into it.
    bool exists = true;
    GetTextureFileExists("floor", &exists);
    EXPECT_FALSE(exists);
}

TEST_F(GameQueriesTest, WithoutASceneTheWorldTestsFindNothing) {
    float distance = -1.0f;
    // The bounds start with values no cell lookup produced, so any write by GetCellBounds would
    // show.
    GVector point{1, 2, 3}, lower{7, 7, 7}, upper{8, 8, 8};
    EXPECT_EQ(WorldSphereTest(GVector{0, 0, 0}, 1.0f, distance, point), 0);
    EXPECT_EQ(WorldBoxTest(GVector{0, 0, 0}, 1.0f, 1.0f, 1.0f, distance, point), 0);
    GetCellBounds(1, lower, upper);
    EXPECT_EQ(lower.x, 7.0f) << "left untouched";
}
