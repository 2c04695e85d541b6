// The login against scripted authentication servers: the exact login block,
// the fail-over between servers, the checks of the reply, the login secrets,
// and the context's certificate refresh built on it.
#include <gtest/gtest.h>

#include <memory>

#include "online/services/AuthStatus.h"
#include "online/services/GetCertOp.h"
#include "online/services/tests/LoginScript.h"

namespace QenAPI::test {
namespace {

class LoginTest : public AuthTest {
protected:
    std::unique_ptr<LoginScript> Script() { return std::unique_ptr<LoginScript>(new LoginScript(authority)); }
    // The server keeps a reference to the script. Tests therefore declare the script first, so
    // that it is destroyed after the server.
    static std::unique_ptr<ScriptedServer> Serve(LoginScript& script) {
        return std::make_unique<ScriptedServer>(4, [&script](Conn& c, int n) { script(c, n); });
    }
    // Runs one login to its end and keeps the operation in lastOp, so that a test can look at its
    // result afterwards.
    WSStatus Login(const SmartPtr<AuthContext>& context, bool async = false) {
        SmartPtr<GetCertOp> op(new GetCertOp(context));
        const WSStatus status = RunOp(op, async);
        lastOp = op;
        return status;
    }
    SmartPtr<GetCertOp> lastOp;
};

TEST_F(LoginTest, LoginBlockCarriesIdentityAndLoginData) {
    auto script = Script();
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    context->SetUserName(u"ab");
    context->SetPassword(u"cd");
    ASSERT_EQ(Login(context), WS_Success);
    EXPECT_EQ(script->Types(), (std::vector<int>{1, 3}));
    ASSERT_EQ(script->loginBlocks.size(), 1u);
    const Bin& block = script->loginBlocks[0];
    ASSERT_GE(block.size(), 2u);
    // Names are written as a 16-bit count and 16-bit characters, low byte first: "ab" becomes 2,
    // 0, 'a', 0, 'b', 0. The password has the same form.
    const Bin expected = Cat({{block[0], block[1]}, // the key echo, checked below
                                {kTestBlockId, 0, 0x0E, 0, 0, 0, 2, 0, 'a', 0, 'b', 0, 2, 0, 'c', 0, 'd', 0, 0, 0},
                                {0, 0, 0, 0}});
    EXPECT_EQ(block, expected);

    SmartPtr<AuthPeerData> data = context->GetPeerData();
    // The context takes over the very object the operation built, not an equal copy.
    EXPECT_EQ(data, lastOp->GetNewPeerData());
    EXPECT_TRUE(data->HasValidKeys());
    EXPECT_EQ(data->GetClockOffset(), 0);
    EXPECT_EQ(data->GetKeyBlock()->GetBlockId(), kTestBlockId);

    // The key block is kept: the next login starts with the login request.
    ASSERT_EQ(Login(context, true), WS_Success);
    EXPECT_EQ(script->Types(), (std::vector<int>{1, 3, 3}));
}

// The message types show how far each server got. A refused or missing key block makes the second
// server start with type 1. Once a key block is held, the second server gets type 3 at once. A bad
// password is a final answer, so the second server receives nothing.
TEST_F(LoginTest, FailOverBetweenServers) {
    struct Case {
        const char* name;
        std::function<void(LoginScript&)> first;
        WSStatus status;
        std::vector<int> firstTypes, secondTypes;
    };
    const Case cases[] = {
        {"key block refused", [](LoginScript& s) { s.keyBlockStatus = -3; }, WS_Success, {1}, {1, 3}},
        {"server failure", [](LoginScript& s) { s.replyStatus = WS_CommServ_Failure; }, WS_Success, {1, 3}, {3}},
        {"bad password", [](LoginScript& s) { s.replyStatus = WS_AuthServ_BadPassword; },
         WS_AuthServ_BadPassword, {1, 3}, {}},
        {"lost after the key block", [](LoginScript& s) { s.closeAfterKeyBlock = true; }, WS_Success, {1}, {3}},
        {"challenge for the key block", [](LoginScript& s) { s.challengeForKeyBlock = true; }, WS_Success, {1},
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto one = Script(), two = Script();
        // Only the first server misbehaves; the second keeps the defaults and would accept the
        // login.
        c.first(*one);
        auto a = Serve(*one), b = Serve(*two);
        SmartPtr<AuthContext> context = NewContext({a->Addr(), b->Addr()});
        EXPECT_EQ(Login(context), c.status);
        EXPECT_EQ(one->Types(), c.firstTypes);
        EXPECT_EQ(two->Types(), c.secondTypes);
    }
}

// With a single server there is nowhere to turn, so the error of the reply is the result of the
// login. The challenge in place of the key block, which the fail-over test survives, therefore
// fails here.
TEST_F(LoginTest, ChecksOfTheReply) {
    struct Case {
        const char* name;
        std::function<void(LoginScript&)> set;
        WSStatus status;
    };
    // The row with the late key block shows that order matters: a certificate is refused if the
    // key that signed it comes after it in the same reply.
    const Case cases[] = {
        {"challenge for the key block", [](LoginScript& s) { s.challengeForKeyBlock = true; },
         WS_ServerReq_InvalidReplyHeader},
        {"wrong confirmation", [](LoginScript& s) { s.confirm = LoginScript::Wrong; }, WS_GetCert_InvalidSecretConfirm},
        {"no confirmation", [](LoginScript& s) { s.confirm = LoginScript::Missing; }, WS_GetCert_InvalidSecretConfirm},
        {"no second certificate", [](LoginScript& s) { s.cert2 = false; }, WS_GetCert_MissingCertificate},
        {"key block after its certificates", [](LoginScript& s) { s.lateBlockSignsCerts = true; },
         WS_GetCert_InvalidCertificate},
        {"seventeen challenges", [](LoginScript& s) { s.challenges = 17; }, WS_ServerReq_InvalidReplyHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = Script();
        c.set(*script);
        auto server = Serve(*script);
        SmartPtr<AuthContext> context = NewContext({server->Addr()});
        SmartPtr<AuthPeerData> before = context->GetPeerData();
        EXPECT_EQ(Login(context), c.status);
        // Compares the pointers: a failed login must leave the peer data object that was there
        // before.
        EXPECT_EQ(context->GetPeerData(), before);
    }
}

// A missing private key is no error of the login. The certificate is valid, but the keys are
// incomplete, so callers have to ask HasValidKeys and not rely on the status.
TEST_F(LoginTest, WithoutPrivateKeyTheLoginSucceedsWithoutValidKeys) {
    auto script = Script();
    script->privateKey = false;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    ASSERT_EQ(Login(context), WS_Success);
    EXPECT_TRUE(context->GetPeerData()->GetCertificate()->IsValid());
    EXPECT_FALSE(context->GetPeerData()->HasValidKeys());
}

TEST_F(LoginTest, ChallengesAreAnsweredAndTheirSecretsKept) {
    auto script = Script();
    script->challenges = 2;
    // A lifetime unlike the default of 3600 shows that the expiry follows the certificate: 500 +
    // 120 puts it 620 seconds after the issue.
    script->lifetime = 500;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    ASSERT_EQ(Login(context), WS_Success);
    ASSERT_EQ(script->answers.size(), 2u);
    // Without registered files the answer is the plain MD5 of the decrypted challenge.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(script->answers[i], testservice::Md5(script->challengesSent[i]));
    const auto secrets = context->GetLoginSecrets();
    ASSERT_EQ(secrets.size(), 2u);
    // The newest in front, both dated from the certificate: issue + lifetime + 120.
    EXPECT_EQ(secrets[0].secret, ByteString(script->challengesSent[1].begin(), script->challengesSent[1].begin() + 8));
    for (const auto& s : secrets)
        EXPECT_EQ(s.expiry, kTestNow + 500 + 120);

    // The next login sends them.
    ASSERT_EQ(Login(context), WS_Success);
    const Bin& block = script->loginBlocks.back();
    // Six leading bytes and two secrets of eight bytes make 22. The 17 in the head fits the count
    // byte plus those 16 bytes, and the newest secret comes first.
    const Bin tail(block.end() - 22, block.end());
    EXPECT_EQ(Bin(tail.begin(), tail.begin() + 6), (Bin{1, 0, 6, 17, 0, 2}));
    EXPECT_EQ(Bin(tail.begin() + 6, tail.begin() + 14), Bin(script->challengesSent[1].begin(), script->challengesSent[1].begin() + 8));
}

// The challenge is answered before the reply refuses the user, so a secret had already been
// derived. It must not remain for the next login.
TEST_F(LoginTest, AFailedLoginTakesItsChallengeSecretBack) {
    auto script = Script();
    script->challenges = 1;
    script->replyStatus = WS_AuthServ_UserNotFound;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    EXPECT_EQ(Login(context), WS_AuthServ_UserNotFound);
    EXPECT_EQ(script->answers.size(), 1u);
    EXPECT_TRUE(context->GetLoginSecrets().empty());
}

TEST_F(LoginTest, FilesRegisteredForTheCommunityShapeTheAnswer) {
    const std::string program = folder_ + "/program.bin";
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the file is registered.
    std::ofstream(program, std::ios::binary) << "program bytes";
    auto script = Script();
    script->challenges = 1;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    ASSERT_TRUE(context->AddHashFile(u"VESK3", program));
    ASSERT_EQ(Login(context), WS_Success);
    const Bin fileDigest = testservice::Md5(Bin{'p', 'r', 'o', 'g', 'r', 'a', 'm', ' ', 'b', 'y', 't', 'e', 's'});
    // The file's digest, not its contents, is appended to the challenge, and the MD5 of both
    // together is the answer.
    EXPECT_EQ(script->answers.at(0), testservice::Md5(Cat({script->challengesSent.at(0), fileDigest})));
}

// The context's refresh: one login for every waiter.
TEST_F(LoginTest, RefreshServesEveryWaiterWithOneLogin) {
    auto script = Script();
    // Holds back the login reply, so the refresh is still running while all three waiters join it
    // and one of them is killed.
    script->hold = true;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    SmartPtr<LightGetCertOp> first(new LightGetCertOp), second(new LightGetCertOp), killed(new LightGetCertOp);
    context->RefreshAsync(first, AsyncOp::NoTimeout);
    context->RefreshAsync(second, AsyncOp::NoTimeout);
    context->RefreshAsync(killed, AsyncOp::NoTimeout);
    EXPECT_TRUE(context->IsRefreshRunning());
    // Killed before the release, so its own status stands while the shared login goes on for the
    // other two.
    killed->Kill(true);
    script->Release();
    // The statuses and results below are settled only when the refresh has ended, so the test
    // waits for that first.
    ASSERT_TRUE(WaitFor([&] { return !context->IsRefreshRunning(); }));
    // One connection for three requests proves that the later two joined the running login.
    EXPECT_EQ(server->Connections(), 1);
    EXPECT_EQ(first->GetStatus(), WS_Success);
    EXPECT_EQ(second->GetStatus(), WS_Success);
    EXPECT_EQ(killed->GetStatus(), WS_Killed);
    EXPECT_EQ(first->GetResult(), context->GetPeerData());
    EXPECT_EQ(second->GetResult(), context->GetPeerData());
    EXPECT_EQ(context->GetLastRefreshStatus(), WS_Success);
}

TEST_F(LoginTest, AFailedRefreshKeepsTheOldPeerData) {
    auto script = Script();
    script->replyStatus = WS_AuthServ_BadPassword;
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = NewContext({server->Addr()});
    SmartPtr<AuthPeerData> old = authority.PeerData(3600);
    // Gives the context known data first, so that the pointer comparisons below can tell a kept
    // object from a replaced one.
    context->SetPeerData(old);
    SmartPtr<LightGetCertOp> waiter(new LightGetCertOp);
    context->RefreshAsync(waiter, AsyncOp::NoTimeout);
    ASSERT_TRUE(WaitFor([&] { return !context->IsRefreshRunning(); }));
    EXPECT_EQ(waiter->GetStatus(), WS_AuthServ_BadPassword);
    // The waiter gets the error without a result; the old data remains available only through the
    // context.
    EXPECT_EQ(waiter->GetResult(), nullptr);
    EXPECT_EQ(context->GetPeerData(), old);
    // The blocking refresh must report the same error and also keep the old data.
    EXPECT_EQ(context->RefreshBlock(15000), WS_AuthServ_BadPassword);
    EXPECT_EQ(context->GetPeerData(), old);
}

} // namespace
} // namespace QenAPI::test
