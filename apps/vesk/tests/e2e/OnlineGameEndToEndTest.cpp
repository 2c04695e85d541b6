// Two copies of the real program, headless, each in a game folder of its own
// with its own service user, against the test service on loopback: A logs in,
// opens the hub's games screen and hosts a game through the create screen and
// the server picker; B logs in, its games screen lists A's game, and B joins it
// while a third member of the game's group tries to speak for each of them.
#include <gtest/gtest.h>

#include "DemoCopy.h"
#include "OnlinePrograms.h"
#include "SanitizedBuild.h"
#include "TwoPrograms.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/entity/NetMessage.h"
#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/QenAPICore.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "online/services/RoutingGroupOps.h"
#include "online/testservice/Bytes.h"
#include "online/testservice/Routing.h"
#include "online/testservice/Standard.h"
#include "online/testservice/State.h"
#include "platform/secret.h"
#include "platform/sockets.h"

namespace {

namespace fs = std::filesystem;

// The service's answers land on the frames the program has reached by then, so the pictures are
// compared only in the normal build.
using e2e::kSanitizedBuild;

using democopy::ReadAll;
using e2e::AwaitLine;
using e2e::Count;
using e2e::Ends;
using e2e::Groups;
using e2e::kHostCoop;
using e2e::kToTheGames;

class OnlineGameEndToEnd : public e2e::OnlinePrograms {
protected:
    static void ExpectGolden(const fs::path& shotFile, const char* name) {
        const std::string shot = ReadAll(shotFile);
        ASSERT_FALSE(shot.empty()) << "no shot " << shotFile;
        const fs::path golden = fs::path(VESK_TEST_FIXTURES) / name;
        if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
        if (!kSanitizedBuild) {
            EXPECT_TRUE(shot == ReadAll(golden)) << shotFile << " differs from " << golden;
        }
    }
};

// B opens its games screen after A hosted, and the listing comes from the chat room.
TEST_F(OnlineGameEndToEnd, AGameHostedOnTheGamesScreenIsListedInTheOtherProgramsBrowser) {
    const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
    const fs::path a = Folder("a", "tester", "test", port), b = Folder("b", "tester2", "test2", port + 5);
    const fs::path aDone = root / "a.done";
    const std::string hostKeys = std::string(kToTheGames) + ",100:click 860 760" + kHostCoop;
    ASSERT_EQ(std::system(("(" + Command(a, hostKeys, 900, "") + "; echo $? > '" + aDone.string() + "') &").c_str()),
              0);
    const std::string browseKeys = std::string(kToTheGames) + ",300:click 860 760";
    EXPECT_EQ(std::system(Command(b, browseKeys, 460, "450").c_str()), 0) << ReadAll(b / "out.txt");
    ExpectGolden(b / "shot-450.png", "online_games_listed.png");
    for (int i = 0; i < 1200 && !fs::exists(aDone); ++i)
        std::system("sleep 0.1");
    EXPECT_EQ(std::atoi(ReadAll(aDone).c_str()), 0) << ReadAll(a / "out.txt");
}

// A routing client of the game server that is neither player: logged in as a service user of its own,
// it joins the game's group and speaks for the host and for B.
class Intruder {
public:
    Intruder(testservice::TestService& service, const fs::path& keyFolder) : service_(service) {
        {
            const auto lock = service.Lock();
            service.State().users.Add("tester3", "test3", 1003);
        }
        plat::SetSecretKeyFolder(keyFolder.string());
        auth_ = new QenAPI::AuthContext;
        QenAPI::SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(Address("auth"));
        servers->MarkShuffled();
        auth_->SetServerContext(servers);
        auth_->SetUserName(u"tester3");
        auth_->SetPassword(u"test3");
        auth_->AddHashFile(u"VESK3", VESK_BINARY);
    }
    ~Intruder() {
        peer_.reset();
        core_.Stop();
        plat::SetSecretKeyFolder("");
    }

