// How the LAN set-up screen looks: the host and one ready joiner in a co-op game on the demo map, built from
// the shipped element page.
#include <filesystem>
#include <fstream>

#include "net/lobby/OpsPrompt.h"
#include "SessionTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/data/GameTables.h"
#include "net/lobby/LobbyInstall.h"
#include "ui/prompts/OptionScreens.h"
#include "ui/prompts/PromptGame.h"

namespace session_test {
namespace {

// Replays the shipped script of the LAN element page against the real prompt classes and compares
// the finished frame with a stored picture. The tables, bitmaps, fonts and session parameters are
// put in place first, so that they are there when the script's prompt line opens the screen. Each
// promptctrl line then adds one control to that screen. Two messages dispatched straight to it
// bring in the joiner and mark it ready, with no network in between.
class OpsScreenGoldenTest : public SessionTest {};

TEST_F(OpsScreenGoldenTest, TheLanElementPageWithAReadyJoiner) {
    InstallLobby();
    InstallOptionScreens();
    // The shipped texts and tables: the slot words, the chat's hint, the map.
    for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
        if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
    GameTables tables;
    SetGameTables(&tables);
    for (const char* file : {"V2_Ops-COOP_background.bmp", "btn_ops_element.bmp", "btn_ops_mission.bmp", "btn_ops_weapons.bmp", "btn_ops_gear.bmp", "btn_back.bmp", "btn_ready.bmp",
                             "Mission_dots.bmp"})
        UseBuilt(file);
    for (const char* font : {"Baz_15pt_Lt_BLUE_Prompt", "Baz_15pt_dk_blue_lbuttons", "Baz_15pt_gold_lbuttons",
                             "Hel_11pt_gray_general_text", "Hel_11pt_blue_general_text", "Hel_11pt_gold"})
        UseGeneratedFont(font);
    SessionStartParams params;
    params.host = 1;
    params.lan = 1;
    params.firstLink = TransportRef<NetTransport>::Adopt(firstLink = new RecordingLink);
    std::strcpy(params.gameName, "Game");
    std::strcpy(params.mapName, "demo");
    params.maxPlayers = 10;
    SetSessionStartParams(&params);
    // The set-up variables show this session's roster.
    SetPromptGameObjects(nullptr, &services.setup, nullptr);
    std::ifstream in(std::string(VESK_DATA_DIR) + "/LanOpsOps.con");
    ASSERT_TRUE(in.good());
    OpsPrompt* ops = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("prompt ", 0) == 0) {
            ops = dynamic_cast<OpsPrompt*>(Open(line.substr(7).c_str()));
            ASSERT_NE(ops, nullptr) << line;
            ops->Dispatch(*Msg(kSessionJoinReq, BuildJoinRequest("Joiner", "", 0, 0, 3, 0, {}), Loopback(11)));
            ops->Dispatch(*Msg(kSessionClientReady, Words({1, 1}), Loopback(11), 1));
        } else if (line.rfind("promptctrl ", 0) == 0) {
            // A control line ahead of the prompt line has no screen to go to and ends the test
            // here.
            ASSERT_NE(ops, nullptr);
            std::string control = line.substr(11);
            // Drops one character at each end, the quotes, so nothing may follow the closing one
            // on the line.
            control = control.substr(1, control.size() - 2);
            EXPECT_NE(Add(ops, control.c_str()), nullptr) << control;
        }
    }
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(services.setup.FindPlayerBySlot(1)->ready, 1);
    EXPECT_STREQ(ops->backgroundName.Text(), "V2_Ops-COOP_background");
    // The second Update runs after the queued messages are delivered, so the drawn frame includes
    // what they changed.
    ops->Update();
    Deliver();
    ops->Update();
    ops->Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "lan_setup_screen.png");
    SetPromptGameObjects(nullptr, nullptr, nullptr);
    while (fake->stack.Top()) fake->stack.Pop(false);
    // The tables are a local object, so the global pointer is taken back before they go, and after
    // the prompts are popped.
    SetGameTables(nullptr);
}

} // namespace
} // namespace session_test
