// The program's HUD game answers for a real gun: the local player's shot and dry click
// reach the gun's own presentation, and the empty flag and shot interval are the gun's.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/CharInventory.h"
#include "game/characters/GunItem.h"
#include "ui/hud/HudGame.h"

using namespace testworld;

namespace {

class AppHudGameTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        SetHudGame(nullptr);
        shooter = AsChar(SpawnServer("BG1", {{"TargetName", "shooter"}, {"Origin", "128 40 128"}, {"Skin", "figure"}}));
        ASSERT_NE(shooter, nullptr);
        shooter->mCharID.value = 12;
        shooter->mCharRole.value = 12;
        for (int32_t i = 0; !gun && i < shooter->Inventory().Count(); ++i)
            gun = AsGunItem(shooter->Inventory().GetItem(i));
    }
    Char* shooter = nullptr;
    GunItem* gun = nullptr;
};

} // namespace

TEST_F(AppHudGameTest, TheLocalPlayersShotAndDryClickReachTheGun) {
    ASSERT_NE(gun, nullptr) << "the shooter carries a gun";
    HudGame& game = TheHudGame();
    EXPECT_FLOAT_EQ(game.GunShotInterval(*gun), gun->GetFireDelay());

    app.gameTime = 7.5f;
    const uint8_t seen = gun->lastSeenShot;
    game.GunPlayGunshot(*gun, 0);
    EXPECT_FLOAT_EQ(game.GunLastShotTime(*gun), 7.5f) << "the shot was played";
    EXPECT_NE(gun->lastSeenShot, seen);

    EXPECT_FALSE(game.GunEmptyFlag(*gun));
    game.GunSetEmptyFlag(*gun, true);
    EXPECT_TRUE(game.GunEmptyFlag(*gun)) << "an empty gun clicks once until it fires again";
    game.GunSetEmptyFlag(*gun, false);
    EXPECT_FALSE(game.GunEmptyFlag(*gun));
}
