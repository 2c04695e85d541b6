// The game browser: its cells, order, scrolling, input and definition, and
// how adverts and answers add, refresh, ping and drop its games.
#include "LobbyListSupport.h"

#include "game/entity/NetMessageTypes.h"
#include "platform/constants.h"

namespace {

using namespace lobby_test;

class GameList : public ListTest {};

// The cell shows three quarters of the ping, rounded down: 800 gives 600, and 9999 gives 7499 from
// 7499.25. From 10000 on it reads "n/a", and 0, a game without a ping, leaves it empty.
TEST_F(GameList, PingCellsShowThreeQuartersBelowTenThousandAndNothingForNone) {
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "a");
    ASSERT_NE(game, nullptr);
    const struct {
        int32_t ping;
        std::string shown;
    } cases[] = {{800, "600"}, {9999, "7499"}, {10000, "n/a"}, {0, ""}};
    for (const auto& c : cases) {
        game->ping = c.ping;
        EXPECT_EQ(list.CellText(list.ColumnAt(1), *game), c.shown) << c.ping;
    }
}

// Runs one list through its sort keys in turn. Each sort starts from the order the last one left,
// which is what makes ties predictable.
TEST_F(GameList, SortingIsStableAndFollowsEachColumnsOrder) {
    GameListScreen list(Definition().c_str(), nullptr);
    // Hosts 2 to 6 become a2, B, a4, b and a6. The names b and B compare equal without regard to
    // case; b stays ahead because a newcomer enters with an empty name, in front of those already
    // there.
    for (uint32_t n = 2; n <= 6; ++n)
        Advertise(list, n, n == 3 ? "B" : n == 5 ? "b" : ("a" + std::string(1, static_cast<char>('0' + n))).c_str());
    EXPECT_EQ(Names(list).front(), "a6") << "a new game is sorted in before its advert is read";
    list.SortBy("name");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a2", "a4", "a6", "b", "B"})) << "equal names keep their order";

    // Entry i belongs to host i + 2, so a4 is unreachable, B has 120, b has 40, and a2 and a6 have
    // none. The order is from high to low, and the tie at 0 keeps a2 before a6 from the name sort.
    const int32_t pings[] = {0, 120, kPingUnreachable, 40, 0};
    for (int32_t i = 0; i < 5; ++i)
        list.FindByAddress(Loopback(static_cast<uint32_t>(i + 2)))->ping = pings[i];
    list.SortBy("ping");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a4", "B", "b", "a2", "a6"}))
        << "unreachable first, not yet pinged last";

    // Types run 0, 1, 2, 3 and 0 again for a6, whose career flag outranks its type. Players run
    // from 4 for a2 down to 0 for a6.
    for (int32_t i = 0; i < 5; ++i) {
        GameSetup& setup = *list.FindByAddress(Loopback(static_cast<uint32_t>(i + 2)))->setup;
        setup.gameType = i % 4;
        setup.careerGame = i == 4;
        setup.playerCount = 4 - i;
    }
    list.SortBy("type");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a6", "b", "a4", "B", "a2"}))
        << "career first, then last man standing down to co-op";
    list.SortBy("ipaddr");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a6", "b", "a4", "B", "a2"}));
    list.SortBy("players");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a2", "B", "a4", "b", "a6"})) << "most players first";
}