    // Logged in, connected to the game server with the session's authentication, and registered.
    void Register() {
        QenAPI::SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(auth_));
        ASSERT_TRUE(login->RunBlock(15000)) << login->GetStatus();
        peer_ = std::make_unique<lobby_test::LobbyPeer>();
        peer_->module.takeOps = true;
        peer_->connection->SetAuth(auth_, kSessionAuthType);
        peer_->connection->Connect(Address("game"), 30000);
        ASSERT_EQ(peer_->StatusOf(kLobbyConnected), 0);
        ASSERT_NE(peer_->Register(u"tester3"), 0);
    }
    // Joins the server's one group, the hosted game's; the routing ids of its members by name.
    std::map<std::u16string, uint16_t> JoinTheGame() {
        std::map<std::u16string, uint16_t> members;
        const auto groups = Groups(service_, "game");
        if (groups.size() != 1) return members;
        const uint16_t group = groups[0].first;
        peer_->connection->JoinGroup(group, u"", u"", 0, 0, peer_->Post(PostJoined));
        if (!peer_->Await(kLobbyJoined) || peer_->module.taken.empty()) return members;
        EXPECT_EQ(peer_->module.taken.back()->GetStatus(), 0) << "joined the game's group";
        peer_->connection->GetMembersOfGroup(group, peer_->Post(PostMemberList));
        if (!peer_->Await(kLobbyMemberList)) return members;
        if (auto* list = dynamic_cast<QenAPI::RoutingGetMembersOfGroupOp*>(peer_->module.taken.back().get()))
            for (const auto& [id, member] : list->Members)
                if (member->Client) members[member->Client->ClientName] = id;
        return members;
    }
    // A session message in the game's frame, sent through the relay to one member.
    void Send(uint16_t routingId, int32_t target, int32_t sender, int32_t type, std::vector<uint8_t> payload) {
        std::vector<uint8_t> frame(kFrameHeaderSize);
        WriteFrameHeader(frame.data(), {1, target, sender, type, static_cast<uint32_t>(payload.size())});
        frame.insert(frame.end(), payload.begin(), payload.end());
        peer_->connection->SendDataTo(new QenAPI::ByteBuffer(frame.data(), static_cast<uint32_t>(frame.size()), false),
                                      0, routingId, nullptr);
    }

private:
    // The program's rooms authenticate their routing connections as this kind of session.
    static constexpr uint32_t kSessionAuthType = 2;

    QenAPI::IPAddr Address(const char* instance) {
        return QenAPI::IPAddr(plat::INADDR_LOOPBACK, service_.Port(service_.FindInstance(instance)));
    }

    testservice::TestService& service_;
    QenAPI::QenAPICore core_{true, true, false};
    QenAPI::SmartPtr<QenAPI::AuthContext> auth_;
    std::unique_ptr<lobby_test::LobbyPeer> peer_;
};

