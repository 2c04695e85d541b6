// The join status screen against a host listening on loopback: its status
// lines, the request it sends, the replies it takes or refuses, cancelling.
#include <filesystem>

#include "SessionTestSupport.h"
#include "game/data/GameTables.h"
#include "game/data/TwoPartList.h"
#include "game/entity/TransportComposites.h"
#include "net/lobby/LANJoinStatus.h"

namespace session_test {
namespace {

// An inbox needs a message target as its owner; this one adds no behaviour of its own.
class Listener : public MessageTarget {};

// Runs the status screen against a real listener, but only the outgoing half uses the network:
// HostReceived() reads what the screen sent, while Reply() hands answers straight to the screen.
// Outcomes are read from the recorder after Deliver().
class LANJoinStatusTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Fixed texts for the tests to compare with; the %s receives the host's address. The loop
        // below skips the built strings.dat so that these stay in place.
        files["strings.dat"] = "Strings\n{\n    first x\n    ConnectingTo Connecting to %s\n    SendingJoin Sending\n"
                               "    Waiting Waiting\n    CouldntConnect No link\n    GameFull Full\n"
                               "    IncorrectVersion Version\n    IncorrectPassword Password\n}\n";
        // The tables a player's loadout and the map reads.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat" && entry.path().filename() != "strings.dat")
                UseBuilt(entry.path().filename().string());
        // Built only after every data file is in place. The registered pointer is not the owner,
        // so TearDown() unregisters it before destroying the tables.
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        // Process id 1234 gives 1234 % 500 = 234, times 4 is 936, so port 21936. The highest
        // possible value is 22996.
        port = static_cast<uint16_t>(21000 + (::getpid() % 500) * 4);
        hostListener = TransportRef<ServerTransport>::Adopt(new ServerTransport);
        ASSERT_TRUE(hostListener->Open(port));
        game.hostAddress = Loopback(1);
        game.hostPort = port;
        game.maxPlayers = 10;
        link = TransportRef<ClientTransport>::Adopt(new ClientTransport);
        status = new LANJoinStatus(nullptr, GameSize{64, 64}, 0);
        fake->PushPrompt(status);
        Add(status, "container 6 0 0 ((ctrStatus 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 255 "
                    "255))");
    }
    // The prompt stack is emptied first, because the screen on it was started with the link that
    // is released next.
    void TearDown() override {
        while (fake->stack.Top())
            fake->stack.Pop(false);
        link.Reset();
        hostListener.Reset();
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }
    // Gives an empty list when the screen has no status list, so a missing control shows up as a
    // failed comparison and not as a crash.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        if (TwoPartList* list = status->StatusList())
            for (int32_t i = 0; i < list->RowCount(); ++i)
                lines.emplace_back(list->RowText(i));
        return lines;
    }
    // What the host's listener got, after a few polls.
    std::vector<std::unique_ptr<NetMessage>> HostReceived() {
        Listener owner;
        NetInbox inbox(owner);
        // Stops at the first poll that brings something and otherwise gives up after 50 polls,
        // about 100 ms. A test expecting nothing waits the full time.
        for (int i = 0; i < 50 && inbox.Count() == 0; ++i) {
            hostListener->Poll(inbox);
            plat::Sleep(2);
        }
        std::vector<std::unique_ptr<NetMessage>> out;
        for (int32_t i = 0; i < inbox.Count(); ++i) {
            // The inbox is local and ends with this call, so the messages are cloned out of it.
            // The stream flag is set on the clone separately, as a test checks it.
            out.emplace_back(inbox.At(i)->Clone());
            out.back()->viaStream = inbox.At(i)->viaStream;
        }
        return out;
    }
    void Reply(const std::vector<uint8_t>& payload, uint32_t from = Loopback(1)) {
        NetMessage m;
        m.Set(1, kSessionNoId, kSessionHostId, kSessionJoinReply, payload.data(),
              static_cast<uint32_t>(payload.size()));
        // The origin is what separates the host's answer from a stranger's; by default it is the
        // address the game is listed under.
        m.originAddress = from;
        status->Receive(m);
    }
    // Builds the reply from a host setup with three players numbered 0 to 2, so id should name one
    // of those.
    std::vector<uint8_t> Admission(int32_t id, uint32_t mods) {
        GameSetup host;
        host.SetMap("demo");
        for (int32_t i = 0; i < 3; ++i) {
            auto* p = new PlayerInfo;
            p->Set(("p" + std::to_string(i)).c_str(), i, i, 0, 0, 0, 0, 0, 0);
            host.AddPlayer(p);
        }
        std::vector<uint8_t> reply = BuildJoinAdmission(id, host, {});
        // The mod count occupies bytes 1066 to 1069 and ends the fixed part. With 2 mods the reply
        // is 1070 + 2 * 36 = 1142 bytes, the added entries being zeros; with none it is cut to
        // exactly 1070.
        PutU32(reply.data() + 1066, mods);
        reply.resize(1070 + 36 * mods);
        return reply;
    }

    std::unique_ptr<GameTables> tables;
    uint16_t port = 0;
    TransportRef<ServerTransport> hostListener;
    TransportRef<ClientTransport> link;
    GameSetup game;
    // Not owned by the fixture: it is usable only until TearDown() empties the prompt stack.
    LANJoinStatus* status = nullptr;
};