// The selection must stick to the game, not to the row number: the game of host 2 moves from row 0
// to row 1 and later shifts again as others come and go.
TEST_F(GameList, TheSelectionFollowsItsGameAcrossSortsAndRemovals) {
    GameListScreen list(Definition().c_str(), nullptr);
    Advertise(list, 2, "c");
    Advertise(list, 3, "a");
    // With a ping of 1 host 2 sorts ahead of host 3, which has none, so the click on the first row
    // selects it.
    list.FindByAddress(Loopback(2))->ping = 1;
    list.SortBy("ping");
    const plat::Point first{1, 1};
    list.OnLButtonDown(&first);
    ASSERT_EQ(list.Selected(), list.FindByAddress(Loopback(2)));
    list.SortBy("name");
    EXPECT_EQ(list.SelectedIndex(), 1);
    Advertise(list, 4, "b");
    EXPECT_EQ(list.Selected(), list.FindByAddress(Loopback(2))) << "an added game is sorted in";
    list.RemoveByAddress(Loopback(3));
    EXPECT_EQ(list.Selected(), list.FindByAddress(Loopback(2)));
    // Removing the selected game leaves nothing selected; the selection does not pass to a
    // neighbour.
    list.RemoveSelected();
    EXPECT_EQ(list.SelectedIndex(), -1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b"}));
}

// Twelve games in ten rows leave 12 - 10 = 2 as the last first row, so the third scroll down
// changes nothing.
TEST_F(GameList, ScrollingStopsWhereTheLastRowsFill) {
    GameListScreen list(Definition().c_str(), nullptr);
    EXPECT_EQ(list.Rows(), 10) << "without a container";
    for (uint32_t n = 2; n < 14; ++n)
        Advertise(list, n, ("g" + std::to_string(n + 10)).c_str());
    for (int i = 0; i < 3; ++i)
        list.HandleMessage(kGameListScrollDown, 0, 0);
    EXPECT_EQ(list.FirstShown(), 2);
    list.HandleMessage(kGameListScrollUp, 0, 0);
    EXPECT_EQ(list.FirstShown(), 1);
}

// Eleven columns are given, with widths 10 to 20, and the last is dropped. The other ten add up to
// 145, and nine gaps of 2 make 163.
TEST_F(GameList, TheDefinitionKeepsTenColumnsAndPacksTheColours) {
    std::string columns;
    for (int i = 0; i < 11; ++i)
        columns += std::string(i ? ";" : "") + "name," + std::to_string(10 + i);
    const plat::Rect area{0, 0, 300, 100};
    GameListScreen list(Definition(columns).c_str(), &area);
    EXPECT_EQ(GameListScreen::Current(), &list) << "the newest list is the application's";
    EXPECT_EQ(list.ColumnCount(), 10);
    EXPECT_EQ(list.TotalWidth(), 10 * 10 + 45 + 9 * 2) << "the widths and the spacings between them";
    // Red sits in the low byte, then green, then blue. The grid colour is the hover colour halved
    // part by part, rounding down: 40, 50, 61 become 20, 25, 30.
    EXPECT_EQ(list.SelectedColour(), 10u + 256u * 20 + 65536u * 30);
    EXPECT_EQ(list.HoverColour(), 40u + 256u * 50 + 65536u * 61);
    EXPECT_EQ(list.GridColour(), 20u + 256u * 25 + 65536u * 30) << "each part halved";
    ASSERT_GT(list.LineHeight(), 0);
    // Whole rows only: a part of a line left at the bottom of the 100 pixels does not count.
    EXPECT_EQ(list.Rows(), 100 / list.LineHeight());
}

// Two conditions meet here: the host player carries the firewall flag, and this machine's own
// session is off the LAN. The text is worked out on each call, so changing lan shows at once.
TEST_F(GameList, TheFirewallTagMarksOnlyOnlineHosts) {
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "walled");
    auto* host = new PlayerInfo();
    host->routingId = 0;
    host->firewall = 1;
    game->setup->AddPlayer(host);
    EXPECT_EQ(list.CellText(list.ColumnAt(0), *game), "walled");
    services.setup.lan = 0;
    EXPECT_EQ(list.CellText(list.ColumnAt(0), *game), "{FW}walled");
}

// An advert without its mods leaves the game in the list but without a row, so neither hover nor
// click can find it until the mod list is complete.
TEST_F(GameList, RowsShowOnceTheModListIsCompleteAndAClickBelowClears) {
    GameListScreen list(Definition().c_str(), nullptr);
    Advertise(list, 2, "a", false);
    const plat::Point top{1, 1};
    list.OnMouseMove(&top);
    EXPECT_EQ(list.HoverIndex(), -1) << "an incomplete game takes no row";
    CompleteMods(list, 2);
    list.OnLButtonDown(&top);
    EXPECT_EQ(list.SelectedIndex(), 0);
    // Three lines down there is no game but still list area, so the click is handled and clears
    // the selection.
    const plat::Point below{1, list.LineHeight() * 3 + 1};
    EXPECT_EQ(list.OnLButtonDown(&below), 1) << "inside the list area";
    EXPECT_EQ(list.SelectedIndex(), -1);
}

// With twelve games and ten rows, page down stops at 2 and the up key goes back to 1. A key the
// list has no use for returns 0, so the caller can tell it was not handled.
TEST_F(GameList, KeysScrollOnlyTheOnlineList) {
    GameListScreen online(Definition().c_str(), nullptr);
    for (uint32_t n = 2; n < 14; ++n)
        Advertise(online, n, ("g" + std::to_string(n + 10)).c_str());
    EXPECT_EQ(online.OnKeyDown(plat::VK_NEXT, 0), 1);
    EXPECT_EQ(online.FirstShown(), 2);
    EXPECT_EQ(online.OnKeyDown(plat::VK_UP, 0), 1);
    EXPECT_EQ(online.FirstShown(), 1);
    EXPECT_EQ(online.OnKeyDown('A', 0), 0);
    LanGameListScreen lan(Definition().c_str(), nullptr);
    EXPECT_EQ(lan.OnKeyDown(plat::VK_NEXT, 0), 0);
}

