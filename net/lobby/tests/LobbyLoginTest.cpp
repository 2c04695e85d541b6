// The lobby client against the test service on loopback: the service
// directory fills its servers, the login posts its status, the password
// change returns its own, and a registration starts the reachability test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "engine/EngineGlobals.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/AsyncSocket.h"
#include "online/core/QenAPICore.h"
#include "online/services/AuthContext.h"
#include "online/services/ServerOp.h"
#include "online/testservice/Routing.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/tests/TempDir.h"

namespace {

using lobby::LobbyClient;
using namespace lobby_test;

// Statuses the test service's login answers with; LoginStatus hands them on unchanged. They differ
// so that a test can tell a wrong password from a name the service does not know.
constexpr int32_t kBadPassword = -1507;
constexpr int32_t kUnknownUser = -1506;

// Reads in chunks of 4096 bytes until fread returns 0, in binary mode so that no byte is
// translated. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// An event's status is the first four bytes of its payload. They are copied out because a byte
// buffer promises no alignment for an int32_t. A shorter payload gives 0, which reads as success.
int32_t StatusOf(const Seen& event) {
    int32_t status = 0;
    if (event.payload.size() >= 4) std::memcpy(&status, event.payload.data(), 4);
    return status;
}

// Each test gets its own core, service and game folder, but the lobby client, its hooks and the
// firewall state belong to the whole process. Events reach the listener only while the test thread
// pumps, which WaitFor does. A test begins with ReadServiceDirectory, because the later steps take
// their servers from the lists it fills.
class OnlineClient : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock starts again before the library's threads read it.
        plat::headless::Reset();
        // The core sits in an optional so that it is built here, after the reset; a plain member
        // would be built with the fixture, before SetUp runs. It also has to be filled before the
        // first ASSERT: gtest runs TearDown even after SetUp fails, and TearDown dereferences it.
        core.emplace(true, true, false);
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        // The current folder is shared by the whole process, so the old one is kept for TearDown
        // to restore.
        previousFolder_ = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(game.path()));
        game.Write("data/kver.pub", ReadFile(VESK_TESTSERVICE_DATA "/kver.pub"));
        // The running service's own port goes into the ini: if the directory instance had port
        // 40000, the entry would end in :40000. Both files are written before the client is
        // created.
        game.Write("vesk.ini", "[DirectoryServers]\nServer1=127.0.0.1:" +
                                   std::to_string(service.Port(service.FindInstance("dir"))) + "\n");
        // The lambda reads netPort each time it is called, so a test can still change the port
        // after SetUp has run. Being static, netPort needs no capture.
        lobby::SetLobbyHooks({nullptr, nullptr, nullptr, [] { return netPort; }});
        LobbyClient::CreateInstance();
        client = LobbyClient::Instance();
        ASSERT_NE(client, nullptr);
        // Links the listener behind the client; WaitFor looks for events nowhere else.
        client->next = &listener;
    }
    void TearDown() override {
        // The client goes first, while the core and the service it uses still run. The hooks,
        // firewall state, folder and netPort outlive the fixture object, so they are put back by
        // hand: a firewall state left known, for example, would keep the next test's registration
        // from starting a reachability test.
        LobbyClient::ReleaseInstance();
        core->Stop();
        service.Stop();
        lobby::SetLobbyHooks({});
        lobby::SetQenFirewallState(lobby::kFirewallUntested);
        plat::SetCurrentDirectory(previousFolder_);
        netPort = -1;
    }
    // Pumps until an event of the type reaches the listener; its index, -1 after the wait.
    int WaitFor(int32_t type) {
        // 5000 rounds with a sleep of 2 ms make a wait of at least 10 seconds of real time,
        // whatever the test clock says.
        for (int i = 0; i < 5000; ++i) {
            client->Pump();
            // The search starts at seen_, and a hit moves seen_ just past itself. With events A, B
            // and seen_ at 0, waiting for B returns 1 and sets seen_ to 2, so a later wait for A
            // no longer finds the one at 0. Waits therefore have to follow the order of arrival,
            // and two waits for one type take two different events.
            for (size_t k = seen_; k < listener.events.size(); ++k)
                if (listener.events[k].type == static_cast<uint32_t>(type)) {
                    seen_ = k + 1;
                    return static_cast<int>(k);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void ReadServiceDirectory(const char* user, const char* password) {
        client->SetLogin(user, password);
        client->QueryServiceDirectory(client->Queue());
        const int at = WaitFor(kLobbyDirectoryRead);
        ASSERT_GE(at, 0);
        ASSERT_EQ(client->AuthServers()->Count(), 1u);
    }
    // Returns 1 when no event came in time, which is neither success nor one of the two codes
    // above, so a missing event also fails the comparison.
    int32_t LoginStatus() {
        client->Login(client->Queue());
        const int at = WaitFor(lobby::kLobbyLoggedIn);
        return at < 0 ? 1 : StatusOf(listener.events[static_cast<size_t>(at)]);
    }
    // Changes only what the client will send at its next login, not what the service has stored.
    void SetPassword(const char16_t* password) { client->Auth()->SetPassword(password); }
    // The reachability requests the routing server took, each from its type bytes on.
    std::vector<testservice::Bytes> DetectRequests(int instance) {
        std::vector<testservice::Bytes> out;
        for (const auto& entry : service.Transcript(instance)) {
            // An entry with no plain form is read from its raw bytes with the first two skipped.
            // If it has two bytes or fewer, m is empty and the size check below drops it. The
            // conditional yields a temporary, which the const reference keeps alive for the round.
            const testservice::Bytes& m = entry.plain.empty() && entry.bytes.size() > 2
                                              ? testservice::Bytes(entry.bytes.begin() + 2, entry.bytes.end())
                                              : entry.plain;
            // Only what the service received counts, not its answers. The 7 and 18 are the same
            // pair that the retry test puts into its message key.
            if (entry.incoming && m.size() >= 3 && m[0] == 3 && m[1] == 7 && m[2] == 18) out.push_back(m);
        }
        return out;
    }

    // The reachability test listens on the game port + 1; -1 makes that an ephemeral port, so the
    // tests that run side by side never take each other's listening port.
    static inline int32_t netPort = -1;
    std::optional<QenAPI::QenAPICore> core;
    testservice::TestService service;
    plat::test::TempDir game;
    RecordingTarget listener;
    LobbyClient* client = nullptr;

private:
    std::string previousFolder_;
    size_t seen_ = 0;
};

TEST_F(OnlineClient, TheServiceDirectoryNamesEveryKindOfServerAndTheVersionIsAccepted) {
    ReadServiceDirectory("tester", "test");
    EXPECT_EQ(client->ProfileServers()->Count(), 1u);
    ASSERT_EQ(client->ChatServers().size(), 1u);
    EXPECT_EQ(client->ChatServers()[0]->address.GetPort(), service.Port(service.FindInstance("chat")));
    // The two game servers are expected in a fixed order, and comparing ports ties each entry to
    // its own instance of the service.
    ASSERT_EQ(client->GameServers().size(), 2u);
    EXPECT_EQ(client->GameServers()[0]->address.GetPort(), service.Port(service.FindInstance("game")));
    EXPECT_EQ(client->GameServers()[1]->address.GetPort(), service.Port(service.FindInstance("game2")));
    EXPECT_FALSE(client->VersionRejected());
    EXPECT_TRUE(client->HasMotd());
    EXPECT_STREQ(client->Motd().Text(), "Welcome to the Vesk test service.");
    EXPECT_EQ(client->Auth()->GetUserName(), u"tester");
}

TEST_F(OnlineClient, TheLoginPostsItsStatus) {
    ReadServiceDirectory("tester", "test");
    EXPECT_EQ(LoginStatus(), 0);
    SetPassword(u"wrong");
    EXPECT_EQ(LoginStatus(), kBadPassword);
    // The password is still the wrong one here, so this status shows that an unknown name is
    // reported ahead of a bad password.
    client->Auth()->SetUserName(u"nobody");
    EXPECT_EQ(LoginStatus(), kUnknownUser);
}

TEST_F(OnlineClient, AKilledLoginPostsNothing) {
    ReadServiceDirectory("tester", "test");
    service.SetSwitch(service.FindInstance("auth"), {testservice::Action::AcceptMute, 0, -1, {}});
    // The kill has to come from a second thread while Login is under way on this one; the 300 ms
    // give the login time to reach the mute service. Nothing between here and the join may return
    // early, since destroying a thread that is still joinable ends the process.
    std::thread killer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client->KillLogin();
        // The login's receive ends at once rather than at its own limit.
        service.CloseConnections(service.FindInstance("auth"));
    });
    client->Login(client->Queue());
    killer.join();
    // Absence can only be checked for a limited time: at least 100 ms of pumping gives a late
    // event its chance. The loop after it goes through every event from the start, regardless of
    // seen_.
    for (int i = 0; i < 50; ++i) {
        client->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const auto& event : listener.events)
        EXPECT_NE(event.type, static_cast<uint32_t>(lobby::kLobbyLoggedIn));
}

