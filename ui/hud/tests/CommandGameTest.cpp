// The application's side of the command menu on a real character: the order
// fields the queue writes, and the player's call to comply.
#include "CharTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "game/characters/Char.h"
#include "ui/hud/CommandGame.h"

namespace {

class AppCommandGameTest : public CharTest {};

TEST_F(AppCommandGameTest, AnOrderGoesIntoThePlayersOrderFields) {
    Char* player = SpawnChar("VSK");
    ASSERT_NE(player, nullptr);
    Char* other = SpawnChar("VSK");
    EntityHandle target, none;
    // The handle none is left as constructed, so the same order also shows what an absent door
    // looks like in the player's fields.
    target.SetFromEntity(other);
    TheCommandGame().SendOrder(*player, Cmd::Stack, target, none, {1, 2, 3}, 1, 0);
    EXPECT_EQ(player->mAICmd.value, Cmd::Stack);
    // Red 1 and blue 0 share one value: 1 * 16 + 0 = 16. The second order, blue alone, gives 0 *
    // 16 + 1 = 1.
    EXPECT_EQ(player->mAICmdTeam.value, 16) << "red in the high four bits";
    EXPECT_EQ(player->mAICmdEntity.GetServerEntity(), other);
    EXPECT_EQ(player->mAICmdDoor.magic, 0);
    EXPECT_EQ(player->mAICmdPoint.value.z, 3.0f);
    // The same player is ordered again, which shows that the red bits of the first order are
    // replaced and not added to.
    TheCommandGame().SendOrder(*player, Cmd::FallIn, none, none, {0, 0, 0}, 0, 1);
    EXPECT_EQ(player->mAICmdTeam.value, 1);
}

TEST_F(AppCommandGameTest, ComplyingRaisesTheLevelUpToThreeForFourSeconds) {
    Char* player = SpawnChar("VSK");
    ASSERT_NE(player, nullptr);
    app.gameTime = 20.0f;
    CommandGame& game = TheCommandGame();
    EXPECT_LT(game.ComplianceLevel(*player), 3);
    // Four raises are more than the level needs to reach three from zero, so the last one tests
    // the limit.
    for (int i = 0; i < 4; ++i)
        game.RaiseCompliance(*player);
    EXPECT_EQ(game.ComplianceLevel(*player), 3);
    // The stored time is an end time, not a duration: 20 on the clock plus 4 seconds is 24.
    EXPECT_FLOAT_EQ(player->mComplianceTime.value, 24.0f);
}

} // namespace
