// The officer pictures: a network player's model picture with its fallback,
// the player's face cut from the strip in a career, and the officer table's
// portrait elsewhere.
#include <gtest/gtest.h>

#include "CareerTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/OfficerDataTable.h"

namespace {

class CareerPortraitTest : public careertest::CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        gEngineGlobals->game = game = new tabletest::QuietGame;
        files->Put("Officers.dat", "Officers\n{\n"
                                   "0 S 1 VX-0 WB face0 ()\n"
                                   "7 S 1 VX-7 WB face7 ()\n"
                                   "12 S 1 VX-12 B face12 ()\n"
                                   "19 S 1 VX-19 A face19 ()\n"
                                   "20 S 1 VX-20 H face20 ()\n"
                                   "}\nStrings\n{\nplaceholder x\n}\n");
    }
    ResourceHandle Portrait(int32_t officer) {
        const OfficerData* entry = GetOfficerTable()->FindByNumber(officer);
        return entry ? entry->portrait : 0;
    }

    GEngine* game = nullptr;
};

TEST_F(CareerPortraitTest, NetworkPlayersShowTheirModelsPicture) {
    state.setup.multiplayer = 1;
    AddPlayer("host", 0, 0)->loadout[kModel] = 2;  // "navyman"
    AddPlayer("guest", 5, 1)->loadout[kModel] = 9; // no such model
    const ResourceHandle navy = game->FindOrCreateSprite("navyman_DEBRIEF_UI", false);
    ASSERT_NE(navy, 0u);
    EXPECT_EQ(career.GetOfficerPortrait(68), navy);
    // A model the table does not have shows the common picture.
    EXPECT_EQ(career.GetOfficerPortrait(69), game->FindOrCreateSprite("VSK_VSK3_DEBRIEF_UI", false));

    // An empty slot falls back to the officer table, unless told not to.
    EXPECT_EQ(career.GetOfficerPortrait(70, true), 0u);
    EXPECT_EQ(career.GetOfficerPortrait(70), Portrait(20)); // Red2
    EXPECT_NE(Portrait(20), 0u);
    EXPECT_EQ(career.GetOfficerPortrait(7), Portrait(7));
}

TEST_F(CareerPortraitTest, ASingleMissionShowsTheModelOutsideACareer) {
    state.setup.singlePlayerMode = 1;
    AddPlayer("me", 0, 0)->loadout[kModel] = 0;
    EXPECT_EQ(career.GetOfficerPortrait(68), game->FindOrCreateSprite("red_DEBRIEF_UI", false));
    EXPECT_EQ(career.GetOfficerPortrait(69, true), 0u);
    EXPECT_EQ(career.GetOfficerPortrait(69), Portrait(19));
}

// The faces need a display-initialised engine, which the table tests have not.
class PlayerFaceTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame();
        // Six faces of width 3, face i in grey level 40 * (i + 1).
        files["PIS_miniface_strip.bmp"] = bmptest::Make({.width = 18, .height = 2}, [](int x, int) {
            const uint32_t level = 40u * static_cast<uint32_t>(x / 3 + 1);
            return level | level << 8 | level << 16;
        });
        career.SetGameSetup(&setup);
    }
    void TearDown() override {
        setup.Reset();
        SpriteTest::TearDown();
    }
    void AddPlayer(const char* name, int32_t clientId, int32_t slot) {
        auto* player = new PlayerInfo();
        player->setup = &setup;
        player->Set(name, clientId, slot, 0, 100 + slot, 0, 0, 0, 0);
        setup.AddPlayer(player);
    }

    GameSetup setup;
    Career career;
};

TEST_F(PlayerFaceTest, ThePlayersFaceInACareerIsTheRacesSixthOfTheStrip) {
    AddPlayer("me", 0, 0);
    AddPlayer("friend", 3, 1);
    career.SetInCareer(true);
    career.Officer(12)->race = 4;
    const ResourceHandle face = career.GetOfficerPortrait(68);
    ASSERT_NE(face, 0u);
    char name[40] = {};
    game->GetSpriteName(face, name, sizeof name);
    EXPECT_STREQ(name, "__playerface4__");
    GameSize size;
    game->GetSpriteSize(face, &size);
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    const uint32_t level = game->GetSpritePixel(face, 1, 1) & 0xFF;
    EXPECT_NEAR(static_cast<int>(level), 200, 8); // face 4's grey, not face 0's
    EXPECT_EQ(game->GetSpritePixel(face, 0, 0), game->GetSpritePixel(face, 2, 1));

    // The faces are cut once; the race picks among them.
    career.Officer(12)->race = 0;
    const ResourceHandle first = career.GetOfficerPortrait(68);
    game->GetSpriteName(first, name, sizeof name);
    EXPECT_STREQ(name, "__playerface0__");
    EXPECT_NEAR(static_cast<int>(game->GetSpritePixel(first, 0, 0) & 0xFF), 40, 8);
    EXPECT_EQ(game->FindOrCreateSprite("__playerface4__", false), face);

    // Another client's slot has no face; without an officer table, no portrait.
    EXPECT_EQ(career.GetOfficerPortrait(69), 0u);
}

} // namespace
