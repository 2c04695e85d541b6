// The whole account run across two processes: the qenservice program serves,
// and this process is a headless client on the online library. It logs in
// blocking, changes the password (twice in one kept session), fails with the
// old one, logs in with the new; with certificates of 100 s the next
// handshake renews the certificate beside its request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "ChildProcess.h"
#include "online/core/QenAPICore.h"
#include "online/core/ServerContext.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/core/tests/TestOps.h"
#include "online/services/AuthContext.h"
#include "online/services/AuthPeerData.h"
#include "online/services/GetCertOp.h"
#include "online/services/UpdateAccountOp.h"
#include "platform/secret.h"

namespace QenAPI::test {
namespace {

using namespace qenservice_test;

class OnlineAccount : public ::testing::Test {
protected:
    OnlineAccount() {
        folder_ = ::testing::TempDir() + "/online-account-" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(folder_);
        plat::SetSecretKeyFolder(folder_);
        AuthContext::RestoreBuiltInVerifierKey();
    }
    ~OnlineAccount() override {
        core_.Stop();
        plat::SetSecretKeyFolder("");
        std::filesystem::remove_all(folder_);
    }
    static SmartPtr<ServerContext> Servers(int port) {
        SmartPtr<ServerContext> list(new ServerContext);
        list->AddAddress(Loopback(static_cast<uint16_t>(port)));
        list->MarkShuffled();
        return list;
    }
    WSStatus Login(const std::u16string& password) {
        context->SetPassword(password);
        SmartPtr<GetCertOp> op(new GetCertOp(context));
        op->Run(AsyncOp::ModeBlock, 20000);
        return op->GetStatus();
    }
    WSStatus ChangePassword(const std::u16string& password, bool async) {
        SmartPtr<UpdateAccountOp> op(new UpdateAccountOp(profile, context));
        op->SetNewPassword(password);
        if (!async) {
            op->Run(AsyncOp::ModeBlock, 10000);
            return op->GetStatus();
        }
        SmartPtr<RecordingCompletion> done(new RecordingCompletion);
        op->SetCompletion(done);
        op->Run(AsyncOp::ModeAsync, 10000);
        EXPECT_TRUE(done->called.Wait(kLongWaitMs));
        return op->GetStatus();
    }

    RealTimeClock clock_;
    std::string folder_;
    SmartPtr<AuthContext> context;
    SmartPtr<ServerContext> profile;

private:
    QenAPICore core_{true, true, false};
};

TEST_F(OnlineAccount, LoginPasswordChangeAndRenewalBesideTheRequest) {
    const std::string logFile = folder_ + "/qenservice.log";
    Child child;
    ASSERT_TRUE(Start(child, {QENSERVICE_BINARY, "-port", "0", "-certlifetime", "100", "-verbose"}, logFile));
    const std::string line = FirstLine(child.out, 20000);
    const int auth = PortOf(line, "auth"), profilePort = PortOf(line, "profile");
    ASSERT_GT(auth, 0) << line;
    ASSERT_GT(profilePort, 0) << line;
    profile = Servers(profilePort);

    context = new AuthContext;
    context->SetServerContext(Servers(auth));
    context->SetUserName(u"tester");
    context->AddHashFile(u"VESK3", QENSERVICE_BINARY);
    ASSERT_EQ(Login(u"test"), WS_Success);
    ASSERT_TRUE(context->GetPeerData()->HasValidKeys());
    EXPECT_GT(context->GetPeerData()->SecondsToExpiry(), 90);
    EXPECT_LE(context->GetPeerData()->SecondsToExpiry(), 100);

    // Blocking: 100 s left is more than the 30 s that makes a blocking handshake wait for a renewal.
    const SmartPtr<AuthPeerData> before = context->GetPeerData();
    ASSERT_EQ(ChangePassword(u"E2eNew1pw", false), WS_Success);
    EXPECT_EQ(context->GetPeerData().get(), before.get());
    // A second update to the same server goes on in the kept session: no second handshake.
    ASSERT_EQ(ChangePassword(u"E2eNew1pw", false), WS_Success);

    EXPECT_EQ(Login(u"test"), -1507);
    ASSERT_EQ(Login(u"E2eNew1pw"), WS_Success);

    // Asynchronous: the certificate expires within 120 s, so a renewal runs
    // while the handshake goes on with the current one.
    const SmartPtr<AuthPeerData> current = context->GetPeerData();
    ASSERT_EQ(ChangePassword(u"E2eNew2pw", true), WS_Success);
    for (int i = 0; i < 2000 && context->IsRefreshRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(context->GetLastRefreshStatus(), WS_Success);
    EXPECT_NE(context->GetPeerData().get(), current.get());
    EXPECT_EQ(Login(u"E2eNew2pw"), WS_Success);

    EXPECT_EQ(StopWithSigterm(child), 0);
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto count = [&log](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("password of tester changed"), 3u) << log;
    // One handshake for the two blocking updates, one for the asynchronous one.
    EXPECT_EQ(count("peer authentication of user 1001"), 2u) << log;
    for (const char* secret : {"E2eNew1pw", "E2eNew2pw", "test\n", "test "})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace
} // namespace QenAPI::test
