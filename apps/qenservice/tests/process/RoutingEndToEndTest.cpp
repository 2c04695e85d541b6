// The routing road across two processes: the qenservice program serves, and
// this process runs two headless lobby clients on the online library, one in
// the clear and one over a peer-authenticated session. Every result comes
// back as a lobby event, drained on this (the game) thread.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/QenAPICore.h"
#include "online/core/ServerContext.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/core/tests/TestOps.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingGroupOps.h"
#include "platform/secret.h"

namespace {

// The process's state letter in /proc is 'T' (stopped by a signal) or 't'.
bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may itself contain spaces or ')', so the search
    // runs from the end. In "4242 (qenservice) T 1" the last ')' is at index 16 and the state
    // letter at 18. An unreadable file gives empty text and so false.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'T' || text[close + 2] == 't');
}

using namespace qenservice_test;
using namespace lobby_test;
using QenAPI::SmartPtr;

// Little-endian, as the event payloads store their ids: the bytes 34 12 give 0x1234.
uint16_t U16At(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Gives each test its own randomly numbered folder for the client's secret keys and the service's
// log. A test's local Child and lobby peers are destroyed before the fixture, so the folder
// outlives both processes' use of it.
class RoutingEndToEnd : public ::testing::Test {
protected:
    RoutingEndToEnd() {
        folder_ = ::testing::TempDir() + "/routing-e2e-" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(folder_);
        plat::SetSecretKeyFolder(folder_);
        QenAPI::AuthContext::RestoreBuiltInVerifierKey();
    }
    ~RoutingEndToEnd() override {
        // The core stops first, while the key folder is still set and present; only then is the
        // setting cleared and the folder deleted.
        core_.Stop();
        plat::SetSecretKeyFolder("");
        std::filesystem::remove_all(folder_);
    }
    // Starts a service; its first line.
    std::string Serve(Child& child, bool firewalled = false) {
        // Port 0 lets the service pick free ports, so a run does not collide with another service.
        // The log assertions depend on -verbose.
        std::vector<std::string> args = {QENSERVICE_BINARY, "-port", "0", "-verbose"};
        if (firewalled) args.push_back("-firewalled");
        // If the spawn fails, the pipe has no writer left, FirstLine returns an empty string and
        // the caller's ASSERT_GT on the chat port ends the test.
        EXPECT_TRUE(Start(child, args, LogFile()));
        return FirstLine(child.out, 20000);
    }
    std::string LogFile() const { return folder_ + "/qenservice.log"; }
    // Reads the file anew at each call, so it can be used while the service is still running and
    // writing.
    std::string Log() const {
        std::ifstream in(LogFile());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static QenAPI::IPAddr At(const std::string& line, const char* name) {
        // PortOf returns -1 for a missing name, which the cast would turn into port 65535; the
        // tests therefore assert the chat port before they use it.
        return QenAPI::test::Loopback(static_cast<uint16_t>(PortOf(line, name)));
    }
    // Blocks for up to 20 s to fetch a certificate from the auth instance. The context is returned
    // even when the login failed; the failure is then recorded by the EXPECT and the caller goes
    // on.
    SmartPtr<QenAPI::AuthContext> LogIn(const std::string& line) {
        SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(At(line, "auth"));
        servers->MarkShuffled();
        SmartPtr<QenAPI::AuthContext> context(new QenAPI::AuthContext);
        context->SetServerContext(servers);
        context->SetUserName(u"tester");
        context->SetPassword(u"test");
        context->AddHashFile(u"VESK3", QENSERVICE_BINARY);
        SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(context));
        login->Run(QenAPI::AsyncOp::ModeBlock, 20000);
        EXPECT_EQ(login->GetStatus(), QenAPI::WS_Success);
        return context;
    }

    QenAPI::test::RealTimeClock clock_;
    std::string folder_;

private:
    // Declared last, so it is destroyed before the clock and the folder name.
    QenAPI::QenAPICore core_{true, true, false};
};

// Takes two peers through one shared room in order. Each step uses ids from earlier ones: the
// client ids from Register, then the group id from the room's creation.
TEST_F(RoutingEndToEnd, RoomChatRelayListingsFirewallAndTheServiceClosing) {
    Child child;
    const std::string line = Serve(child);
    ASSERT_GT(PortOf(line, "chat"), 0) << line;
    const QenAPI::IPAddr chat = At(line, "chat");

    LobbyPeer a, b;
    a.connection->Connect(chat, 30000);
    ASSERT_EQ(a.StatusOf(kLobbyConnected), 0);
    const uint16_t ida = a.Register(u"alice");
    ASSERT_NE(ida, 0);
    // The login has to be finished and attached before Connect, because B's session is
    // authenticated while A's stays in the clear. The 2 is the type the service's log reports
    // below.
    b.connection->SetAuth(LogIn(line), 2);
    b.connection->Connect(chat, 30000);
    ASSERT_EQ(b.StatusOf(kLobbyConnected), 0);
    const uint16_t idb = b.Register(u"bob");
    ASSERT_NE(idb, 0);
    EXPECT_NE(Log().find("peer authentication of user 1001, type 2"), std::string::npos) << Log();

    // A makes the room and is in it; B joins and A hears of it.
    a.connection->CreateGroup(0xFFFF, u"Cellar", u"", 256, 0, 1, 0x603, a.Post(PostGroupCreated));
    const Seen* created = a.Await(kLobbyGroupCreated);
    ASSERT_NE(created, nullptr);
    // Guards the two reads below: four bytes of status, then two bytes of group id at offset 4.
    ASSERT_GE(created->payload.size(), 6u);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(created->payload.data()), 0);
    const uint16_t group = U16At(created->payload, 4);
    EXPECT_EQ(created->payload,
              Cat(Cat(I32Bytes(0), U16Bytes(group)), TextBytes("127.0.0.1:" + std::to_string(PortOf(line, "chat")))));
    b.connection->JoinGroup(group, u"", u"", 0, 0, b.Post(PostJoined));
    // Makes the module keep the finished operation behind the event, so its status and GroupId can
    // be checked directly. Setting it after the request is early enough, since events are drained
    // on this thread, in Await.
    b.module.takeOps = true;
    ASSERT_NE(b.Await(kLobbyJoined), nullptr);
    ASSERT_EQ(b.module.taken.size(), 1u);
    auto* join = dynamic_cast<QenAPI::RoutingJoinGroupOp*>(b.module.taken[0].get());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->GetStatus(), 0);
    EXPECT_EQ(join->GroupId, group);
    b.module.taken.clear();
    const Seen* arrived = a.Await(kLobbyClientJoined);
    ASSERT_NE(arrived, nullptr);
    // The payload is 79 bytes: the client id in the first two, then the name as a zero-terminated
    // string from byte 2. The remainder is covered by the length check only.
    ASSERT_EQ(arrived->payload.size(), 2u + 65 + 12);
    EXPECT_EQ(U16At(arrived->payload, 0), idb);
    EXPECT_STREQ(reinterpret_cast<const char*>(arrived->payload.data() + 2), "bob");

    // Chat to the room, relayed data to one client.
    a.connection->SendChatTo(u"hello", 0, group, nullptr);
    const Seen* said = b.Await(kLobbyChat);
    ASSERT_NE(said, nullptr);
    // Chat arrives as sender id, one zero byte and the text, whereas relayed data further down is
    // the sender id followed directly by the bytes.
    EXPECT_EQ(said->payload, Cat(Cat(U16Bytes(ida), Bytes{0}), TextBytes("hello")));
    // The zero bytes inside would cut the data short if it were handled as a string anywhere on
    // the way.
    const Bytes game = {0x0A, 0x00, 0x0B, 0x00, 0x0C};
    b.connection->SendDataTo(new QenAPI::ByteBuffer(game.data(), static_cast<uint32_t>(game.size()), false), 0, ida,
                             nullptr);
    const Seen* relayed = a.Await(kLobbyPeerData);
    ASSERT_NE(relayed, nullptr);
    EXPECT_EQ(relayed->payload, Cat(U16Bytes(idb), game));

    // A listing of a type B subscribed to, then withdrawn.
    const std::string type = "GAMEINFO" + std::to_string(group);
    // B's subscription is confirmed before A publishes, so the new listing has to reach B as an
    // event.
    b.connection->SubscribeDataObject(0xFFFF, type, 1, b.Post(PostSubscription));
    EXPECT_EQ(b.StatusOf(kLobbySubscribed), 0);
    const Bytes listing = {12, 1, 2, 3};
    a.connection->CreateDataObject(1, ida, type, u"GAME_Raid",
                                   new QenAPI::ByteBuffer(listing.data(), static_cast<uint32_t>(listing.size()), false),
                                   a.Post(PostGameInfoPublished));
    EXPECT_EQ(a.StatusOf(kLobbyGameInfoPublished), 0);
    const Seen* listed = b.Await(kLobbyObjectCreated);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->payload, listing);
    a.connection->DeleteDataObject(ida, type, u"GAME_Raid", nullptr);
    const Seen* withdrawn = b.Await(kLobbyObjectDeleted);
    ASSERT_NE(withdrawn, nullptr);
    // The name comes back without its "GAME_" prefix: "GAME_Raid" was published, "Raid" is
    // reported.
    EXPECT_EQ(withdrawn->payload, TextBytes("Raid"));

    // The service reaches A's listener.
    a.connection->DetectFirewall(0, 15000, 1, a.Post(PostFirewallTested));
    EXPECT_EQ(a.StatusOf(kLobbyFirewallTested), 0);

    // The service stops answering, requests wait, then it goes: both hear of
    // the loss, and the waiting requests end killed, posting nothing.
    ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
    // The stop is delivered asynchronously: wait until the process really stands still.
    for (int i = 0; i < 1000 && !IsStopped(child.pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(IsStopped(child.pid));
    // One completion is shared by all three requests, so its count must reach 3.
    SmartPtr<QenAPI::test::RecordingCompletion> ends(new QenAPI::test::RecordingCompletion);
    a.connection->GetMembersOfGroup(group, ends);
    b.connection->LeaveGroup(group, ends);
    b.connection->SendChat(u"anyone?", 1, {group}, ends);
    // Waits up to 1 s until A's one request and B's two are pending; killing the service earlier
    // could catch them before they were registered.
    for (int i = 0; i < 500 && (a.connection->PendingCount() < 1 || b.connection->PendingCount() < 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const size_t before = a.module.events.size() + b.module.events.size();
    // SIGKILL ends even a stopped process, while SIGTERM would wait for it to continue. The pid
    // stays set, so Child's destructor still reaps it.
    kill(child.pid, SIGKILL);
    EXPECT_NE(a.Await(kLobbyConnectionClosed), nullptr);
    EXPECT_NE(b.Await(kLobbyConnectionClosed), nullptr);
    for (int i = 0; i < 5000 && ends->Count() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(ends->Count(), 3u);
    for (const auto& call : ends->Calls())
        EXPECT_EQ(call.status, QenAPI::WS_Killed);
    // A last drain, so that an event wrongly posted by a killed request would be counted. Only the
    // two connection-closed events may have been added.
    a.module.Pump();
    b.module.Pump();
    EXPECT_EQ(a.module.events.size() + b.module.events.size(), before + 2);
}

TEST_F(RoutingEndToEnd, AFirewalledServiceReportsTheClientUnreachable) {
    Child child;
    const std::string line = Serve(child, true);
    ASSERT_GT(PortOf(line, "chat"), 0) << line;
    LobbyPeer a;
    a.connection->Connect(At(line, "chat"), 30000);
    ASSERT_EQ(a.StatusOf(kLobbyConnected), 0);
    ASSERT_NE(a.Register(u"alice"), 0);
    a.connection->DetectFirewall(0, 15000, 1, a.Post(PostFirewallTested));
    // The same request gives 0 in the test above; only the -firewalled option differs.
    EXPECT_EQ(a.StatusOf(kLobbyFirewallTested), -2514);
    // A is still connected here, so this also checks that an open client does not keep the service
    // from exiting with code 0.
    EXPECT_EQ(StopWithSigterm(child), 0);
    EXPECT_NE(a.Await(kLobbyConnectionClosed), nullptr);
}

} // namespace
