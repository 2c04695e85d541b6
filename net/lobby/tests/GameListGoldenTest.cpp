// The LAN game browser as a player sees it: a game with a password, one in
// progress and one that does not match this machine, with their pings, the
// selected row filled and the hovered row framed.
#include "LobbyListSupport.h"

#include "engine/display/tests/Golden.h"

namespace {

using namespace lobby_test;

class GameListGolden : public ListTest {};

// Draws one frame and compares it with a stored picture, so fonts, colours, sizes and pings are
// all fixed here. Changing one of them changes the picture.
TEST_F(GameListGolden, ThreeGamesWithPingsASelectionAndAHover) {
    UseGeneratedFont("Hel_11pt_gold");
    UseGeneratedFont("Hel_11pt_red_general_text");
    Sprite("lan_lock", 12, 12, 0x00C8B040);
    const std::string definition = std::string(kListFont) +
                                   " Hel_11pt_gold Hel_11pt_red_general_text:40 64 112:152 200 248:4:2:"
                                   "status,72,lan_lock;name,200;players,64;ping,72";
    const plat::Rect area{40, 40, 440, 240};
    LanGameListScreen list(definition.c_str(), &area);
    const plat::Point at{area.left, area.top};
    list.SetPosition(&at);
    const struct {
        const char* name;
        bool password, inProgress, matching;
        // The pings lie on both sides of the limit: 9999 is the last value shown as a number,
        // 10000 reads "n/a".
        int32_t ping;
    } games[] = {{"Locked Door", true, false, true, 80},
                 {"Night Raid", false, true, true, 9999},
                 {"Other Content", false, false, false, 10000}};
    uint32_t n = 2;
    for (const auto& g : games) {
        const std::vector<uint8_t> record = Advert(g.name, "demo", kGameCoop, g.password, g.inProgress);
        list.OnShortGameInfo(record.data(), kShortGameInfoSize, Loopback(n), 0, 1);
        CompleteMods(list, n);
        ListedGame* game = list.FindByAddress(Loopback(n++));
        ASSERT_NE(game, nullptr);
        // Set after the advert and the mod list have been read, so these values are the ones
        // drawn.
        game->setup->contentMismatch = g.matching ? 0 : 1;
        game->ping = g.ping;
    }
    list.SortBy("name");
    const int32_t line = list.LineHeight();
    // By name the rows are Locked Door, Night Raid, Other Content. One line height plus 2 below
    // the top falls in row 1, two line heights plus 2 in row 2.
    const plat::Point selected{area.left + 30, area.top + line + 2}, hovered{area.left + 30, area.top + 2 * line + 2};
    list.OnLButtonDown(&selected);
    list.OnMouseMove(&hovered);
    ASSERT_EQ(list.SelectedIndex(), 1);
    ASSERT_EQ(list.HoverIndex(), 2);
    // Outside the loop, game is the fixture's engine again, not a listed game. The fill gives the
    // list a known background.
    game->FillSprite(game->screenSprite, 0x181008, nullptr, 1.0f);
    list.Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "lan_game_list.png");
}

} // namespace
