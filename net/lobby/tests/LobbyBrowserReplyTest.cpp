// A game browser query's reply (message 39) reaches the lobby client, which
// hands its time stamp and connection to the browser's reply handler.
#include <gtest/gtest.h>

#include "LobbyListSupport.h"
#include "net/lobby/LobbyClient.h"

namespace {

using namespace lobby_test;

using BrowserReply = ListTest;

TEST_F(BrowserReply, TheStampAndTheConnectionReachTheBrowser) {
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "raid");
    ASSERT_NE(game, nullptr);
    game->ping = 0;
    lobby::LobbyClient client;
    client.LobbyModule::Start();
    const uint32_t stamp = plat::timeGetTime() - 85;
    uint8_t payload[4];
    std::memcpy(payload, &stamp, sizeof stamp);
    client.OnNetMessage(0, 0xFFFF, 0xFFFF, 39, payload, 3, Loopback(2), 0);
    EXPECT_EQ(game->ping, 0) << "a reply without its stamp is not read";
    client.OnNetMessage(0, 0xFFFF, 0xFFFF, 39, payload, sizeof payload, Loopback(3), 0);
    EXPECT_EQ(game->ping, 0) << "another host's reply";
    client.OnNetMessage(0, 0xFFFF, 0xFFFF, 39, payload, sizeof payload, Loopback(2), 0);
    EXPECT_EQ(game->ping, 85);
}

} // namespace
