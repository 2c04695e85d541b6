// Two copies of the real program online through the test service, neither with -nop2p: the joining game
// takes the host's offer of a direct stream link where it reaches the host, and keeps to the relay where
// it cannot. Both ways the game is played: the joining player's chat line reaches the host's screen. And a
// joining player the host kicks is told and leaves.
#include "OnlinePrograms.h"

#include <fstream>

#include "DemoCopy.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"
#include "online/testservice/Routing.h"

namespace {

namespace fs = std::filesystem;
using democopy::ReadAll;
using namespace e2e;

// Host and Ready; the joiner picks the listed game, joins and is Ready, then in the game opens the chat box,
// types a line and sends it.
const std::string kHostKeys = std::string(kToTheGames) + ",100:click 860 760" + kHostCoop + ",780:click 1199 757";
const std::string kJoinKeys =
    std::string(kToTheGames) + ",300:click 860 760,340:click 699 327,350:click 659 741,640:click 1199 757";
const std::string kJoinChat = ",3000:enter,3010:type hello,3020:enter";
// The host's chat command that removes the joining player.
const std::string kHostKick = ",3000:enter,3010:type /kick tester2,3020:enter";

class OnlineDirectLinkEndToEnd : public OnlinePrograms {
protected:
    struct Run {
        std::string hostLog, joinLog;
        size_t hostRelayed = 0, joinRelayed = 0;
    };
    // The host on its game port, the joiner on its own; both play until the host's log has the line, then the
    // host ends, and the joiner once its game has ended.
    Run Play(int hostPort, int joinPort, const std::string& hostKeys = kHostKeys,
             const std::string& joinKeys = kJoinKeys + kJoinChat, const std::string& awaited = ": hello' in font ") {
        Run run;
        const fs::path a = Folder("a", "tester", "test", hostPort), b = Folder("b", "tester2", "test2", joinPort);
        const fs::path aDone = root / "a.done", bDone = root / "b.done";
        Ends ends{{aDone}, {a / "quit", b / "quit"}};
        constexpr int kFrames = 100000;
        StartInBackground(Command(a, hostKeys, kFrames, ""), aDone);
        // B comes into the chat room after A, so that A's game is there to be listed.
        EXPECT_TRUE(AwaitChatRoomMember()) << ReadAll(a / "out.txt");
        ends.marks.push_back(bDone);
        StartInBackground(Command(b, joinKeys, kFrames, ""), bDone);
        EXPECT_TRUE(AwaitLine(a / "debug.txt", awaited, 9000)) << awaited;
        std::ofstream(a / "quit") << "";
        // However it hears of it, the joining game ends with the host's.
        EXPECT_TRUE(AwaitLine(b / "debug.txt", "Stopping game", 6000));
        std::ofstream(b / "quit") << "";
        ends.Wait();
        EXPECT_EQ(std::atoi(ReadAll(aDone).c_str()), 0) << ReadAll(a / "out.txt");
        EXPECT_EQ(std::atoi(ReadAll(bDone).c_str()), 0) << ReadAll(b / "out.txt");
        run.hostLog = ReadAll(a / "debug.txt");
        run.joinLog = ReadAll(b / "debug.txt");
        const int game = service.FindInstance("game");
        run.hostRelayed = testservice::RelayedMessageCount(service, game, u"tester");
        run.joinRelayed = testservice::RelayedMessageCount(service, game, u"tester2");
        return run;
    }
};

// On one game port the joiner reaches the host's stream port: the initial update, the updates and the chat
// line go on that connection, and the relay carries little more than the set-up screen's talk.
TEST_F(OnlineDirectLinkEndToEnd, BothProgramsWithoutNoP2PPlayOnTheDirectLink) {
    if (kSanitizedBuild) GTEST_SKIP() << "paced two-program run: normal build only";
    const int port = PickPort();
    const Run run = Play(port, port);
    EXPECT_NE(run.joinLog.find("Client 1: direct link to 127.0.0.1:"), std::string::npos) << run.joinLog;
    const size_t up = run.hostLog.find("Server: Client 1 speaks on its direct link");
    ASSERT_NE(up, std::string::npos) << run.hostLog;
    EXPECT_LT(up, run.hostLog.find("Server: Client 1 started"));
    EXPECT_EQ(run.hostLog.find("Refusing a direct link"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.hostLog.find("is not this link's"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.joinLog.find("did not come from the host"), std::string::npos) << run.joinLog;
    // The relay test's games send well over a hundred messages each way in the same time.
    EXPECT_LT(run.joinRelayed, 40u) << "joiner to host through the relay";
}

// On another game port the joiner finds nothing to connect to: it says so, and the game goes on through
// the relay both ways.
TEST_F(OnlineDirectLinkEndToEnd, AJoinerThatCannotReachTheHostPlaysThroughTheRelay) {
    if (kSanitizedBuild) GTEST_SKIP() << "paced two-program run: normal build only";
    const int port = PickPort();
    const Run run = Play(port, port + 5);
    EXPECT_NE(run.joinLog.find("Client 1: the host cannot be reached directly"), std::string::npos) << run.joinLog;
    const size_t none = run.hostLog.find("Server: Client 1 has no direct link");
    ASSERT_NE(none, std::string::npos) << run.hostLog;
    EXPECT_LT(none, run.hostLog.find("Server: Client 1 started"));
    EXPECT_GT(run.hostRelayed, 20u) << "host to joiner";
    EXPECT_GT(run.joinRelayed, 20u) << "joiner to host";
}

// The host kicks the joining player through the relay: the joining game is told, and leaves; the host's
// own game shows who was removed.
TEST_F(OnlineDirectLinkEndToEnd, AKickedPlayerIsToldAndLeavesAndTheHostSeesItRemoved) {
    if (kSanitizedBuild) GTEST_SKIP() << "paced two-program run: normal build only";
    const int port = PickPort();
    const Run run = Play(port, port + 5, kHostKeys + kHostKick, kJoinKeys, " was removed from the game.' in font ");
    EXPECT_EQ(MissingInOrder(run.joinLog, {"Client 1 ready", "Client 1: the host removed this player from the game",
                                           "Stopping game"}),
              "")
        << run.joinLog;
    EXPECT_EQ(run.joinLog.find("Client 1: the connection to the host is lost"), std::string::npos) << run.joinLog;
    EXPECT_NE(run.hostLog.find("Server: Client 1 left the game"), std::string::npos) << run.hostLog;
}

} // namespace
