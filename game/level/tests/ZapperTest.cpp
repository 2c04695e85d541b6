// The training zapper: its strength by difficulty, what a zap does to the
// player, the cone and its count, its commands, and where it stays at all.
#include <algorithm>

#include "DeviceTestSupport.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"
#include "game/level/Zapper.h"

using namespace devicetest;

namespace {

class ZapperTest : public DeviceWorld {
protected:
    // The flag is turned on only after the base has set up, so zappers spawned during that set-up
    // saw it off. The last test relies on this.
    void SetUp() override {
        DeviceWorld::SetUp();
        device.tutorialZappers = true;
    }
    // The player in the middle of the hall, its eye in the cone of a zapper in the south-west corner.
    Char* Player() { return Person("VSK", 1, {128, 0, 128}, 0); }
    // The zapper sits in the corner at height 60 and aims level along the diagonal to the middle
    // of the hall. The caller's keys come after these defaults.
    Zapper* Emitter(Keys keys = {}) {
        keys.insert(keys.begin(), {"Origin2", "128 60 128"});
        keys.insert(keys.begin(), {"fov", "20"});
        return Make<Zapper>("Zapper", {16, 60, 16}, std::move(keys));
    }
    int Count(const char* effect) const {
        return static_cast<int>(std::count(effects.serverEffects.begin(), effects.serverEffects.end(), effect));
    }
};

TEST_F(ZapperTest, DifficultyWeakensAndSlowsTheZap) {
    // A loss of 10 becomes 2, 5 and 10 as difficulty rises, and the delay halves at each step from
    // 6 to 1.5 seconds. The last two rows are the edges: a loss of 3 is still at least 1 on the
    // lowest difficulty, but 0 stays 0.
    const struct {
        int32_t difficulty;
        const char* loss;
        int32_t wantLoss;
        float wantDelay;
    } cases[] = {{0, "10", 2, 6.0f}, {1, "10", 5, 3.0f}, {2, "10", 10, 1.5f}, {0, "3", 1, 6.0f}, {0, "0", 0, 6.0f}};
    for (const auto& c : cases) {
        // Set before the spawn, because the loss and delay are read from the zapper right after it
        // is made.
        device.difficulty = c.difficulty;
        Zapper* z = Emitter({{"healthloss", c.loss}});
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->mHealthLoss.value, c.wantLoss) << c.difficulty << " " << c.loss;
        EXPECT_FLOAT_EQ(z->mFireDelay.value, c.wantDelay) << c.difficulty << " " << c.loss;
    }
    device.difficulty = 2;
    // The field holds a cosine, not an angle: 0.9999582 belongs to about 0.52 degrees, half of the
    // cone's width.
    EXPECT_NEAR(Make<Zapper>("Zapper", {16, 60, 16}, {{"Origin2", "128 60 128"}})->mFov.value, 0.9999582f, 1e-6f)
        << "an absent cone is about one degree wide";
}

TEST_F(ZapperTest, AZapNeverTakesThePlayerBelowFifteen) {
    device.difficulty = 2;
    Char* p = Player();
    // The player must exist before the zapper is made, since mPlayer is checked straight after the
    // spawn. Without a player the handle stays empty, as the last test shows.
    Zapper* z = Emitter();
    ASSERT_EQ(z->mPlayer.GetServerEntity(), p);
    // The loss here is 10. From 20 the result would be 10, so the floor of 15 applies; 12 is even
    // lifted to 15. Both raise event 4 and down the player. From 40 the zap leaves 30 and raises
    // event 2.
    const struct {
        int health;
        int want;
        int event;
    } cases[] = {{20, 15, 4}, {12, 15, 4}, {40, 30, 2}};
    for (const auto& c : cases) {
        p->SetHealth(static_cast<int16_t>(c.health));
        effects.events.clear();
        // An even draw of the generator hurts.
        for (uint32_t seed = 1;; ++seed) {
            // Seeds are tried until the first draw is even, and then the same seed is set again,
            // because looking at the draw has used it up.
            GameSrand(seed);
            if ((GameRand() & 1) == 0) {
                GameSrand(seed);
                break;
            }
        }
        z->Zap();
        EXPECT_EQ(p->GetHealth(), c.want) << c.health;
        ASSERT_EQ(effects.events.size(), 1u);
        EXPECT_EQ(effects.events[0].code, c.event) << c.health;
        if (c.event == 4) {
            EXPECT_EQ(p->GetViewState(), kCharDowned);
        }
    }
}

