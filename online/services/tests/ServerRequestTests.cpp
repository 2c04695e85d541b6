// Requests with fail-over against the loopback service, each case in both modes.
#include <gtest/gtest.h>

#include <vector>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthContext.h"
#include "online/services/ServerRequestOp.h"
#include "online/services/tests/OnlineFixture.h"

namespace QenAPI::test {
namespace {

using testservice::Action;
using testservice::Exchange;
using testservice::Form;
using testservice::Switch;

// Sends small probe requests through the fail-over logic and checks the final status, the servers
// tried and the order in which the context leaves them. The fixture starts servers that answer the
// probe and puts their addresses into a context; the op notes the server of each attempt. Each
// test runs once asynchronously and once blocking, and both must give the same result. The session
// tests add an authentication context and a fake handshake, to see when a stored session is used
// and when a new handshake is made.
constexpr uint16_t kProbeService = 99;
constexpr uint16_t kAnswerTag = 1;   // answered with u32 100 + the instance
constexpr uint16_t kAnswerShort = 2; // answered with two bytes
constexpr uint16_t kAnswerNine = 3;  // answered with the notice's first eight bytes and one more

// Sends one request of the probe service and reads a u32 from the reply.
class ProbeOp : public ServerRequestOp {
public:
    using ServerRequestOp::ServerRequestOp;
    uint16_t type = kAnswerTag;
    uint32_t value = 0;
    // One entry for each request built, so a server that is tried twice appears twice.
    std::vector<IPAddr> tried;

protected:
    // Called anew for each attempt, so the message is rebuilt every time. The returned status asks
    // the base class to wait for a reply.
    WSStatus GetNextRequest() override {
        tried.push_back(GetCurrentServer());
        WriteBuffer writer(RequestLengthField(), true);
        writer.AppendByte(5);
        writer.AppendShort(kProbeService);
        writer.AppendShort(type);
        SetRequest(writer.ToByteBuffer(true));
        return WS_ServerReq_Recv;
    }
    // A reply too short for the u32 is not reported from here; the short-reply test expects the op
    // to end with WS_ServerReq_UnpackFailure.
    WSStatus CheckResponse() override {
        ReadBuffer reader(GetReply()->GetData(), GetReply()->GetLength());
        value = reader.ReadLong();
        return WS_Success;
    }
    // Leaves tried alone, so the record covers all attempts of a run.
    void Reset() override { value = 0; }
};

class ServerRequest : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Async() const { return GetParam(); }

    // Servers S1..Sn that answer the probe, in a context that is not shuffled.
    void AddServers(int n) {
        for (int i = 0; i < n; ++i) {
            const int instance = Add("s" + std::to_string(i + 1));
            servers.push_back(instance);
            // The instance is captured by value because the handler outlives this loop. The reply
            // is a little-endian u32, so instance 2 answers 66 00 00 00 in hex, which is 102.
            service.Register(instance, Form::Request, kProbeService, kAnswerTag, [instance](Exchange& e) {
                e.Reply({static_cast<uint8_t>(100 + instance), 0, 0, 0});
            });
            service.Register(instance, Form::Request, kProbeService, kAnswerShort, [](Exchange& e) {
                e.Reply({0x01, 0x02});
            });
            service.Register(instance, Form::Request, kProbeService, kAnswerNine, [](Exchange& e) {
                e.Reply({1, 0, 0, 0, 15, 0, 0, 0, 0});
            });
        }
        Start();
        context = new ServerContext;
        for (int instance : servers)
            context->AddAddress(Addr(instance));
    }
    // A copy of the context's present order, which shows how finished requests have moved the
    // servers.
    std::vector<IPAddr> Order() {
        std::vector<IPAddr> order;
        context->CopyServerList(order);
        return order;
    }
    // Takes positions in the servers list counted from 0, not instance numbers: {2, 0, 1} means
    // S3, S1, S2.
    std::vector<IPAddr> Addrs(std::initializer_list<int> indexes) {
        std::vector<IPAddr> out;
        for (int i : indexes)
            out.push_back(Addr(servers[static_cast<size_t>(i)]));
        return out;
    }
    SmartPtr<ProbeOp> Probe(uint16_t type = kAnswerTag) {
        SmartPtr<ProbeOp> op(new ProbeOp(context));
        op->type = type;
        return op;
    }
    // Counts the transcript's entries, so zero means that the server exchanged no message at all.
    size_t Messages(int instance) { return service.Transcript(instance).size(); }