// The text has no end mark and is followed by an 'x', so a reader that ignored the length of 4
// would not find "ping". Sorted by ping, b with 5 comes before a with none; by name it would be
// the other way round.
TEST_F(GameList, AColumnNameArrivesAsTextOfItsOwnLength) {
    GameListScreen list(Definition().c_str(), nullptr);
    Advertise(list, 2, "b");
    Advertise(list, 3, "a");
    list.FindByAddress(Loopback(2))->ping = 5;
    const char text[] = {'p', 'i', 'n', 'g', 'x'};
    list.HandleMessage(kGameListSortBy, reinterpret_cast<uintptr_t>(text), 4);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a"}));
}

// ---- adverts and answers ----

TEST_F(GameList, AdvertsOfAnotherVersionAreDroppedAndANewNameReplacesTheHostsGame) {
    GameListScreen list(Definition().c_str(), nullptr);
    std::vector<uint8_t> record = Advert("old");
    // The first byte of the record is its version; 13 in place of 12 makes the list log it and add
    // nothing.
    record[0] = 13;
    list.OnShortGameInfo(record.data(), kShortGameInfoSize, Loopback(2), 0, 1);
    EXPECT_EQ(list.GameCount(), 0);
    EXPECT_TRUE(Logged("Ignoring invalid game version: received=13, expected=12"));
    Advertise(list, 2, "old");
    // A host has one game at a time. An advert with another name or another map from the same
    // address replaces the row instead of adding a second.
    Advertise(list, 2, "new");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"new"}));
    Advertise(list, 2, "new", true, "other");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"new"})) << "another map is another game too";
    EXPECT_STREQ(list.GameAt(0).setup->mapName.Text(), "other");
}

// Online, names are matched without regard to case, so "SAME" from host 3 meets "same" from host
// 2, and the row ends up with the later host's address.
TEST_F(GameList, OffTheLanTwoHostsOfOneNameShareARow) {
    GameListScreen list(Definition().c_str(), nullptr);
    services.setup.lan = 0;
    Advertise(list, 2, "same");
    const std::vector<uint8_t> record = Advert("SAME");
    list.OnShortGameInfo(record.data(), kShortGameInfoSize, Loopback(3), 0, 0);
    ASSERT_EQ(list.GameCount(), 1);
    EXPECT_EQ(list.GameAt(0).setup->hostAddress, Loopback(3));
}

// The second advert at 20000 restarts the count, so the game lives until 50000 inclusive and goes
// one millisecond later. Without the restart it would already be missing at the first check.
TEST_F(GameList, ALanGameExpiresThirtySecondsAfterItsLastAdvert) {
    LanGameListScreen list(Definition().c_str(), nullptr);
    Advertise(list, 2, "a");
    Advance(20000);
    Advertise(list, 2, "a");
    Advance(30000);
    list.Update();
    EXPECT_EQ(list.GameCount(), 1) << "at T + 30000 it is still listed";
    Advance(1);
    list.Update();
    EXPECT_EQ(list.GameCount(), 0);
}

// A result finds its game by the full address text, port included. Small values such as 5 are
// stored as they come; 50 may land from 40 to 59, and forty rounds test those bounds because the
// amount varies.
TEST_F(GameList, OnlinePingResultsAreJitteredAboveTenAndZeroForGamesInProgress) {
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "a");
    game->setup->hostAddressText.Assign("10.0.0.1:1");
    game->setup->contentMismatch = 0;
    list.OnPingResult(0, 5, "10.0.0.1:1");
    EXPECT_EQ(game->ping, 5);
    for (int i = 0; i < 40; ++i) {
        list.OnPingResult(0, 50, "10.0.0.1:1");
        EXPECT_GE(game->ping, 40);
        EXPECT_LE(game->ping, 59);
    }
    list.OnPingResult(1, 50, "10.0.0.1:1");
    EXPECT_EQ(game->ping, 0) << "a failed ping";
    list.OnPingResult(0, 50, "10.0.0.1:2");
    EXPECT_EQ(game->ping, 0) << "another address";
    game->setup->inProgress = 1;
    list.OnPingResult(0, 50, "10.0.0.1:1");
    EXPECT_EQ(game->ping, 0);
    // Earlier sends are cleared first, so anything found afterwards came from PingAll.
    links.sent.clear();
    list.PingAll();
    EXPECT_TRUE(links.sent.empty()) << "a game in progress is not pinged";
}

