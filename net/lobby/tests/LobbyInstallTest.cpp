// The lobby's start from the application: the peer setting, the command line's
// options, and the shipped scripts that build the lobby screens.
#include <fstream>

#include "SessionTestSupport.h"
#include "game/app/GameApp.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LANJoinStatus.h"
#include "net/lobby/LanLobby.h"
#include "net/lobby/LobbyInstall.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/TextControl.h"

namespace session_test {
namespace {

// Checks how the lobby is started: first the peer text alone, then the installed session service,
// then the shipped screen scripts. The service tests call InstallLobby first, give a command, and
// compare the log, the console lines and the session events that the fixture collects. The script
// tests read a script line by line and build its prompt and controls through Open and Add. The
// service is global, so these tests end by taking it out again.
TEST(LobbyInstall, ThePeerIsAnAddressAndAGamePort) {
    struct Case {
        const char* text;
        bool valid;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:16638", true, 16638},
        {"127.0.0.1:1", true, 1},
        {"127.0.0.1:65532", true, 65532},
        {"127.0.0.1:65533", false, 0},
        {"127.0.0.1:0", false, 0},
        {"127.0.0.1", false, 0},
        {":16638", false, 0},
        {"host:16638", false, 0},
        {"127.0.0.1:16a38", false, 0},
        {"127.0.0.1:", false, 0},
        {"127.0.0.1:999999", false, 0},
        {"", false, 0},
    };
    // The accepted ports run from 1 to 65532, so 65533 is refused although it fits in 16 bits. A
    // host name is refused too: the address must be numeric.
    for (const Case& c : cases) {
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(ParsePeer(c.text, address, port), c.valid) << c.text;
        // The outputs are compared only for accepted text; nothing is promised about them after a
        // refusal.
        if (c.valid) {
            EXPECT_EQ(port, c.port) << c.text;
            EXPECT_EQ(address, plat::inet_addr("127.0.0.1")) << c.text;
        }
    }
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class LobbyInstallTest : public SessionTest {};

// -join opens the join status screen towards the host; without a host it sets nothing up.
TEST_F(LobbyInstallTest, TheCommandLinesJoinOpensTheJoinScreenOnlyWithAHost) {
    InstallLobby();
    // An address without a port joins on 16638, while a port of 0 is refused and not replaced by
    // that default.
    const struct {
        const char* peer;
        const char* logged;
    } cases[] = {
        {"127.0.0.9:16640", "Joining 127.0.0.9:16640 from port 16638"},
        {"127.0.0.9", "Joining 127.0.0.9:16638 from port 16638"},
        {"", "-join: no host to join (-join ADDR[:PORT], not '')"},
        {"nowhere", "-join: no host to join (-join ADDR[:PORT], not 'nowhere')"},
        {"127.0.0.9:0", "-join: no host to join (-join ADDR[:PORT], not '127.0.0.9:0')"},
    };
    for (const auto& c : cases) {
        // Lines gathered by the previous case would otherwise make this comparison fail.
        services.lines.clear();
        TheSessionService()->StartJoinCommand(c.peer);
        EXPECT_TRUE(Logged(c.logged)) << c.peer;
        // The expected log text decides the rest: if it starts with "Joining", exactly one script
        // must run, otherwise none.
        const bool joins = std::string(c.logged).rfind("Joining", 0) == 0;
        EXPECT_EQ(services.lines, joins ? std::vector<std::string>{"run lanconnect.con"} : std::vector<std::string>{})
            << c.peer;
    }
    EXPECT_TRUE(services.events.empty()) << "the session starts once the host admits this machine";
    // Has to come before the service is taken out, as the call goes through it.
    TheSessionService()->ReleasePendingSessionParams();
    SetSessionService(nullptr);
}

// -host starts a LAN co-op session on the map at once, listening on the game port.
TEST_F(LobbyInstallTest, TheCommandLinesHostStartsALanSessionOnTheMap) {
    InstallLobby();
    TheSessionService()->StartHostCommand("demo");
    // The command opens a real port, so another program holding it would fail the test for no
    // fault of the lobby.
    if (Logged("-host: cannot open the game port 16638")) GTEST_SKIP() << "the game port is in use on this machine";
    ASSERT_EQ(services.events, std::vector<uint32_t>{kEventSessionStart});
    // The cast gives null if the record is of another type, and the assertion then stops the test
    // before the fields are read.
    const auto* params = dynamic_cast<const SessionStartParams*>(services.records.at(0).get());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->host, 1u);
    EXPECT_EQ(params->lan, 1u);
    EXPECT_EQ(params->singlePlayer, 0u);
    EXPECT_EQ(params->gameType, 0u) << "co-op";
    EXPECT_STREQ(params->mapName, "demo");
    EXPECT_NE(params->firstLink.get(), nullptr) << "the link the host serves on";
    EXPECT_EQ(services.setup.lan, 1);
    EXPECT_EQ(services.setup.multiplayer, 1);
    EXPECT_TRUE(Logged("Hosting 'demo' on port 16638"));
    // Ends the fixture's hold on the record and the link inside it; params must not be used from
    // here on.
    services.records.clear();
    SetSessionService(nullptr);
}

// A record handed to the service stays pending while the screen's script is run, and goes only on
// an explicit release.
TEST_F(LobbyInstallTest, TheRecordIsKeptForTheScreenItsScriptBuilds) {
    InstallLobby();
    SessionStartParams params;
    params.host = 1;
    params.lan = 1;
    TheSessionService()->SetSessionStartParams(&params);
    EXPECT_TRUE(HasPendingSessionParams());
    TheSessionService()->RunOpsScreenScript();
    EXPECT_EQ(services.lines, std::vector<std::string>{"run LanOpsOps.con"});
    EXPECT_TRUE(HasPendingSessionParams()) << "kept for the screen the line builds";
    TheSessionService()->ReleasePendingSessionParams();
    EXPECT_FALSE(HasPendingSessionParams());
    SetSessionService(nullptr);
}

// The shipped script builds the join status screen with its status list and its cancel control.
TEST_F(LobbyInstallTest, TheJoinScriptBuildsTheStatusScreen) {
    InstallLobby();
    std::ifstream in(std::string(VESK_DATA_DIR) + "/lanconnect.con");
    ASSERT_TRUE(in.good());
    EPrompt* prompt = nullptr;
    std::string line;
    // Only two kinds of line matter. The space in "prompt " keeps it from matching "promptctrl "
    // as well; lines of other kinds are skipped.
    while (std::getline(in, line)) {
        if (line.rfind("prompt ", 0) == 0) {
            prompt = Open(line.substr(7).c_str());
            ASSERT_NE(prompt, nullptr) << line;
        } else if (line.rfind("promptctrl ", 0) == 0) {
            ASSERT_NE(prompt, nullptr);
            std::string control = line.substr(11);
            // Cuts the enclosing characters from the argument: promptctrl "abc" leaves "abc" with
            // its quotes after 11 characters, then abc.
            control = control.substr(1, control.size() - 2);
            EXPECT_NE(Add(prompt, control.c_str()), nullptr) << control;
        }
    }
    // Also null when the script had no prompt line, so the assertion below covers that case.
    auto* status = dynamic_cast<LANJoinStatus*>(prompt);
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->StatusList(), nullptr);
    EXPECT_NE(status->FindControl("ctrCancel"), nullptr);
    SetSessionService(nullptr);
}

// The shipped lobby scripts build their screens with the controls the screens bind.
TEST_F(LobbyInstallTest, TheLobbyScriptsBuildTheirScreens) {
    InstallLobby();
    // The item lists and the font are set up before any script is read, because the controls are
    // created as the lines are replayed.
    InstallItemLists();
    UseGeneratedFont("Hel_11pt_gray_general_text");
    const struct {
        const char* script;
        const char* className;
        std::vector<const char*> controls;
    } cases[] = {
        {"lanlobby.con", "LanLobby", {"ctrLanGameList", "ctrChatUserLan", "btnJoinLan", "btnInfoLan"}},
        {"lanlobbycareer.con", "LanLobby", {"ListCareers", "ListSavegames", "btnLanCareerSelect", "ctrChatUserLan"}},
        {"lancreategame.con", "LanCreateGame", {"etxtName", "etxtPassword", "txtShortNameCreate"}},
        {"qenloginstatus.con", "QenLoginStatus", {"ctrStatus", "ctrCancel"}},
        {"qenchgpassstatus.con", "QenChgPassStatus", {"ctrStatus", "ctrCancel"}},
        {"qenchatstatus.con", "QenChatStatus", {"ctrStatus", "ctrCancel"}},
        {"qenroompassword.con", "QenRoomPasswordPrompt", {"txtPassword", "ok", "cancel"}},
    };
    for (const auto& c : cases) {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + c.script);
        ASSERT_TRUE(in.good()) << c.script;
        EPrompt* prompt = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("prompt ", 0) == 0) {
                prompt = Open(line.substr(7).c_str());
                ASSERT_NE(prompt, nullptr) << line;
            } else if (line.rfind("promptctrl ", 0) == 0) {
                ASSERT_NE(prompt, nullptr);
                // Does the same cut in one step: for the 16 characters of promptctrl "abc" it
                // takes 3 characters from position 12.
                const std::string control = line.substr(12, line.size() - 13);
                EXPECT_NE(Add(prompt, control.c_str()), nullptr) << control;
            }
        }
        // Guards the calls below against a script that opened no prompt.
        ASSERT_NE(prompt, nullptr) << c.script;
        EXPECT_STREQ(prompt->GetClassName(), c.className);
        for (const char* name : c.controls)
            EXPECT_NE(prompt->FindControl(name), nullptr) << c.script << " " << name;
        // A typed password is shown as stars, and nothing else is.
        for (const char* name : {"txtPassword", "etxtPassword"}) {
            // Most of these screens have neither field; a missing control gives null, and the
            // check is skipped.
            if (auto* field = dynamic_cast<EditTextControl*>(prompt->FindControl(name))) {
                EXPECT_EQ(field->masked, 1) << c.script << " " << name;
            }
        }
        if (auto* field = dynamic_cast<EditTextControl*>(prompt->FindControl("etxtName"))) {
            EXPECT_EQ(field->masked, 0) << c.script;
        }
        if (auto* lobby = dynamic_cast<LanLobby*>(prompt)) {
            EXPECT_NE(lobby->Users(), nullptr) << c.script;
            // Two scripts build a LanLobby, but the game list is required only of this one.
            if (std::string(c.script) == "lanlobby.con") {
                ASSERT_NE(lobby->GameList(), nullptr);
                EXPECT_EQ(lobby->GameList()->ColumnCount(), 6);
            }
        }
    }
    SetSessionService(nullptr);
}

} // namespace
} // namespace session_test