    std::vector<int> servers;
    SmartPtr<ServerContext> context;
};

INSTANTIATE_TEST_SUITE_P(Modes, ServerRequest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST_P(ServerRequest, ShuffledOrderFailsOverAndKeepsWorkingServersFirst) {
    plat::headless::SetWallClock(1000); // shuffles S1, S2, S3 to S2, S3, S1
    AddServers(3);
    Refuse(servers[1]);
    SmartPtr<ProbeOp> op = Probe();
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->value, 100u + servers[2]);
    ASSERT_FALSE(op->tried.empty()); // asynchronously the request is built before the connect has ended
    EXPECT_EQ(op->tried.back(), Addr(servers[2]));
    EXPECT_EQ(op->GetServerAddr(), Addr(servers[1])); // the copy's first, though it failed
    EXPECT_EQ(op->GetLastServerError(), 10061);
    // From S2, S3, S1 the refusing S2 goes to the end, which leaves S3, S1, S2.
    EXPECT_EQ(Order(), Addrs({2, 0, 1}));

    SmartPtr<ProbeOp> next = Probe();
    EXPECT_EQ(RunOp(next, Async()), WS_Success);
    // The second request starts from the order the first one left, without another shuffle, and so
    // succeeds at its first server.
    EXPECT_EQ(next->tried, Addrs({2}));
    EXPECT_EQ(next->GetServerAddr(), Addr(servers[2]));
}

TEST_P(ServerRequest, AllRefusingEndsWithTheirStatusAndMixedFailuresWithFailedAll) {
    AddServers(3);
    // Marks the list as already shuffled, so the servers are tried in the order they were added.
    context->MarkShuffled();
    for (int instance : servers)
        Refuse(instance);
    SmartPtr<ProbeOp> op = Probe();
    // When all servers fail alike, their common status is the result and not the general one.
    EXPECT_EQ(RunOp(op, Async()), 10061);
    EXPECT_TRUE(op->AllServersSameError());

    service.ClearSwitches(servers[1]);
    service.SetSwitch(servers[1], {Action::AcceptMute, 0, -1, {}});
    // The server must be listening again before the next request. Otherwise it would refuse like
    // the other two and the failures would not be mixed.
    WaitForListener(servers[1], true);
    SmartPtr<ProbeOp> mixed = Probe();
    // Only the receive limit is short, because the mute server accepts the connection but never
    // answers.
    mixed->SetTimeouts(2000, 2000, 300);
    EXPECT_EQ(RunOp(mixed, Async()), WS_ServerReq_FailedAllServers);
}

// With a single address there is no list to exhaust, so the timeout itself is reported.
TEST_P(ServerRequest, OneAddressWithoutContextEndsWithItsOwnStatus) {
    AddServers(1);
    service.SetSwitch(servers[0], {Action::AcceptMute, 0, -1, {}});
    SmartPtr<ProbeOp> op(new ProbeOp(Addr(servers[0])));
    op->SetTimeouts(2000, 2000, 300);
    EXPECT_EQ(RunOp(op, Async()), WS_TimedOut);
    EXPECT_EQ(op->GetServerAddr(), Addr(servers[0]));
}

TEST_P(ServerRequest, NothingToTryOrNoAuthContextEndsBeforeAnyConnection) {
    AddServers(1);
    SmartPtr<ProbeOp> empty(new ProbeOp(SmartPtr<ServerContext>(new ServerContext)));
    EXPECT_EQ(RunOp(empty, Async()), WS_ServerReq_NoServersSpecified);
    EXPECT_EQ(empty->GetServerAddr(), IPAddr());
    SmartPtr<ProbeOp> auth = Probe();
    auth->SetAuthType(1);
    EXPECT_EQ(RunOp(auth, Async()), WS_ServerReq_NeedAuthContext);
    // No request was built, so the missing context is noticed before the first attempt.
    EXPECT_TRUE(auth->tried.empty());
    EXPECT_EQ(service.OpenConnections(), 0u);
    EXPECT_EQ(Messages(servers[0]), 0u);
}

TEST_P(ServerRequest, ShortReplyRecordsUnpackFailureAndTriesTheNext) {
    AddServers(2);
    context->MarkShuffled();
    SmartPtr<ProbeOp> op = Probe(kAnswerShort);
    // Both servers fail in the same way, so the result is their own status.
    EXPECT_EQ(RunOp(op, Async()), WS_ServerReq_UnpackFailure);
    EXPECT_EQ(op->tried, Addrs({0, 1}));
    EXPECT_EQ(Order(), Addrs({0, 1})); // each moved to the end in turn
}

TEST_P(ServerRequest, TimeoutOfTheWholeRequestMovesItsServerToTheEnd) {
    AddServers(2);
    context->MarkShuffled();
    service.SetSwitch(servers[0], {Action::AcceptMute, 0, -1, {}});
    SmartPtr<ProbeOp> op = Probe();
    // The 400 ms limit the whole run, not one step. Once they are used up, S2 is not tried, but S1
    // still goes behind it.
    EXPECT_EQ(RunOp(op, Async(), 400), WS_TimedOut);
    EXPECT_EQ(op->tried, Addrs({0}));
    EXPECT_EQ(Order(), Addrs({1, 0}));
}

// All servers are up and in fixed order here, and handshakes are faked and counted, so a test can
// tell a reused session from a new one.
class SessionRequest : public ServerRequest {
protected:
    void SetUp() override {
        AddServers(3);
        context->MarkShuffled();
        auth = new AuthContext;
        InstallFakeHandshake();
    }
    SmartPtr<ProbeOp> Typed(uint16_t type = kAnswerTag) {
        SmartPtr<ProbeOp> op = Probe(type);
        op->SetAuthType(1);
        op->SetAuthContext(auth);
        return op;
    }
    SmartPtr<AuthContext> auth;
};

// Instantiation belongs to one suite, so the derived fixture needs its own for its tests to run.
INSTANTIATE_TEST_SUITE_P(Modes, SessionRequest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST_P(SessionRequest, KeptSessionIsReusedWithoutHandshakeAndStoredBack) {
    SmartPtr<AuthSession> kept = MakeSession(servers[0], 1, 4);
    auth->StoreSession(Addr(servers[0]), kept);
    SmartPtr<ProbeOp> op = Typed();
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->value, 100u + servers[0]);
    EXPECT_EQ(handshakes, 0);
    const auto transcript = service.Transcript(servers[0]);
    ASSERT_FALSE(transcript.empty());
    // Offset 4 is just past the four-byte length field. The message starts with 12 and not with
    // the plain probe's 5.
    EXPECT_EQ(transcript[0].bytes.at(4), 12);
    // Client and server must both have counted exactly one message in this session.
    EXPECT_EQ(service.FindSession(servers[0], kept->GetSessionId())->inSeq, 1);
    EXPECT_EQ(kept->GetOutgoingSequence(), 1);
    EXPECT_EQ(auth->GetSession(Addr(servers[0])), kept);
}

TEST_P(SessionRequest, ExpiredNoticeRetriesTheSameServerWithAHandshake) {
    auth->StoreSession(Addr(servers[0]), MakeSession(servers[0], 1, 4));
    service.SetSwitch(servers[0], {Action::Notice, 0, 1, {}});
    SmartPtr<ProbeOp> op = Typed();
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->value, 100u + servers[0]);
    EXPECT_EQ(handshakes, 1);
    // The same server twice: the notice speaks against the session, not the server, so the order
    // stays as it was and no server error is recorded.
    EXPECT_EQ(op->tried, Addrs({0, 0}));
    EXPECT_EQ(Order(), Addrs({0, 1, 2}));
    EXPECT_EQ(op->GetLastServerError(), WS_None);

