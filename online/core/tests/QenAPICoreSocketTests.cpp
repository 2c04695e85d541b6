/*
 * Exercises QenAPICore together with real loopback sockets: the version file it handles at start,
 * and how socket operations progress, time out and are killed. CoreSocketTest runs each of its
 * cases with both socket threads, chosen by the core's third constructor argument. An operation is
 * started with RunAsync, makes a first attempt, and if the socket is not ready it is resumed later
 * by the socket thread, or by Pump when the core has no threads. RecordingCompletion captures the
 * status, the count and the thread of the delivery.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/core/ConnectOp.h"
#include "online/core/QenAPICore.h"
#include "online/core/RecvMsgOp.h"
#include "online/core/SendOps.h"
#include "online/core/tests/SocketTestUtil.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/tests/TempDir.h"

namespace QenAPI {
namespace {

using test::kLongWaitMs;
using test::RecordingCompletion;
using test::StreamPair;

// The version file is looked for in the game folder, here a scratch one.
class VersionFileTest : public ::testing::Test {
protected:
    // The record that the version file was handled belongs to the process, so it is cleared here;
    // otherwise the first core built by an earlier test would have used it up. The old game folder
    // is saved before it is replaced.
    void SetUp() override {
        plat::headless::Reset();
        previous = plat::GameFolder();
        plat::SetGameFolder(dir.path());
        QenAPICore::ForgetVersionFileHandled();
    }
    // The game folder is global, and dir goes away after this, so later tests must not be left
    // pointing at it.
    void TearDown() override { plat::SetGameFolder(previous); }

    plat::test::TempDir dir;
    std::string previous;
};

TEST_F(VersionFileTest, ExistingFileGetsTheVersionTag) {
    // The old text is longer than the tag, so leftovers would show if the file were overwritten
    // without being cut.
    dir.Write("_qenapiversion.txt", "some older text that is longer\r\n");
    { QenAPICore core(true, true, false); }
    EXPECT_EQ(dir.Read("_qenapiversion.txt"), "qenapi052201\n");
}

TEST_F(VersionFileTest, MissingFileIsNotCreated) {
    { QenAPICore core(true, true, false); }
    EXPECT_FALSE(plat::FileExists(dir / "_qenapiversion.txt"));
}

TEST_F(VersionFileTest, OnlyTheFirstStartInTheProcessTouchesIt) {
    // The core is built before the file exists, and that start already counts as the first. The
    // later Start therefore leaves the new file alone.
    QenAPICore core(false, true, false);
    dir.Write("_qenapiversion.txt", "left alone");
    core.Stop();
    core.Start();
    EXPECT_EQ(dir.Read("_qenapiversion.txt"), "left alone");
}

TEST(QenAPICoreFileDirectoryTest, IsEmptyWithOrWithoutACore) {
    EXPECT_EQ(QenAPICore::GetFileDirectory(), "");
    QenAPICore core(false, false, false);
    EXPECT_EQ(QenAPICore::GetFileDirectory(), "");
}

// Both kinds of socket thread.
class CoreSocketTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { plat::headless::Reset(); } // real time: the threads sleep on it

    SmartPtr<RecordingCompletion> done{new RecordingCompletion};
};

// Signals once its first step has found nothing to read.
class WatchedRecv : public RecvMsgOp {
public:
    using RecvMsgOp::RecvMsgOp;
    plat::Event firstStepDone{true, false};

protected:
    // The event is set after the base class has tried to read. A test that waits for it knows the
    // attempt is over and that data sent from then on was not there for it.
    WSStatus Start() override {
        const WSStatus status = RecvMsgOp::Start();
        firstStepDone.Set();
        return status;
    }
};

TEST_P(CoreSocketTest, StopKillsARunningSocketOperationAndRunsItsCompletionFirst) {
    QenAPICore core(true, true, GetParam());
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<WatchedRecv> op(new WatchedRecv(socket));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    // Without this wait Stop could meet an operation that is still queued rather than one waiting
    // on its socket.
    ASSERT_EQ(op->firstStepDone.Wait(kLongWaitMs), 0u);

    core.Stop();

    // Nothing is waited for after Stop, so the kill and the completion must both be done by the
    // time it returns.
    EXPECT_EQ(op->GetStatus(), WS_Killed);
    EXPECT_EQ(done->Count(), 1u);
    EXPECT_FALSE(op->IsCompletionDue());
    socket->Close();
}

TEST_P(CoreSocketTest, ReceiveFinishesOnTheSocketThreadWhenDataComesLater) {
    QenAPICore core(true, true, GetParam());
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<WatchedRecv> op(new WatchedRecv(socket));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    ASSERT_EQ(op->firstStepDone.Wait(kLongWaitMs), 0u);
    // Sent only after the first step came up empty, so the success has to come from a later step.
    test::SendAllRaw(pair.peer(), test::Framed("late"));
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(test::Text(op->GetMsg()), "late");
    EXPECT_NE(done->Calls()[0].threadId, plat::GetCurrentThreadId());
    socket->Close();
}

TEST_P(CoreSocketTest, SendThatMeetsAFullBufferFinishesLater) {
    QenAPICore core(true, true, GetParam());
    StreamPair pair;
    // The peer's reading starts only after RunAsync below. Until then a send of 16 << 20 =
    // 16,777,216 bytes fills the buffers, and draining them is what lets the rest go out.
    SmartPtr<AsyncSocket> socket = pair.Connect();
    // Far more than the loopback buffers hold while the peer does not read.
    const std::string bytes(16u << 20, 'z');
    SmartPtr<SendBytesOp> op(new SendBytesOp(socket, test::Bytes(bytes)));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    const std::string received = test::RecvRaw(pair.peer(), bytes.size());
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(received.size(), bytes.size());
    socket->Close();
}

TEST_P(CoreSocketTest, ZeroTimeoutEndsANotReadyStepWithTimedOut) {
    QenAPICore core(true, true, GetParam());
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<RecvMsgOp> op(new RecvMsgOp(socket));
    op->SetCompletion(done);
    // Zero is a real limit, unlike AsyncOp::NoTimeout: an operation that is not ready at once
    // ends.
    op->RunAsync(0);
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_TimedOut);
    EXPECT_FALSE(op->IsRegistered());
    socket->Close();
}

TEST_P(CoreSocketTest, AsynchronousConnectEndsWithTheConnectionOrTheRefusal) {
    QenAPICore core(true, true, GetParam());
    StreamPair pair;
    const uint16_t unused = test::UnusedPort();
    // Zero would mean that no port was found, and the refusal case would then test nothing.
    ASSERT_NE(unused, 0);
    const struct {
        uint16_t port;
        WSStatus status;
    } cases[] = {{pair.port(), WS_Success}, {unused, plat::WSAECONNREFUSED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Each case gets its own socket and completion, so the count of 1 belongs to that case
        // alone.
        SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
        SmartPtr<RecordingCompletion> finished(new RecordingCompletion);
        SmartPtr<ConnectOp> op(new ConnectOp(socket, test::Loopback(c.port)));
        op->SetCompletion(finished);
        op->RunAsync(kLongWaitMs);
        ASSERT_TRUE(finished->called.Wait(kLongWaitMs));
        EXPECT_EQ(op->GetStatus(), c.status);
        EXPECT_EQ(finished->Count(), 1u);
        EXPECT_FALSE(op->IsRegistered());
        socket->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(SimpleAndSelect, CoreSocketTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Select" : "Simple"; });

TEST(QenAPICoreUnthreadedTest, SocketOperationProgressesOnlyInPump) {
    plat::headless::Reset();
    QenAPICore core(false, false, false);
    StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    SmartPtr<RecvMsgOp> op(new RecvMsgOp(socket));
    op->SetCompletion(done);
    op->RunAsync(AsyncOp::NoTimeout);
    test::SendAllRaw(pair.peer(), test::Framed("pumped"));
    // Ten bytes are the 6 of "pumped" plus 4 of framing. With the message known to have arrived,
    // the zero count that follows shows that nothing but Pump moves the operation.
    ASSERT_TRUE(test::WaitForBytes(socket->GetHandle(), 10));
    EXPECT_EQ(done->Count(), 0u);
    // The bound keeps a receive that never completes from hanging the test.
    for (int i = 0; i < 1000 && done->Count() == 0; ++i)
        core.Pump(20, 0);
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(done->Calls().at(0).threadId, plat::GetCurrentThreadId());
    socket->Close();
}

TEST(QenAPICoreAbsentTest, SocketRegistrationWithoutACoreKillsTheOperation) {
    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
    SmartPtr<RecvMsgOp> op(new RecvMsgOp(socket));
    op->RunAsync(AsyncOp::NoTimeout); // nothing runs it without a core
    EXPECT_EQ(op->GetStatus(), WS_Pending);
    // A static call with no core to take the operation: it must not leave it pending forever, so
    // it ends it as killed. The removal below then finds nothing and returns 0.
    QenAPICore::AddSocketOp(op);
    EXPECT_EQ(op->GetStatus(), WS_Killed);
    EXPECT_EQ(QenAPICore::RemoveSocketOp(op.get()), 0);
}

} // namespace
} // namespace QenAPI