// Two adverts make two requests. The second datagram of two arriving without the first makes a
// third; then both in order complete the list, and the count stays at 3.
TEST_F(GameList, EachAdvertOfAnIncompleteGameAsksForItsModsAgain) {
    GameListScreen list(Definition().c_str(), nullptr);
    Advertise(list, 2, "a", false);
    Advertise(list, 2, "a", false);
    EXPECT_EQ(links.Count(kMsgModListRequest), 2u);
    CompleteMods(list, 2, 1, 2);
    EXPECT_EQ(links.Count(kMsgModListRequest), 3u) << "a datagram out of order restarts the request";
    EXPECT_FALSE(list.FindByAddress(Loopback(2))->setup->modListComplete);
    CompleteMods(list, 2, 0, 2);
    CompleteMods(list, 2, 1, 2);
    EXPECT_TRUE(list.FindByAddress(Loopback(2))->setup->modListComplete);
    Advertise(list, 2, "a", false);
    EXPECT_EQ(links.Count(kMsgModListRequest), 3u) << "a complete game asks no more";
}

// The first Update pings at once. The next ping needs more than 3000 ms to have passed, so it is
// sent at 3001 and not at 3000.
TEST_F(GameList, TheLanListPingsItsHostsEveryThreeSeconds) {
    LanGameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "a");
    game->setup->contentMismatch = 0;
    list.Update();
    const size_t first = links.Count(kMsgProbe);
    EXPECT_EQ(first, 1u);
    Advance(3000);
    list.Update();
    EXPECT_EQ(links.Count(kMsgProbe), first) << "not yet more than the interval";
    Advance(1);
    list.Update();
    EXPECT_EQ(links.Count(kMsgProbe), first + 1);
    // The answer carries back the time of sending, and the ping is the time now minus that: 80
    // after Advance(80). A stamp ahead of the clock gives 0, which shows as an empty cell.
    const uint32_t stamp = plat::timeGetTime();
    Advance(80);
    list.OnServerPingResponse(stamp, Loopback(2));
    EXPECT_EQ(game->ping, 80);
    // A stamp from the future (found by fuzzing: its difference overflowed the cell's arithmetic).
    list.OnServerPingResponse(plat::timeGetTime() + 0x40000000u, Loopback(2));
    EXPECT_EQ(game->ping, 0);
    EXPECT_EQ(list.CellText(list.ColumnAt(1), *game), "");
}

// A connection that cannot be opened is marked unreachable at once. When it opens, the link
// carries exactly one probe and the ping stays pending until the host's answer arrives.
TEST_F(GameList, AHostThatRefusesTheConnectionPingShowsPingNotAvailable) {
    GameListScreen list(Definition().c_str(), nullptr);
    ListedGame* game = Advertise(list, 2, "a");
    services.refused[Loopback(2)] = true;
    list.PingHostByConnection(Loopback(2));
    EXPECT_GE(game->ping, kPingUnreachable);
    EXPECT_EQ(list.CellText(list.ColumnAt(1), *game), "n/a");
    services.refused.clear();
    list.PingHostByConnection(Loopback(2));
    ASSERT_NE(services.LinkTo(Loopback(2)), nullptr);
    EXPECT_EQ(services.LinkTo(Loopback(2))->Types(), std::vector<int32_t>{kMsgProbe});
    EXPECT_EQ(list.PendingPings(), 1);
    list.OnServerPingResponse(plat::timeGetTime(), Loopback(2));
    EXPECT_EQ(list.PendingPings(), 0) << "the answer ends the pending ping";
}

// The same record is offered three times: with version 108, with the right version but one byte
// short, and whole. Both the version in the first byte and the size must fit before a game is
// added.
TEST_F(GameList, TheLanListTakesFullRecordsOfVersion109Only) {
    LanGameListScreen list(Definition().c_str(), nullptr);
    GameSetup host;
    host.gameName.Assign("full");
    host.mapName.Assign("demo");
    host.maxPlayers = 6;
    std::vector<uint8_t> record(kFullGameInfoSize);
    host.BuildFullGameInfo(record.data());
    record[0] = 108;
    list.OnNetMessage(1, 0, 0, 15, record.data(), kFullGameInfoSize, Loopback(2), 0);
    EXPECT_EQ(list.GameCount(), 0);
    EXPECT_TRUE(Logged("Ignoring invalid game version: received=108, expected=109"));
    record[0] = 109;
    list.OnNetMessage(1, 0, 0, 15, record.data(), kFullGameInfoSize - 1, Loopback(2), 0);
    EXPECT_EQ(list.GameCount(), 0) << "a record one byte short";
    list.OnNetMessage(1, 0, 0, 15, record.data(), kFullGameInfoSize, Loopback(2), 0);
    ASSERT_EQ(list.GameCount(), 1);
    EXPECT_STREQ(list.GameAt(0).setup->gameName.Text(), "full");
    EXPECT_EQ(list.GameAt(0).setup->maxPlayers, 6);
}

} // namespace