TEST_F(LANJoinStatusTest, TheStatusRunsFromConnectingToWaitingAndTheRequestArrives) {
    services.lanName = "joiner";
    services.missions = {"extra"};
    status->Start(recorder.get(), game, nullptr, link.get(), "pw");
    // Nothing is polled or delivered between the two calls, so Start() itself connects, sends and
    // reaches the waiting line.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Connecting to 127.0.0.1", "Sending", "Waiting"}));
    EXPECT_TRUE(status->RequestSent());
    const auto got = HostReceived();
    ASSERT_EQ(got.size(), 1u);
    const NetMessage& request = *got[0];
    EXPECT_EQ(request.type, kSessionJoinReq);
    EXPECT_EQ(request.target, kSessionHostId);
    // Compared as 16 bits, so it makes no difference how the id was widened to the 32-bit sender
    // field.
    EXPECT_EQ(static_cast<uint16_t>(request.sender), kSessionNoId);
    EXPECT_TRUE(request.viaStream);
    // 80 fixed bytes plus one 32-byte mission name. The player name is at 0, the password at 30
    // and the first mission at 80.
    ASSERT_EQ(request.payload.Size(), 112u);
    EXPECT_EQ(FieldText(request.payload.Data(), 30), "joiner");
    EXPECT_EQ(FieldText(request.payload.Data() + 30, 32), "pw");
    EXPECT_EQ(request.payload.Data()[67], 2);
    EXPECT_EQ(FieldText(request.payload.Data() + 80, 32), "extra");
}

TEST_F(LANJoinStatusTest, ARefusedPortShowsCouldntConnectThenFails) {
    // Closing the listener frees the port, so the connection attempt finds nobody there.
    hostListener.Reset();
    status->Start(recorder.get(), game, nullptr, link.get(), "");
    ASSERT_EQ(services.prompts, std::vector<std::string>{"No link"});
    EXPECT_FALSE(status->RequestSent());
    // The failure reaches the owner once the prompt is acknowledged, which this message stands
    // for.
    status->HandleMessage(kPromptOkayCode, 0, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kJoinFailed}));
}