// A service that takes the login's connection and never answers: the login ends by itself, at the
// library's limit for one step (a minute of real time, since socket waits do not follow the test
// clock), with the time-out status, and never hangs.
TEST_F(OnlineClient, ALoginToAMuteServiceEndsWithTheTimeOut) {
    ReadServiceDirectory("tester", "test");
    service.SetSwitch(service.FindInstance("auth"), {testservice::Action::AcceptMute, 0, -1, {}});
    const auto start = std::chrono::steady_clock::now();
    const int32_t status = LoginStatus();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, static_cast<int32_t>(QenAPI::WS_TimedOut));
    // The limit is in milliseconds, so a limit of 60000 allows 2 * 60000 / 1000 = 120 seconds.
    EXPECT_LT(waited, std::chrono::seconds(2 * QenAPI::ServerOp::kDefaultStepTimeout / 1000));
}

TEST_F(OnlineClient, AChangedPasswordIsTheOneTheNextLoginNeeds) {
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    // The result is the return value, with no event to wait for. The client keeps its old password
    // after a successful change, which is why the next login fails until SetPassword is called.
    EXPECT_EQ(client->ChangePassword("fresh", nullptr), 0);
    EXPECT_EQ(LoginStatus(), kBadPassword);
    SetPassword(u"fresh");
    EXPECT_EQ(LoginStatus(), 0);

    service.SetSwitch(service.FindInstance("profile"), {testservice::Action::Status, -2605, 1, {}});
    // The status comes back in 16 bits without a sign: -2605 is expected as 65536 - 2605 = 62931.
    EXPECT_EQ(client->ChangePassword("again", nullptr), static_cast<uint16_t>(-2605));
}