    // Nine bytes with the same start are a reply like any other.
    SmartPtr<ProbeOp> nine = Typed(kAnswerNine);
    EXPECT_EQ(RunOp(nine, Async()), WS_Success);
    // The first four bytes, 1 0 0 0, read as a little-endian u32.
    EXPECT_EQ(nine->value, 1u);
}

TEST_P(SessionRequest, KeptSessionThatFailsOtherwiseGivesAHandshakeNext) {
    auth->StoreSession(Addr(servers[0]), MakeSession(servers[0], 1, 4));
    // S2 has a stored session too, yet one handshake is expected: after a stored session has
    // failed, the next attempt does not rely on another.
    auth->StoreSession(Addr(servers[1]), MakeSession(servers[1], 1, 4));
    service.SetSwitch(servers[0], {Action::AcceptClose, 0, -1, {}});
    SmartPtr<ProbeOp> op = Typed();
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->value, 100u + servers[1]);
    EXPECT_EQ(handshakes, 1);
}

TEST_P(SessionRequest, CertificateFailureEndsAtOnceWithItsStatus) {
    // The refresh status set here must come back unchanged through GetCertStatus, beside the
    // request's own status.
    failHandshake = [](PeerAuthOp& op) {
        op.SetRefreshStatus(-1503);
        return WS_PeerAuth_GetCertFailure;
    };
    SmartPtr<ProbeOp> op = Typed();
    EXPECT_EQ(RunOp(op, Async()), WS_ServerReq_GetCertFailure);
    EXPECT_EQ(op->GetCertStatus(), -1503);
    EXPECT_EQ(handshakes, 1);
    // Another server could not cure a certificate failure, so the two that remain must not be
    // contacted.
    EXPECT_EQ(Messages(servers[1]) + Messages(servers[2]), 0u);
}

} // namespace
} // namespace QenAPI::test
