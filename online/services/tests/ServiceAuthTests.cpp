// The client against the test service in this process: login, password
// change over a kept session, the expired notice, and what the service's
// log and the key store hold afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "online/services/AuthStatus.h"
#include "online/services/GetCertOp.h"
#include "online/services/PeerAuthOp.h"
#include "online/services/UpdateAccountOp.h"
#include "online/services/tests/AuthTestSupport.h"
#include "online/testservice/Auth.h"
#include "online/testservice/Service.h"
#include "online/testservice/Standard.h"

namespace QenAPI::test {
namespace {

// Each byte becomes two lower-case digits, high half first, so 0x5A gives "5a". The loop reads
// unsigned char because a negative char would index outside the digit table.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Puts a zero byte after each character, which is little-endian UTF-16 as long as the text is
// ASCII: "Zq" becomes 'Z', 0, 'q', 0.
std::string Wide(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

class ServiceAuthTest : public AuthTest {
protected:
    void SetUp() override {
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        // The callback appends under logLock, and the test takes the same lock before it reads the
        // text, so a line logged meanwhile cannot disturb the search.
        service.SetLog([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logLock);
            log += line + "\n";
        });
        ASSERT_TRUE(service.Start());
        program = folder_ + "/program.bin";
        // The unnamed stream is destroyed at the end of this statement, so the file is written and
        // closed before a context is told to hash it.
        std::ofstream(program, std::ios::binary) << "program";
    }
    void TearDown() override { service.Stop(); }
    IPAddr Addr(const char* name) { return Loopback(service.Port(service.FindInstance(name))); }
    SmartPtr<AuthContext> Context(const char16_t* password) {
        SmartPtr<AuthContext> context = NewContext({Addr("auth")});
        context->SetPassword(password);
        context->AddHashFile(u"VESK3", program);
        return context;
    }
    uint32_t Handshakes(const char* name) {
        auto lock = service.Lock();
        return testservice::Auth(service).handshakes[service.FindInstance(name)];
    }
    // Each call builds a new ServerContext and a new operation. Only the AuthContext lasts from
    // one call to the next, so a session that is used again must come from there.
    WSStatus ChangePassword(const SmartPtr<AuthContext>& context, const char16_t* password) {
        SmartPtr<ServerContext> servers(new ServerContext);
        servers->AddAddress(Addr("profile"));
        SmartPtr<UpdateAccountOp> op(new UpdateAccountOp(servers, context));
        op->SetNewPassword(password);
        return RunOp(op, false, 10000);
    }

    testservice::TestService service;
    std::mutex logLock;
    std::string log;
    std::string program;
};

TEST_F(ServiceAuthTest, LoginChangePasswordAndLoginAgain) {
    {
        // The inner block gives the lock back before the login starts. One challenge makes the
        // login take the longer path, through a challenge and its answer, before the service
        // accepts it.
        auto lock = service.Lock();
        testservice::Auth(service).login.challenges = 1;
    }
    SmartPtr<AuthContext> context = Context(u"test");
    SmartPtr<GetCertOp> login(new GetCertOp(context));
    ASSERT_EQ(RunOp(login, false), WS_Success);
    EXPECT_TRUE(context->GetPeerData()->HasValidKeys());
    // The searches at the end use the first eight bytes of this secret. Without a secret the
    // search text would be empty, and find reports an empty text at position 0.
    ASSERT_EQ(context->GetLoginSecrets().size(), 1u);

    // The second change rides the first one's session; the expired notice asks for a new handshake.
    ASSERT_EQ(ChangePassword(context, u"Zq7pw!"), WS_Success);
    ASSERT_EQ(ChangePassword(context, u"Zq8pw!"), WS_Success);
    EXPECT_EQ(Handshakes("profile"), 1u);
    service.SetSwitch(service.FindInstance("profile"),
                      {testservice::Action::Notice, 0, 1, testservice::MessageKey{testservice::Form::Request, 14, 1002}});
    ASSERT_EQ(ChangePassword(context, u"Zq9pw!"), WS_Success);
    EXPECT_EQ(Handshakes("profile"), 2u);

    // The context still logs in with "test", while the service now holds the third new password.
    // The refusal shows that the service really changed it, and the login after SetPassword shows
    // to what.
    SmartPtr<GetCertOp> old(new GetCertOp(context));
    EXPECT_EQ(RunOp(old, true), WS_AuthServ_BadPassword);
    context->SetPassword(u"Zq9pw!");
    SmartPtr<GetCertOp> again(new GetCertOp(context));
    EXPECT_EQ(RunOp(again, true), WS_Success);

    // Neither the log nor the key store gives a secret away.
    std::string secrets;
    for (const auto& entry : context->GetLoginSecrets())
        secrets.append(entry.secret.begin(), entry.secret.end());
    std::lock_guard<std::mutex> lock(logLock);
    EXPECT_FALSE(log.empty());
    for (const std::string& secret : {std::string("Zq7pw!"), std::string("Zq9pw!"), secrets.substr(0, 8)}) {
        // A secret could be logged as plain text, as UTF-16, or as hex of either: the six bytes of
        // "Zq7pw!" are searched for as 6, 12, 12 and 24 characters. A failure prints the form in
        // hex, as it may hold zero bytes.
        for (const std::string& form : {secret, Wide(secret), Hex(secret), Hex(Wide(secret))})
            EXPECT_EQ(log.find(form), std::string::npos) << Hex(form);
    }
    std::ifstream in(context->GetKeyStorePath(), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find(secrets.substr(0, 8)), std::string::npos);
}

TEST_F(ServiceAuthTest, AShortCertificateIsRenewedBesideTheNextHandshake) {
    {
        auto lock = service.Lock();
        // The service adds this number of seconds to its clock when it makes a certificate, so the
        // first one has at most 100 seconds to live.
        testservice::Auth(service).login.certLifetime = 100;
    }
    SmartPtr<AuthContext> context = Context(u"test");
    SmartPtr<GetCertOp> login(new GetCertOp(context));
    ASSERT_EQ(RunOp(login, false), WS_Success);
    SmartPtr<AuthPeerData> first = context->GetPeerData();
    {
        // The longer lifetime has to be in place before the handshake, because the renewal runs
        // beside it and takes whatever value is set at that moment.
        auto lock = service.Lock();
        testservice::Auth(service).login.certLifetime = 3600;
    }
    SmartPtr<BlockingSocket> socket(new BlockingSocket(AsyncSocket::Stream));
    SmartPtr<PeerAuthOp> op(new PeerAuthOp(Addr("profile"), context, 1, socket, true));
    op->SetTimeouts(5000, 5000, 5000);
    ASSERT_EQ(RunOp(op, true), WS_Success);
    // The handshake can succeed while the refresh is still under way, so the peer data is compared
    // only once the refresh has ended.
    ASSERT_TRUE(WaitFor([&] { return !context->IsRefreshRunning(); }));
    EXPECT_NE(context->GetPeerData(), first);
    // 3600 seconds left can only come from a certificate made under the second setting; the first
    // one never had more than 100.
    EXPECT_EQ(context->GetPeerData()->SecondsToExpiry(), 3600);
}

} // namespace
} // namespace QenAPI::test
