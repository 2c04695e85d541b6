// Ping of one server over TCP and multi-ping over UDP, against the loopback service.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "online/services/MultiPingOp.h"
#include "online/services/PingOp.h"
#include "online/services/tests/OnlineFixture.h"
#include "platform/headless.h"

namespace QenAPI::test {
namespace {

using testservice::Action;
using testservice::Bytes;
using testservice::Exchange;
using testservice::Form;
using testservice::Role;

// Measures servers through the library's two ping operations and compares times, texts and order
// with what the loopback service was told to do. Each test adds its instances, starts the service
// and then runs the operation, in asynchronous and in blocking mode. Where exact times matter the
// clock is frozen, so that time passes only when a test or a delay moves it. The multi-ping tests
// add a bare socket as a server that gives no valid answer, and a subclass that records each
// request as it is built.
class Ping : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Async() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, Ping, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST_P(Ping, RoundTripIsTheTickDifference) {
    const int server = Add("chat", Role::Routing);
    Start();
    ASSERT_LT(plat::timeGetTime(), 1000u); // the clock runs from 0 in each test
    plat::headless::FreezeClock(1000);
    // The delay applies to one answer. On the frozen clock real waiting adds nothing, so the round
    // trip is exactly 40.
    service.SetSwitch(server, {Action::Delay, 40, 1, {}});
    SmartPtr<PingOp> op(new PingOp(Addr(server), 2, true));
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetRoundTripTime(), 40u);
    EXPECT_EQ(op->GetInfoText1(), "chat");
    EXPECT_EQ(op->GetServerAddr(), Addr(server));
}

struct GroupsCase {
    Action action;
    bool flag;
    bool second;
};

// The texts come in two groups that an answer may leave out. Text 1 belongs to the first group,
// texts 5 and 6 to the second, and a group left out gives empty texts, not an error.
TEST_P(Ping, OptionalGroupsAreReadWhenPresent) {
    const int server = Add("dir");
    Start();
    for (const GroupsCase c :
         {GroupsCase{Action::PingNoGroups, false, false}, GroupsCase{Action::PingNoSecondGroup, true, false}}) {
        // Set for one answer only, so the ping after the loop gets the complete one again.
        service.SetSwitch(server, {c.action, 0, 1, {}});
        SmartPtr<PingOp> op(new PingOp(Addr(server), 4, true));
        EXPECT_EQ(RunOp(op, Async()), WS_Success);
        EXPECT_EQ(op->GetInfoText1().empty(), c.action == Action::PingNoGroups);
        EXPECT_TRUE(op->GetInfoText5().empty());
    }
    SmartPtr<PingOp> full(new PingOp(Addr(server), 4, true));
    EXPECT_EQ(RunOp(full, Async()), WS_Success);
    EXPECT_FALSE(full->GetInfoText6().empty());
}

struct AnswerCase {
    const char* name;
    Bytes answer;
    WSStatus status;
};

TEST_P(Ping, MalformedAnswersFailWithTheirStatus) {
    const int server = Add("dir");
    Start();
    // The first row holds a good text "ab" and then one that claims 5 bytes with 2 left. Seven
    // bytes, the header and the id without any text, are the shortest answer here that succeeds.
    const AnswerCase cases[] = {
        {"cut inside the second text",
         {3, 1, 6, 0, 0, 0, 0, 2, 0, 'a', 'b', 5, 0, 'x', 'y'},
         WS_ServerReq_UnpackFailure},
        {"wrong type", {3, 1, 4, 0, 0, 0, 0}, WS_ServerReq_InvalidReplyHeader},
        {"header only", {3, 1, 6}, WS_ServerReq_UnpackFailure},
        {"seven bytes", {3, 1, 6, 0, 0, 0, 0}, WS_Success},
    };
    for (const AnswerCase& c : cases) {
        // The handler owns a copy of the answer, because the service runs until TearDown, when the
        // table is already gone.
        service.Register(server, Form::Small, 1, 5, [answer = c.answer](Exchange& e) { e.Reply(answer); });
        SmartPtr<PingOp> op(new PingOp(Addr(server), 4, true));
        EXPECT_EQ(RunOp(op, Async()), c.status) << c.name;
        // Holds for the first row too: a text that was read before the failure is not handed out.
        EXPECT_TRUE(op->GetInfoText1().empty()) << c.name;
    }
}

// Records when each ping is built and how many servers had finished by then.
class WatchedMultiPing : public MultiPingOp {
public:
    struct Build {
        IPAddr address;
        size_t doneBefore;
        uint32_t tick;
    };
    // Copied under the lock, since the test polls this while the operation is still building
    // pings.
    std::vector<Build> Builds() {
        std::lock_guard<std::mutex> lock(mutex_);
        return builds_;
    }
    std::vector<IPAddr> AnsweredOrder() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answeredOrder_;
    }