TEST_F(ZapperTest, ZapsHurtByTheGeneratorsParityAndNeverUnderTheTwoCheats) {
    device.difficulty = 2;
    Char* p = Player();
    Zapper* z = Emitter();
    int hurt = 0;
    // Each seed's first draw is peeked at and the seed set again, so Zap sees the same number.
    // Health is refilled every time so that a drop can only come from this zap.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        p->SetHealth(100);
        GameSrand(seed);
        const bool even = (GameRand() & 1) == 0;
        GameSrand(seed);
        z->Zap();
        EXPECT_EQ(p->GetHealth() < 100, even) << seed;
        hurt += even;
    }
    // Guards the loop itself: if nearly all 40 seeds gave the same parity, the comparison above
    // would prove little.
    EXPECT_GT(hurt, 5);
    EXPECT_LT(hurt, 35);
    // Each of the two flags is tried alone, and ten zaps must leave the health at 100. The seed is
    // not reset here, so the draws simply run on.
    for (uint32_t cheat : {1u, 2048u}) {
        device.cheats = cheat;
        const int flashes = Count("zapper");
        for (int i = 0; i < 10; ++i) {
            p->SetHealth(100);
            z->Zap();
            EXPECT_EQ(p->GetHealth(), 100) << cheat;
        }
        EXPECT_EQ(Count("zapper"), flashes + 10) << "it still flashes";
    }
}

// In all, the player spends 0.7 + 0.8 seconds in the cone before the first count is checked,
// longer than the delay of 1. A zapper that kept the earlier time would have fired by then.
TEST_F(ZapperTest, LeavingTheConeRestartsTheCount) {
    device.difficulty = 2;
    Char* p = Player();
    Zapper* z = Emitter({{"firedelay", "1"}});
    // Starts the clock at the zapper's own last time, so the count begins at zero.
    app.gameTime = z->mLastTime.value;
    Run(0.7f);
    ASSERT_EQ(z->mState.value, kZapperCharging);
    const GVector inside = p->mPos.value;
    p->SetPos({230, 36, 40}); // out of the cone
    Run(0.3f);
    EXPECT_EQ(z->mState.value, kZapperWatching);
    p->SetPos(inside);
    Run(0.8f);
    EXPECT_EQ(Count("zapper"), 0) << "the time in the cone before does not count";
    // 0.8 + 0.5 = 1.3 seconds without a break now exceeds the delay, so exactly one zap follows.
    Run(0.5f);
    EXPECT_EQ(Count("zapper"), 1);
    EXPECT_EQ(z->mState.value, kZapperRecovering);
}

TEST_F(ZapperTest, CommandsAndTriggersFollowTheTable) {
    Zapper* z = Emitter();
    // The rows are run in order on one zapper, so each depends on the state the row before left.
    // Commands do not move a dead zapper, though they still return 1; a trigger takes it to off.
    // After that, triggers switch between off and watching. "on" and "On" are treated alike.
    const struct {
        const char* command; // null: a trigger
        uint8_t want;
    } steps[] = {{"Open", kZapperOff},    {"Close", kZapperWatching}, {"Off", kZapperOff},
                 {"Off", kZapperOff},     {"on", kZapperWatching},    {"Die", kZapperDead},
                 {"On", kZapperDead},     {"Open", kZapperDead},      {nullptr, kZapperOff},
                 {"On", kZapperWatching}, {nullptr, kZapperOff},      {nullptr, kZapperWatching}};
    for (const auto& s : steps) {
        if (s.command)
            EXPECT_EQ(z->RunCommandText(s.command, nullptr), 1);
        else
            z->Triggered();
        EXPECT_EQ(z->mState.value, s.want) << (s.command ? s.command : "trigger");
    }
    EXPECT_EQ(Emitter({{"spawnflags", "1"}})->mState.value, kZapperOff);
}

TEST_F(ZapperTest, NoneRemainsOutsideTheTutorialAndEachNeedsBothOrigins) {
    // Either outcome will do: the building's zapper may be missing from the list or still be there
    // but marked as gone.
    GameEntity* own = FindServer("Zapper", "tw_zapper");
    EXPECT_TRUE(!own || IsGone(own)) << "the building's own, spawned without the tutorial";
    device.tutorialZappers = false;
    EXPECT_TRUE(IsGone(Emitter()));
    device.tutorialZappers = true;
    // No player has been made in this test, so the zapper finds none, and its sight check must
    // cope with the empty handle.
    Zapper* harmless = Emitter();
    EXPECT_EQ(harmless->mPlayer.GetServerEntity(), nullptr) << "no player's character";
    EXPECT_FALSE(harmless->CanSeePlayer());

    // Spawns directly instead of through Emitter, which would supply both origins and so hide the
    // missing one. Only part of the message is compared.
    const std::string noOrigin = FatalTextOf([&] {
        server.Spawn("Zapper", {{"TargetName", "z1"}, {"Origin2", "0 0 0"}});
    });
    EXPECT_NE(noOrigin.find("Zapper z1 does not have an origin brush"), std::string::npos) << noOrigin;
    const std::string noAim = FatalTextOf([&] { server.Spawn("Zapper", {{"TargetName", "z2"}, {"Origin", "0 0 0"}}); });
    EXPECT_NE(noAim.find("Zapper z2 does not have an origin2 brush"), std::string::npos) << noAim;
}

} // namespace
