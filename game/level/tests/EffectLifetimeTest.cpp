// Five minutes of fire on a client with the shipped effects: the effect list
// stays bounded while the shots go on and falls back once they stop, and the
// scene's decals stay within their registry.
#include <gtest/gtest.h>

#include <memory>

#include "EffectTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/scene/GScene.h"
#include "game/app/GameClient.h"

namespace {

class EffectLifetimeTest : public fxtest::EffectWorld {
protected:
    void SetUp() override {
        EffectWorld::SetUp();
        SetWorldCollision(nullptr);
        ASSERT_TRUE(LoadScene());
        game = std::make_unique<GameClient>();
    }
    void TearDown() override {
        game.reset();
        SetEntityClientGame(&client);
        EffectWorld::TearDown();
    }
    std::unique_ptr<GameClient> game;
};

TEST_F(EffectLifetimeTest, TenShotsASecondForFiveMinutesStayBoundedAndFallBack) {
    const float frame = 0.05f;
    int32_t most = 0;
    for (int shot = 0; shot < 10 * 300; ++shot) {
        // Each shot: a casing, the muzzle smoke and flash, and a hole in the hall's floor.
        const GVector muzzle{128.0f + static_cast<float>(shot % 50), 40.0f, 128.0f};
        game->StartNamedEffect("shell_para9", muzzle, {50, 20, 0}, nullptr);
        game->StartNamedEffect("gunsmoke_mp5", muzzle, {1, 0, 0}, nullptr);
        game->StartNamedEffect("hit_flash", muzzle, {1, 0, 0}, nullptr);
        game->StartNamedEffect("decal", {muzzle.x, 1.0f, 100.0f + static_cast<float>(shot % 40)}, {0, -1, 0},
                               "sprite=hole_concrete,bank=30,depth=8");
        for (int f = 0; f < 2; ++f) {
            app.gameTime += frame;
            game->UpdateEffects(frame);
        }
        most = std::max(most, game->EffectCount());
    }
    // Casings live 6 s: 60 of them, the rest end within a fraction of a second.
    EXPECT_GE(most, 60);
    EXPECT_LT(most, 3 * Effect::kMaxLasting);
    for (int f = 0; f < 200; ++f) {
        app.gameTime += frame;
        game->UpdateEffects(frame);
    }
    EXPECT_EQ(game->EffectCount(), 0) << "the shipped effects all end by themselves";
    const GScene* world = gEngineGlobals->game->GetScene(scene);
    ASSERT_NE(world, nullptr);
    EXPECT_LE(world->DecalSlotCount(), 1200);
}

} // namespace