TEST_F(OnlineClient, APasswordChangeToASilentServerTimesOut) {
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    service.SetSwitch(service.FindInstance("profile"), {testservice::Action::AcceptMute, 0, -1, {}});
    // The change's own limit ends it, not the library's longer step limits.
    EXPECT_EQ(client->ChangePassword("again", nullptr), static_cast<uint16_t>(QenAPI::WS_TimedOut));
}

TEST_F(OnlineClient, ARegistrationStartsOneReachabilityTestAndItsAnswerIsKept) {
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    const int chat = service.FindInstance("chat");
    {
        // The settings are shared with the running service, so they change under its lock. The
        // block ends the lock before Connect needs the service to answer.
        auto lock = service.Lock();
        testservice::RoutingSettingsOf(service, chat).firewalled = true;
    }
    lobby::QenChatRoom* room = client->TheChatRoom();
    room->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    EXPECT_TRUE(client->ConnectionTestRunning());
    ASSERT_GE(WaitFor(kLobbyFirewallTested), 0);
    EXPECT_EQ(lobby::QenFirewallState(), lobby::kFirewallBlocked);
    EXPECT_FALSE(client->ConnectionTestRunning());
    // Once the state is known a registration starts nothing.
    room->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    EXPECT_FALSE(client->ConnectionTestRunning());
}

TEST_F(OnlineClient, TheReachabilityTestListensOnTheGamePortPlusOneAndAllowsFifteenSeconds) {
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    // A port that was free a moment ago stands for the game port + 1. It is taken below the system's
    // range for outgoing connections, which the tests running beside this one draw from.
    std::random_device seed;
    uint16_t port = 0;
    for (int tries = 0; tries < 50 && port == 0; ++tries) {
        // Candidates run from 21000 to 31999. The first one that binds ends the loop, and port
        // stays 0 if all 50 tries fail. The probe is closed each time, or the client could not
        // listen on the port itself.
        const uint16_t candidate = static_cast<uint16_t>(21000 + seed() % 11000);
        QenAPI::SmartPtr<QenAPI::AsyncSocket> probe(new QenAPI::AsyncSocket(QenAPI::AsyncSocket::Stream));
        if (probe->Bind(candidate, false) == QenAPI::WS_Success) port = candidate;
        probe->Close();
    }
    ASSERT_GT(port, 1);
    // The client adds 1 to the game port: for a free port 25001 the hook has to return 25000.
    netPort = port - 1;
    client->TheChatRoom()->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyFirewallTested), 0);
    // The service's connect-back found the game listening: the port was opened before the request.
    EXPECT_EQ(lobby::QenFirewallState(), lobby::kFirewallReachable);
    const std::vector<testservice::Bytes> requests = DetectRequests(service.FindInstance("chat"));
    ASSERT_EQ(requests.size(), 1u);
    const testservice::Bytes& m = requests[0];
    ASSERT_EQ(m.size(), 9u);
    // Three type bytes, two for the port and four for the limit make the nine. Both numbers are
    // little-endian: 25001 is 0x61A9 and arrives as A9 61, 15000 is 0x3A98 and arrives as 98 3A 00
    // 00.
    EXPECT_EQ(m[3] | (m[4] << 8), port);
    EXPECT_EQ(static_cast<uint32_t>(m[5] | (m[6] << 8) | (m[7] << 16) | (m[8] << 24)), 15000u);
}