TEST_F(LANJoinStatusTest, RepliesAreCheckedAgainstTheirLength) {
    status->Start(recorder.get(), game, nullptr, link.get(), "");
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        bool taken;
    };
    std::vector<uint8_t> twoMods = Admission(1, 2);
    std::vector<uint8_t> withName = twoMods;
    withName.push_back(0);
    std::vector<uint8_t> short1100 = Admission(1, 2);
    // Still claims two mods, which need 1142 bytes, but ends 42 bytes early.
    short1100.resize(1100);
    std::vector<uint8_t> tooShort = Admission(1, 0);
    // One byte less than the fixed part, so even the mod count is incomplete.
    tooShort.resize(1069);
    const Case cases[] = {
        {"1069 bytes", tooShort, false},
        {"two mods in 1100 bytes", short1100, false},
        {"1070 bytes, no mods", Admission(1, 0), true},
        {"two mods in 1142 bytes", twoMods, true},
        {"two mods and an empty name", withName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->codes.clear();
        // A marker value: the last case ends in a single zero byte, an empty name, and must
        // replace it.
        services.setup.scenarioName = Str("before");
        debug.clear();
        Reply(c.reply);
        Deliver();
        // A taken reply gives two codes, 7 and the result; an ignored one gives none and leaves a
        // log line instead.
        EXPECT_EQ(recorder->codes.size(), c.taken ? 2u : 0u);
        EXPECT_EQ(Logged("Ignoring invalid join reply"), !c.taken);
    }
    EXPECT_STREQ(services.setup.scenarioName.Text(), "") << "the last reply's empty name";
}

TEST_F(LANJoinStatusTest, AnAdmissionPreparesTheSetup) {
    status->Start(recorder.get(), game, nullptr, link.get(), "");
    // The same reply as the accepted one below, differing only in its origin, so the address alone
    // decides.
    Reply(Admission(2, 0), Loopback(9));
    Deliver();
    EXPECT_TRUE(recorder->codes.empty()) << "an admission from another address";
    Reply(Admission(2, 0));
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kJoinSucceeded}));
    const GameSetup& setup = services.setup;
    EXPECT_EQ(setup.host, 0);
    EXPECT_EQ(setup.multiplayer, 1);
    const PlayerInfo* local = setup.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    // The local player is the one whose id the admission carried, 2 here, out of the three the
    // reply lists.
    EXPECT_EQ(local->clientId, 2);
    EXPECT_EQ(static_cast<uint32_t>(local->playerId), Loopback(1));
}

TEST_F(LANJoinStatusTest, RefusalsShowTheirTextThenFail) {
    status->Start(recorder.get(), game, nullptr, link.get(), "");
    // The result numbers select the GameFull, IncorrectVersion and IncorrectPassword texts set in
    // SetUp().
    const std::pair<uint32_t, const char*> cases[] = {{1, "Full"}, {2, "Version"}, {3, "Password"}};
    for (const auto& [result, text] : cases) {
        services.prompts.clear();
        Reply(BuildJoinRefusal(result), Loopback(7));
        EXPECT_TRUE(services.prompts.empty()) << "a refusal from another machine";
        Reply(BuildJoinRefusal(result));
        EXPECT_EQ(services.prompts, std::vector<std::string>{text});
    }
    recorder->codes.clear();
    status->HandleMessage(kPromptOkayCode, 0, 0);
    Deliver();
    // One pair after three refusals: the single acknowledgement reports the failure, not each
    // refusal.
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kJoinFailed}));
}

TEST_F(LANJoinStatusTest, CancellingSendsJoinCancelOnlyOnceTheRequestWent) {
    // Before the link opened: nothing to the host.
    status->SetOwner(recorder.get(), kJoinSucceeded, kJoinCancelled, kJoinFailed);
    // Start() has not run, so the owner and its codes were set by hand; the cancel is still
    // reported to the owner.
    status->HandleMessage(kStatusCancelCode, 0, 0);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kJoinCancelled}));
    EXPECT_TRUE(HostReceived().empty());
    recorder->codes.clear();
    status->Start(recorder.get(), game, nullptr, link.get(), "");
    // Also takes the join request off the listener, so the next HostReceived() can only show what
    // the cancel sent.
    ASSERT_EQ(HostReceived().size(), 1u);
    status->HandleMessage(kStatusCancelCode, 0, 0);
    Deliver();
    const auto got = HostReceived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->type, kSessionJoinCancel);
    EXPECT_EQ(got[0]->target, kSessionHostId);
    EXPECT_EQ(static_cast<uint16_t>(got[0]->sender), kSessionNoId);
    EXPECT_EQ(got[0]->payload.Size(), 0u);
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kJoinCancelled}));
}

} // namespace
} // namespace session_test
