// The service in a process of its own and a scripted client in this one: a
// login, a password change over a peer-authenticated session, the old
// password refused, the new one taken; the service's log (on standard error)
// holds none of the secrets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ChildProcess.h"
#include "online/testservice/Auth.h"
#include "online/testservice/tests/ScriptedClient.h"

namespace testservice::test {
namespace {

using namespace qenservice_test;

TEST(AccountProcess, LoginPasswordChangeAndLoginAgain) {
    const std::string logFile = ::testing::TempDir() + "/qenservice-account.log";
    Child child;
    ASSERT_TRUE(Start(child, {QENSERVICE_BINARY, "-port", "0", "-certlifetime", "100", "-verbose"}, logFile));
    const std::string line = FirstLine(child.out, 20000);
    const int auth = PortOf(line, "auth"), profile = PortOf(line, "profile");
    ASSERT_GT(auth, 0) << line;
    ASSERT_GT(profile, 0) << line;

    ScriptedLogin login;
    Bytes cert;
    {
        Client c(static_cast<uint16_t>(auth));
        const LoginReply reply = login.Run(c);
        ASSERT_EQ(reply.status, 0);
        ASSERT_NE(reply.Find(reply.items, 1), nullptr);
        cert = *reply.Find(reply.items, 1);
        Certificate1 parsed;
        size_t length = 0;
        ASSERT_TRUE(ReadCertificate(cert, parsed, length));
        EXPECT_EQ(parsed.header.expires - parsed.header.issued, 100u);
    }
    const Bytes firstKey = login.sessionKey;

    Client c(static_cast<uint16_t>(profile));
    Peer peer;
    ASSERT_TRUE(peer.Run(c, cert, false));
    ASSERT_EQ(peer.status, 0);
    c.Send(peer.Encrypt(UpdateAccount(u"Pr0cessPw")));
    EXPECT_EQ(peer.Decrypt(c.ReceiveFrame()), ProfileReply(0));

    Identity renewed;
    renewed.password = u"Pr0cessPw";
    for (const auto& [id, status] : {std::pair{Identity{}, kBadPassword}, std::pair{renewed, int16_t(0)}}) {
        Client a(static_cast<uint16_t>(auth));
        EXPECT_EQ(login.Run(a, id).status, status);
    }

    EXPECT_EQ(StopWithSigterm(child), 0);
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("password of tester changed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pr0cessPw"), std::string::npos);
    for (const Bytes* secret :
         {&firstKey, static_cast<const Bytes*>(&peer.serverSecret), static_cast<const Bytes*>(&peer.ownSecret)})
        EXPECT_EQ(log.find(Hex(*secret)), std::string::npos);
}

} // namespace
} // namespace testservice::test