// B joins A's game through the relay of the game server: B's join request reaches A's session, whose
// answer admits B into both set-up screens, each showing both players. A third member of the game's
// group then claims to be the host towards B (StartGame) and to be B towards A (B ready): the sessions
// bind each sender to its routing id, so both are refused and change nothing. Both press Ready, A's
// start starts both games, whose traffic goes both ways through the relay (direct links are off: both
// programs share this machine under other ports), and when A's program ends B's game hears that the
// connection is lost.
TEST_F(OnlineGameEndToEnd, TheOtherProgramJoinsThroughTheRelayAndBothGamesStartAndEndTogether) {
    // Both programs are paced against the service's relay; a sanitizer build's slower frames miss the windows.
    if (kSanitizedBuild) GTEST_SKIP() << "paced two-program run: normal build only";
    Intruder intruder(service, root);
    ASSERT_NO_FATAL_FAILURE(intruder.Register());
    const int port = 20000 + static_cast<int>(std::random_device{}() % 1200) * 10;
    const fs::path a = Folder("a", "tester", "test", port), b = Folder("b", "tester2", "test2", port + 5);
    const fs::path aDone = root / "a.done", bDone = root / "b.done";
    Ends ends{{aDone}, {a / "quit", b / "quit"}};
    // Host; with both players in, a click on the screen's title (the chat entry's blinking caret leaves
    // with its focus) and the picture; then, once the intruder's readiness was refused, Ready (the game
    // starts once both are).
    const std::string hostKeys = std::string(kToTheGames) + ",100:click 860 760" + kHostCoop +
                                 ",[Client 1 admitted as 'tester2']+40:click 960 359,+20:shot setup,"
                                 "[Ignoring invalid ClientReady msg]+20:click 1199 757";
    // Each program plays on until the test has seen what it waits for, then ends as after its frames.
    constexpr int kFrames = 100000;
    ASSERT_EQ(
        std::system(
            ("(" + Command(a, hostKeys, kFrames, "", "-nop2p") + "; echo $? > '" + aDone.string() + "') &").c_str()),
        0);
    // B comes into the chat room after A, so that each room chat shows the same lines every time.
    ASSERT_TRUE(AwaitChatRoomMember()) << ReadAll(a / "out.txt");
    // The games screen, the listed game's row, Join; once in, the title and the picture; then, once the
    // intruder's start was ignored, Ready.
    const std::string joinKeys = std::string(kToTheGames) +
                                 ",300:click 860 760,340:click 699 327,350:click 659 741,"
                                 "[ClientJoined: client 1]+40:click 960 359,+20:shot joined,"
                                 "[Ignoring unexpected StartGame msg]+20:click 1199 757";
    ends.marks.push_back(bDone);
    ASSERT_EQ(
        std::system(
            ("(" + Command(b, joinKeys, kFrames, "", "-nop2p") + "; echo $? > '" + bDone.string() + "') &").c_str()),
        0);

    // Once both screens hold both players, before anyone is ready.
    EXPECT_TRUE(AwaitLine(a / "debug.txt", "Client 1 admitted as 'tester2'"));
    EXPECT_TRUE(AwaitLine(b / "debug.txt", "ClientJoined: client 1"));
    // Each program has drawn its picture of them.
    for (const fs::path& shot : {a / "shot-setup.png", b / "shot-joined.png"})
        for (int i = 0; i < 1500 && !fs::exists(shot); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::map<std::u16string, uint16_t> members = intruder.JoinTheGame();
    ASSERT_TRUE(members.count(u"tester") && members.count(u"tester2")) << members.size() << " members";
    intruder.Send(members.at(u"tester2"), 1, 10, 19, {});
    intruder.Send(members.at(u"tester"), 10, 1, 6, {1, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_TRUE(AwaitLine(b / "debug.txt", "Ignoring unexpected StartGame msg")) << "B started by a non-host";
    EXPECT_TRUE(AwaitLine(a / "debug.txt", "Ignoring invalid ClientReady msg")) << "A took B's readiness from another";

    // Both games play, their traffic both ways through the relay; then A's program ends, and B's once it
    // has heard of it.
    const int game = service.FindInstance("game");
    EXPECT_TRUE(AwaitLine(a / "debug.txt", "Server: Client 1 started", 6000)) << "B's game reached A's server";
    for (int i = 0; i < 6000 && (testservice::RelayedMessageCount(service, game, u"tester") <= 20 ||
                                 testservice::RelayedMessageCount(service, game, u"tester2") <= 20);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(a / "quit") << "";
    EXPECT_TRUE(AwaitLine(b / "debug.txt", "Client 1: the connection to the host is lost", 6000));
    std::ofstream(b / "quit") << "";
    ends.Wait();
    EXPECT_EQ(std::atoi(ReadAll(aDone).c_str()), 0) << ReadAll(a / "out.txt");
    EXPECT_EQ(std::atoi(ReadAll(bDone).c_str()), 0) << ReadAll(b / "out.txt");
    // Both players on both screens, neither ready, the room chat as each program met it.
    ExpectGolden(a / "shot-setup.png", "online_setup_host.png");
    ExpectGolden(b / "shot-joined.png", "online_setup_joined.png");
    const std::string aLog = ReadAll(a / "debug.txt"), bLog = ReadAll(b / "debug.txt");
    // A admitted B as client 1, and B heard of its own place from A.
    EXPECT_NE(aLog.find("Client 1 admitted as 'tester2'"), std::string::npos);
    EXPECT_NE(bLog.find("ClientJoined: client 1"), std::string::npos);
    // The forged readiness left A with B's own only; the forged start left B waiting for A's.
    EXPECT_EQ(Count(aLog, "ClientReady: client 1 ready"), 1u) << aLog;
    EXPECT_EQ(Count(bLog, "Starting game 'demo'"), 1u);
    EXPECT_LT(bLog.find("Ignoring unexpected StartGame msg"), bLog.find("Starting game 'demo'"));
    EXPECT_NE(aLog.find("Server: Client 1 started"), std::string::npos) << "B's game reached A's server";
    EXPECT_NE(bLog.find("Client 1: the connection to the host is lost"), std::string::npos);
    EXPECT_GT(testservice::RelayedMessageCount(service, game, u"tester"), 20u) << "host to joiner";
    EXPECT_GT(testservice::RelayedMessageCount(service, game, u"tester2"), 20u) << "joiner to host";
}

} // namespace