TEST_F(OnlineClient, AnUnclearReachabilityAnswerIsTriedAgainAtTheNextRegistrationButNeverTwiceAtOnce) {
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    const int chat = service.FindInstance("chat");
    const testservice::MessageKey detect{testservice::Form::Small, 7, 18};
    // Counts over the whole transcript at each call, so the number is a running total: 1 after the
    // first test, 2 after the second.
    auto detections = [&] { return DetectRequests(chat).size(); };
    // The -2500 is an answer that settles nothing, so the state stays untested. The delay keeps
    // the first test open long enough for the second registration to arrive during it. The key
    // confines both switches to the detection message, so registrations are answered as usual.
    service.SetSwitch(chat, {testservice::Action::Status, -2500, 1, detect});
    service.SetSwitch(chat, {testservice::Action::Delay, 400, 1, detect});
    lobby::QenChatRoom* room = client->TheChatRoom();
    room->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    ASSERT_TRUE(client->ConnectionTestRunning());
    // A registration while the test runs starts no second one.
    LobbyPayload().I32(0).U16(room->OwnClientId()).Post(*client->Queue(), kLobbyRegistered);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    ASSERT_GE(WaitFor(kLobbyFirewallTested), 0);
    EXPECT_EQ(lobby::QenFirewallState(), lobby::kFirewallUntested);
    EXPECT_EQ(detections(), 1u);
    {
        auto lock = service.Lock();
        testservice::RoutingSettingsOf(service, chat).firewalled = true;
    }
    room->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyFirewallTested), 0);
    EXPECT_EQ(lobby::QenFirewallState(), lobby::kFirewallBlocked);
    EXPECT_EQ(detections(), 2u);
}

// Global so that the hook's lambda can read it without a capture.
bool gInGame = false;

TEST_F(OnlineClient, WhileAGameRunsEachRegisteredRoomKeepsItsServerEvery240Seconds) {
    std::mutex lock;
    std::vector<std::string> sent;
    // The log function may run on another thread than the test, hence the mutex around sent.
    // Comparing rfind at position 0 with 0 keeps only lines that begin with the text.
    service.SetLog([&](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        if (line.rfind("routing data", 0) == 0) sent.push_back(line);
    });
    // This call replaces the whole set of hooks, so the port hook from SetUp has to be given
    // again.
    lobby::SetLobbyHooks({nullptr, nullptr, [] { return gInGame; }, [] { return netPort; }});
    ReadServiceDirectory("tester", "test");
    ASSERT_EQ(LoginStatus(), 0);
    client->TheChatRoom()->Connect(client->ChatServers()[0]->address, false);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    client->TheGameRoom()->Connect(client->GameServers()[0]->address, true);
    ASSERT_GE(WaitFor(kLobbyRegistered), 0);
    ASSERT_TRUE(client->TheChatRoom()->IsRegistered() && client->TheGameRoom()->IsRegistered());
    // Data already sent needs a moment to reach the service's log. The sleep comes before the
    // lock, so that the log function can add lines meanwhile.
    auto sentCount = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard<std::mutex> hold(lock);
        return sent.size();
    };

    // From here the clock moves only when told to. The 300 seconds that pass outside a game must
    // not count towards the interval.
    plat::headless::FreezeClock(5000);
    gInGame = false;
    client->PollQenRooms();
    plat::headless::SetTime(5000 + 300000);
    client->PollQenRooms();
    gInGame = true;
    // The first call in a game only starts the timer.
    client->PollQenRooms();
    // The timer started at 305000. At 545000 exactly 240000 ms have passed and nothing is sent
    // yet; one more millisecond makes both rooms send, so the interval has to be exceeded, not
    // just reached.
    plat::headless::AdvanceTime(240000);
    client->PollQenRooms();
    EXPECT_EQ(sentCount(), 0u);
    plat::headless::AdvanceTime(1);
    client->PollQenRooms();
    // Cleared before the checks below, so the global is back to false even if one of them ends the
    // test.
    gInGame = false;
    const std::string game = "routing data from client " + std::to_string(client->TheGameRoom()->OwnClientId()) +
                             " to " + std::to_string(client->TheGameRoom()->OwnClientId()) + ": 1 bytes (zero)";
    const std::string chat = "routing data from client " + std::to_string(client->TheChatRoom()->OwnClientId()) +
                             " to " + std::to_string(client->TheChatRoom()->OwnClientId()) + ": 1 bytes (zero)";
    ASSERT_EQ(sentCount(), 2u);
    std::lock_guard<std::mutex> hold(lock);
    // The two rooms are connected to different servers, so their lines may be logged in either
    // order.
    EXPECT_TRUE((sent == std::vector<std::string>{game, chat}) || (sent == std::vector<std::string>{chat, game}))
        << sent[0] << " / " << sent[1];
    // The service outlives this test body, while the log function refers to its local variables.
    service.SetLog(nullptr);
}

} // namespace
