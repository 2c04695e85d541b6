// The set-up screen's stand-in: readiness both ways and the start of the game.
#include "net/lobby/OpsPrompt.h"
#include "SessionTestSupport.h"
#include "game/app/GameApp.h"

namespace session_test {
namespace {

class OpsPromptTest : public SessionTest {};

TEST_F(OpsPromptTest, TheHostStartsOnceEveryHumanIsReady) {
    auto* ops = Start<OpsPrompt>(1);
    Join(11, "a");
    RecordingLink& link = *services.LinkTo(Loopback(11));
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ops->Update();
    EXPECT_EQ(link.Count(kSessionClientReady), 1u) << "the host's readiness goes to the clients";
    EXPECT_EQ(link.Count(kSessionStartGame), 0u);
    Receive(kSessionClientReady, Words({1, 1}), Loopback(11), 1);
    ops->Update();
    EXPECT_EQ(link.Count(kSessionStartGame), 1u);
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventHostStart}));
    const auto* record = dynamic_cast<GameStartRecord*>(services.records.back().get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lan, 1);
    EXPECT_EQ(record->transports[0].get(), firstLink);
    EXPECT_EQ(ops->FirstLink(), nullptr) << "the references went with the event";
}

TEST_F(OpsPromptTest, AJoinedMachineSendsItsReadinessAndStartsOnTheHostsWord) {
    services.setup.hostAddress = Loopback(20);
    auto* local = new PlayerInfo;
    local->Set("me", 2, 2, 0, 0, 0, 0, 0, 1);
    services.setup.AddPlayer(local);
    auto* ops = Start<OpsPrompt>(0);
    ops->OnKeyDown(plat::VK_RETURN, 0);
    const NetMessage* ready = hostLink->Last(kSessionClientReady);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->sender, 2);
    EXPECT_EQ(GetU32(ready->payload.Data()), 2u);
    EXPECT_EQ(GetU32(ready->payload.Data() + 4), 1u);
    Receive(kSessionStartGame, {}, Loopback(20), kSessionHostId, 2);
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventJoin}));
    EXPECT_EQ(local->transports[2].get(), firstLink);
    EXPECT_EQ(local->transports[0].get(), hostLink);
}

TEST_F(OpsPromptTest, EscapeLeavesTheSession) {
    auto* ops = Start<OpsPrompt>(1);
    Join(11, "a");
    ops->OnKeyDown(plat::VK_ESCAPE, 0);
    EXPECT_EQ(services.LinkTo(Loopback(11))->Count(kSessionHostCancelled), 1u);
    EXPECT_EQ(services.events, std::vector<uint32_t>{kEventPopPrompt});
}

} // namespace
} // namespace session_test