    // Takes note before the base class builds the request, so the count of finished servers is the
    // one at the moment this ping is begun. The lock is released before the call to the base.
    SmartPtr<ByteBuffer> BuildPingRequest(MultiPingStruct& record) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            builds_.push_back({record.Address, DoneCount(), plat::timeGetTime()});
        }
        return MultiPingOp::BuildPingRequest(record);
    }
    // The base class judges the datagram first. Only a real answer is recorded, so stale or
    // over-long datagrams leave no trace in the order.
    int HandlePingReply(MultiPingStruct& record, const ByteBuffer& datagram) override {
        const int result = MultiPingOp::HandlePingReply(record, datagram);
        if (result == Answered) {
            std::lock_guard<std::mutex> lock(mutex_);
            answeredOrder_.push_back(record.Address);
        }
        return result;
    }

private:
    std::mutex mutex_;
    std::vector<Build> builds_;
    std::vector<IPAddr> answeredOrder_;
};

class MultiPing : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Async() const { return GetParam(); }
    ~MultiPing() override {
        if (silent != plat::INVALID_SOCKET) plat::closesocket(silent);
    }
    // Reads one ping that reached the silent server; answers as `answer` says.
    void AnswerSilently(const std::function<void(const Bytes& ping, Bytes& answer)>& answer) {
        char block[64];
        plat::sockaddr_in from{};
        int size = sizeof from;
        const int n = plat::recvfrom(silent, block, sizeof block, 0, reinterpret_cast<plat::sockaddr*>(&from), &size);
        // A ping is 8 bytes long; the id that the answers must repeat sits in bytes 3 to 6.
        ASSERT_EQ(n, 8);
        Bytes reply;
        // A callback that leaves the answer empty keeps the server silent.
        answer(Bytes(block, block + n), reply);
        if (!reply.empty())
            plat::sendto(silent, reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()), 0,
                         reinterpret_cast<const plat::sockaddr*>(&from), sizeof from);
    }
    plat::SOCKET silent = plat::INVALID_SOCKET;
};

