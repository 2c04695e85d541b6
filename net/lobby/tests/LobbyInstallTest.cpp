// The command line's scripted start of the two machines: the peer setting,
// and the join that opens the join status screen.
#include "net/lobby/LobbyInstall.h"
#include "SessionTestSupport.h"

namespace session_test {
namespace {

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
    for (const Case& c : cases) {
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(ParsePeer(c.text, address, port), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(port, c.port) << c.text;
            EXPECT_EQ(address, plat::inet_addr("127.0.0.1")) << c.text;
        }
    }
}

class LobbyInstallTest : public SessionTest {};

TEST_F(LobbyInstallTest, JoinWithoutAPeerSetsNothingUpAndWithOneOpensTheJoinScreen) {
    InstallLobby();
    TheSessionService()->StartJoinCommand("");
    EXPECT_TRUE(Logged("-join: no machine to play with (VESK_HEADLESS_JOIN=ADDR:PORT, not '')"));
    EXPECT_TRUE(services.lines.empty());
    TheSessionService()->StartJoinCommand("127.0.0.9:16638");
    EXPECT_EQ(services.lines, std::vector<std::string>{"run lanconnect.con"});
    SetSessionService(nullptr);
}

TEST_F(LobbyInstallTest, ASinglePlayerRecordWaitsForNoSession) {
    InstallLobby();
    SessionStartParams params;
    params.host = 1;
    params.lan = 1;
    TheSessionService()->SetSessionStartParams(&params);
    EXPECT_TRUE(HasPendingSessionParams());
    TheSessionService()->RunOpsScreenScript();
    EXPECT_EQ(services.lines, std::vector<std::string>{"prompt OpsPrompt opsprompt Okay_prompt 0 0 640 480 0"});
    EXPECT_TRUE(HasPendingSessionParams()) << "kept for the screen the line builds";
    TheSessionService()->ReleasePendingSessionParams();
    EXPECT_FALSE(HasPendingSessionParams());
    SetSessionService(nullptr);
}

} // namespace
} // namespace session_test