INSTANTIATE_TEST_SUITE_P(Modes, MultiPing, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

// With 46 servers the batches are 20, 20 and 6, the last holding five responders and the silent
// server. That one is tried three times, which gives 45 + 3 = 48 pings, and it must end up last in
// the results.
TEST_P(MultiPing, BatchesFollowAnswersAndSilentServersEndLast) {
    std::vector<int> responders;
    for (int i = 0; i < 45; ++i)
        responders.push_back(Add("udp" + std::to_string(i), Role::Udp));
    Start();
    // A port of its own: a responder's port would make two records of one address.
    auto taken = [&](uint16_t port) {
        for (int r : responders)
            if (service.Port(r) == port) return true;
        return false;
    };
    // Closes the socket and binds another until its port differs from every responder's.
    do {
        if (silent != plat::INVALID_SOCKET) plat::closesocket(silent);
        silent = BoundRaw(plat::SOCK_DGRAM);
    } while (taken(LocalPort(silent)));
    const IPAddr silentAddr = Loopback(LocalPort(silent));
    SmartPtr<WatchedMultiPing> op(new WatchedMultiPing);
    for (int i = 0; i < 45; ++i)
        op->AddServer(Addr(responders[static_cast<size_t>(i)]));
    op->AddServer(silentAddr);
    // Frozen asynchronously, so that only an answer can start the next batch;
    // blocking, a short batch time on the real clock, long enough that a loaded
    // machine's late answer is not taken for silence.
    if (Async())
        plat::headless::FreezeClock(plat::timeGetTime());
    else
        op->SetPingTimeout(1500);
    // The time given to a batch: 3000 ms unless set otherwise, 1500 as set above for the blocking
    // run.
    const uint32_t batchMs = Async() ? 3000 : 1500;

    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    std::thread pinger;
    if (Async()) {
        op->SetCompletion(done);
        op->RunAsync(60000);
    } else {
        // A blocking run needs a thread of its own, because this thread has to play the silent
        // server meanwhile.
        pinger = std::thread([&] { op->Run(AsyncOp::ModeBlock, 60000); });
    }
    // The silent server: one stale id and one over-long datagram, never a real answer.
    int pings = 0;
    uint32_t firstId = 0;
    for (; pings < 3; ++pings) {
        ASSERT_TRUE(WaitForBytes(silent, 8));
        AnswerSilently([&](const Bytes& ping, Bytes& answer) {
            // The id is put together low byte first.
            const uint32_t id = ping[3] | ping[4] << 8 | ping[5] << 16 | uint32_t(ping[6]) << 24;
            if (pings == 0) firstId = id;
            // Repeats the id of the first ping in answer to the second, which must not count as an
            // answer.
            if (pings == 1) answer = {3, 1, 6, uint8_t(firstId), uint8_t(firstId >> 8), 0, 0};
            if (pings == 2) {
                // The header and the id are right this time, so the length of 3000 bytes is the
                // only reason to reject it.
                answer.assign(3000, 0);
                answer[0] = 3, answer[1] = 1, answer[2] = 6;
                for (int b = 0; b < 4; ++b)
                    answer[3 + b] = ping[3 + b];
            }
        });
        if (Async()) {
            // The first round builds 46 pings and each retry adds one, so the count goes 46, 47,
            // 48.
            ASSERT_TRUE(WaitUntil([&] { return op->Builds().size() == 46u + pings; }))
                << op->Builds().size() << " pings built, silent ping " << pings << ", " << op->AnsweredOrder().size()
                << " answered, last done before " << op->Builds().back().doneBefore;
            // Every responder has answered before the batch timer is let run.
            ASSERT_TRUE(WaitUntil([&] { return op->AnsweredOrder().size() == 45u; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the stray answers in
            // Ends the batch time by hand. The timer thread sleeps in real time and has to be
            // woken to notice it.
            plat::headless::AdvanceTime(batchMs);
            WakeTimers();
        }
    }
    if (Async())
        ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    else
        pinger.join();
    EXPECT_EQ(op->GetStatus(), WS_Success);

    const auto builds = op->Builds();
    ASSERT_EQ(builds.size(), 48u);
    // The count of finished servers shows that a batch starts only when the one before it is
    // complete: pings 20 to 39 see 20 done, pings 40 to 45 see 40.
    for (size_t i = 0; i < 46; ++i) // 20, 20, then 5 and the silent one
        EXPECT_EQ(builds[i].doneBefore, i < 20 ? 0u : i < 40 ? 20u : 40u) << i;
    std::vector<uint32_t> silentTicks;
    for (const auto& build : builds)
        if (build.address == silentAddr) silentTicks.push_back(build.tick);
    ASSERT_EQ(silentTicks.size(), 3u);
    // Exact on the frozen clock; the real one may round a tick away.
    const uint32_t slack = Async() ? 0 : 5;
    EXPECT_GE(silentTicks[1] - silentTicks[0] + slack, batchMs);
    EXPECT_GE(silentTicks[2] - silentTicks[1] + slack, batchMs);
    if (Async()) {
        EXPECT_EQ(silentTicks[2] - silentTicks[0], 2 * batchMs);
    }

    const auto& results = op->GetDone();
    ASSERT_EQ(results.size(), 46u);
    EXPECT_EQ(results.back()->Address, silentAddr);
    EXPECT_EQ(results.back()->RoundTripTime, MultiPingStruct::kNoAnswer);
    EXPECT_EQ(results.back()->Tries, 3u);
    // Stops before the last entry, the silent server, which was checked above; the others must be
    // in order of rising round trip time.
    for (size_t i = 1; i + 1 < results.size(); ++i)
        EXPECT_LE(results[i - 1]->RoundTripTime, results[i]->RoundTripTime);
    if (Async()) { // every time is 0 on the frozen clock: the finishing order stands
        const auto answered = op->AnsweredOrder();
        ASSERT_EQ(answered.size(), 45u);
        for (size_t i = 0; i < 45; ++i)
            EXPECT_EQ(results[i]->Address, answered[i]);
    }
}

// With nothing to ping, the blocking run ends without the frozen clock being moved. The
// asynchronous one still lets a batch time pass first.
TEST_P(MultiPing, NoServersEndsWithSuccess) {
    Start();
    plat::headless::FreezeClock(plat::timeGetTime());
    SmartPtr<MultiPingOp> op(new MultiPingOp);
    if (!Async()) {
        EXPECT_EQ(RunOp(op, false), WS_Success);
        return;
    }
    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    op->SetCompletion(done);
    op->RunAsync(20000);
    // The wait must run out, because the batch timer cannot expire while the clock stands still.
    EXPECT_FALSE(done->called.Wait(50));
    // 3000 ms is the full default batch time, enough to end the empty batch.
    plat::headless::AdvanceTime(3000);
    WakeTimers();
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_TRUE(op->GetDone().empty());
}

} // namespace
} // namespace QenAPI::test
