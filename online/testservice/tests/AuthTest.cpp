// The login, peer authentication and password change of the service, driven
// by a scripted client over loopback sockets with the checked-in keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "online/testservice/Auth.h"
#include "online/testservice/Blobs.h"
#include "online/testservice/Standard.h"
#include "online/testservice/tests/ScriptedClient.h"
#include "online/testservice/tests/ServiceFixture.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace testservice::test {
namespace {

// Runs the standard service on free ports, the base port being left at 0, with logins recorded so
// that tests can look at what the service received. Tests talk to it through a Client for each
// connection and the scripted login, and read the service's state under its lock.
class AuthTest : public ServiceTest {
protected:
    void SetUp() override {
        StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(SetUpStandard(service, options, error)) << error;
        service.SetLog([this](const std::string& line) { log += line + "\n"; });
        {
            // The inner block gives the lock back before Start is called.
            auto lock = service.Lock();
            Auth(service).recordLogins = true;
        }
        Start();
    }
    void TearDown() override {
        // The log callback writes to this fixture's `log`, which is destroyed before the inherited
        // service, so the service has to be stopped here.
        service.Stop();
        plat::headless::ClearWallClock();
    }
    uint16_t PortOf(const std::string& name) { return Port(service.FindInstance(name)); }
    // Takes no lock itself: callers hold service.Lock() while they use the result. WithState is
    // the form that locks for them.
    AuthState& State() { return Auth(service); }
    template <typename F> void WithState(F f) {
        auto lock = service.Lock();
        f(Auth(service));
    }

    // The default answer is an arbitrary 16 bytes, good enough while the service has no file
    // digest to check against; an empty answer stands for the right one.
    LoginReply Login(Client& c, const Identity& id = {}, const Bytes& answer = Bytes(16, 0xAA)) {
        return scripted.Run(c, id, answer);
    }

    std::string log;
    ScriptedLogin scripted;
    // These three are other names for members of `scripted`, so setting fileDigest here changes
    // what the scripted client uses. `scripted` must stay declared above them.
    Bytes& sessionKey = scripted.sessionKey;
    std::vector<Bytes>& challenges = scripted.challenges;
    Bytes& fileDigest = scripted.fileDigest;
};

TEST_F(AuthTest, KeyBlockRequestGivesTheCheckedInBlockOrTheForcedStatus) {
    Client c(PortOf("auth"));
    // The bytes are form 5, service 12 and type 1, the numbers low byte first. The answer is type
    // 2 with a two-byte status, followed by the block with its length.
    c.Send(Frame(B({5, 12, 0, 1, 0})));
    EXPECT_EQ(Body(c.ReceiveFrame()),
              Cat(B({5, 12, 0, 2, 0, 0, 0}), ByteWriter().Blob16(ReadData(kKeyBlockFile)).Take()));
    // The switch works once. Its status -3 arrives as FD FF, and no key block follows it.
    service.SetSwitch(service.FindInstance("auth"), {Action::Status, -3, 1, MessageKey{Form::Request, 12, 1}});
    c.Send(Frame(B({5, 12, 0, 1, 0})));
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 2, 0, 0xFD, 0xFF}));
}

TEST_F(AuthTest, LoginGivesBothCertificatesThePrivateKeyAndTheConfirmation) {
    // With a lifetime of 100 and the wall clock set to 1800000000, the certificate must expire at
    // 1800000100. Both are set before the login because the times are fixed when the certificate
    // is issued.
    WithState([](AuthState& a) { a.login.certLifetime = 100; });
    plat::headless::SetWallClock(1800000000);
    Client c(PortOf("auth"));
    const LoginReply reply = Login(c);
    ASSERT_EQ(reply.status, 0);
    ASSERT_TRUE(reply.decrypted);

    const Bytes* first = reply.Find(reply.items, 1);
    ASSERT_NE(first, nullptr);
    Certificate1 cert1;
    size_t length = 0;
    ASSERT_TRUE(ReadCertificate(*first, cert1, length));
    EXPECT_EQ(cert1.userId, 1001u);
    EXPECT_EQ(cert1.header.issued, 1800000000u);
    EXPECT_EQ(cert1.header.expires, 1800000100u);
    EXPECT_EQ(cert1.publicKey, ReadData("user-tester.pub"));
    EXPECT_TRUE(Verifies(*first, length, "kblock1"));

    const Bytes* second = reply.Find(reply.items, 6);
    ASSERT_NE(second, nullptr);
    Certificate2 cert2;
    ASSERT_TRUE(ReadCertificate(*second, cert2, length));
    EXPECT_EQ(cert2.userName, u"tester");
    EXPECT_EQ(cert2.userId, 1001u);
    EXPECT_EQ(cert2.trusts.size(), 1u);
    EXPECT_TRUE(Verifies(*second, length, "kblock2"));
    // Item 3, the key block, is left out unless the keyBlockItem option asks for it.
    EXPECT_EQ(reply.Find(reply.items, 3), nullptr);

    const Bytes* privateKey = reply.Find(reply.secret, 2);
    ASSERT_NE(privateKey, nullptr);
    EXPECT_EQ(*privateKey, ReadData("user-tester.key"));
    const Bytes* confirm = reply.Find(reply.secret, 4);
    ASSERT_NE(confirm, nullptr);
    // The confirmation is two zero bytes and then the login's session key, so a match shows that
    // the service recovered the same key as the client.
    EXPECT_EQ(*confirm, Cat(B({0, 0}), sessionKey));
}

// The cases pin down the matching rules: "Tester" is accepted for tester, but "Test" is not
// accepted for the password test. One matching community in the list is enough, and kMaxUserName +
// 1 characters is the shortest name that is too long.
TEST_F(AuthTest, UserTableStatuses) {
    struct Case {
        const char* what;
        Identity id;
        int16_t status;
    } const cases[] = {
        {"known", {u"Tester", u"test", {u"VESK3"}, {}}, 0},
        {"second user", {u"tester2", u"test2", {u"OTHER", u"VESK3"}, {}}, 0},
        {"unknown", {u"nobody", u"test", {u"VESK3"}, {}}, kUserNotFound},
        {"bad password", {u"tester", u"Test", {u"VESK3"}, {}}, kBadPassword},
        {"empty name", {u"", u"test", {u"VESK3"}, {}}, kInvalidUserName},
        {"blank in name", {u"test er", u"test", {u"VESK3"}, {}}, kInvalidUserName},
        {"name too long", {std::u16string(kMaxUserName + 1, u'a'), u"test", {u"VESK3"}, {}}, kInvalidUserName},
        {"no community", {u"tester", u"test", {}, {}}, kNotInCommunity},
        {"other community", {u"tester", u"test", {u"VESK2"}, {}}, kNotInCommunity},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Client c(PortOf("auth"));
        EXPECT_EQ(Login(c, k.id).status, k.status);
    }
    auto lock = service.Lock();
    // Refused logins are recorded as well, in the order they came, so index 2 is the "unknown"
    // case. A case inserted above it would shift that index.
    ASSERT_EQ(State().logins.size(), std::size(cases));
    EXPECT_EQ(State().logins[2].user, "nobody");
    EXPECT_EQ(State().logins[2].status, kUserNotFound);
}

TEST_F(AuthTest, TheLoginBlockAndItsSecretsAreRecorded) {
    Identity id;
    id.user = u"ab";
    id.password = u"cd";
    id.secrets = {Bytes(8, 1), Bytes(8, 2)};
    Client c(PortOf("auth"));
    // The user "ab" does not exist, yet the attempt must still leave a full record.
    EXPECT_EQ(Login(c, id).status, kUserNotFound);
    auto lock = service.Lock();
    ASSERT_EQ(State().logins.size(), 1u);
    const LoginRecord& r = State().logins[0];
    // The expected block is built again from the client's session key and identity, with the block
    // id taken from the record.
    EXPECT_EQ(r.block, LoginBlock(sessionKey, r.blockId, id));
    EXPECT_EQ(r.secrets, id.secrets);
    EXPECT_EQ(r.communities, id.communities);
    // WithState takes the lock through a guard of its own, so this one lets go first and takes it
    // again for the last count.
    lock.unlock();

    // Unless asked for, nothing of a login stays behind.
    WithState([](AuthState& a) { a.recordLogins = false; });
    Client d(PortOf("auth"));
    EXPECT_EQ(Login(d).status, 0);
    lock.lock();
    // The second login succeeded, so a count still at 1 shows that recording was off rather than
    // that the login failed.
    EXPECT_EQ(State().logins.size(), 1u);
}

// Without file digests the service accepts any answer, so the 0xAA bytes pass in the first two
// cases. With a digest only the right answer passes, and the last case gets kBadChallengeAnswer.
TEST_F(AuthTest, ChallengesAreAnsweredBeforeTheReply) {
    struct Case {
        int challenges;
        bool digests; // the service knows the expected answer
        bool rightAnswer;
        int16_t status;
    } const cases[] = {
        {1, false, false, 0}, {2, false, false, 0}, {2, true, true, 0}, {1, true, false, kBadChallengeAnswer}};
    // The client and, in the cases with digests, the service are given this same value, so both
    // can arrive at the same answer.
    fileDigest = Md5(Bytes{'e', 'x', 'e'});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.challenges);
        WithState([&](AuthState& a) {
            a.login.challenges = k.challenges;
            a.login.fileDigests = k.digests ? std::vector<Bytes>{fileDigest} : std::vector<Bytes>{};
        });
        // The list belongs to the fixture and outlives a single login, so the earlier case's
        // challenges must go before they are counted.
        challenges.clear();
        Client c(PortOf("auth"));
        EXPECT_EQ(Login(c, {}, k.rightAnswer ? Bytes{} : Bytes(16, 0xAA)).status, k.status);
        // A successful login must have seen all its challenges; the refused case is turned down
        // after its first.
        EXPECT_EQ(challenges.size(), static_cast<size_t>(k.status == 0 ? k.challenges : 1));
        for (const Bytes& ch : challenges)
            EXPECT_EQ(ch.size(), 16u);
    }
}

// Each case changes one option and names the item that must then be absent: missingPlain among the
// open items, missingSecret among the encrypted ones. A 0 in either means that nothing is checked
// there.
TEST_F(AuthTest, ReplyOptionsAndForcedStatuses) {
    struct Case {
        const char* what;
        void (*set)(LoginOptions&);
        uint8_t missingPlain, missingSecret;
        bool wrongConfirmation, keyBlock;
    } const cases[] = {
        {"no second certificate", [](LoginOptions& o) { o.certificate2 = false; }, 6, 0, false, false},
        {"no first certificate", [](LoginOptions& o) { o.certificate1 = false; }, 1, 0, false, false},
        {"no private key", [](LoginOptions& o) { o.privateKey = false; }, 0, 2, false, false},
        {"no confirmation", [](LoginOptions& o) { o.confirmation = Confirmation::Missing; }, 0, 4, false, false},
        {"wrong confirmation", [](LoginOptions& o) { o.confirmation = Confirmation::Wrong; }, 0, 0, true, false},
        {"key block item", [](LoginOptions& o) { o.keyBlockItem = true; }, 0, 0, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WithState([&](AuthState& a) {
            // Starting from the defaults keeps the option of one case from reaching the next.
            a.login = LoginOptions();
            k.set(a.login);
        });
        Client c(PortOf("auth"));
        const LoginReply reply = Login(c);
        ASSERT_EQ(reply.status, 0);
        if (k.missingPlain) {
            EXPECT_EQ(reply.Find(reply.items, k.missingPlain), nullptr);
        }
        if (k.missingSecret) {
            EXPECT_EQ(reply.Find(reply.secret, k.missingSecret), nullptr);
        }
        // The case without a confirmation skips this, having been checked above. In the others the
        // comparison must come out false exactly when a wrong confirmation was asked for.
        if (const Bytes* confirm = reply.Find(reply.secret, 4)) {
            EXPECT_EQ(*confirm == Cat(B({0, 0}), sessionKey), !k.wrongConfirmation);
        }
        const Bytes* block = reply.Find(reply.items, 3);
        EXPECT_EQ(block != nullptr, k.keyBlock);
        if (block) {
            EXPECT_EQ(*block, ReadData(kKeyBlockFile));
            EXPECT_EQ(reply.items.back().type, 3) << "after the certificates";
        }
    }
    // A forced status answers the login request, and after challenges the last answer.
    WithState([](AuthState& a) { a.login = LoginOptions(); });
    const int auth = service.FindInstance("auth");
    for (int16_t status : {int16_t(-1), kBadPassword}) {
        // Each switch has a count of 1 and is used up by the login below, so the second status is
        // not hidden by the first.
        service.SetSwitch(auth, {Action::Status, status, 1, MessageKey{Form::Request, 12, 3}});
        Client c(PortOf("auth"));
        EXPECT_EQ(Login(c).status, status);
    }
    WithState([](AuthState& a) { a.login.challenges = 1; });
    // With one challenge the client's last message is its answer, type 5, so the switch has to
    // name that type instead of the login request's type 3.
    service.SetSwitch(auth, {Action::Status, -1, 1, MessageKey{Form::Request, 12, 5}});
    Client c(PortOf("auth"));
    EXPECT_EQ(Login(c).status, -1);
}

TEST_F(AuthTest, MalformedLoginRequestsAreCommunicationFailures) {
    Client c(PortOf("auth"));
    // A key block id the service did not hand out.
    ByteWriter w;
    w.U8(5).U16(12).U16(3).U16(999).Blob16(PublicKey("kblock1").Encrypt(Bytes(8, 7))).Blob16(Bytes(16, 0));
    c.Send(Frame(w.Data()));
    // The status is -1, sent as FF FF. The connection stays open after it, which lets the next
    // malformed request go out on the same client.
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 6, 0, 0xFF, 0xFF}));
    // Too short for its fields.
    c.Send(Frame(B({5, 12, 0, 3, 0, 1})));
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 6, 0, 0xFF, 0xFF}));
    // An answer without a challenge closes the connection.
    Client d(PortOf("auth"));
    d.Send(Frame(B({5, 12, 0, 5, 0, 0, 0})));
    EXPECT_TRUE(d.ClosedByPeer());
}

// Logs in once before each test to get real certificates: item 1 is the first form and item 6 the
// second. The tests then present them to other instances in the peer handshake.
class PeerAuthTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        Client c(PortOf("auth"));
        const LoginReply reply = Login(c);
        ASSERT_EQ(reply.status, 0);
        cert1 = *reply.Find(reply.items, 1);
        cert2 = *reply.Find(reply.items, 6);
    }
    uint32_t Handshakes(const std::string& instance) {
        auto lock = service.Lock();
        return State().handshakes[service.FindInstance(instance)];
    }
    Bytes cert1, cert2;
};

// The cases cover types 1 to 3, both certificate forms and both frame sizes. `field` has to match
// the instance: 4-byte lengths for "profile" and "dir", 2-byte for "chat" and "game".
TEST_F(PeerAuthTest, EveryTypeOnEveryFramingCompletes) {
    struct Case {
        const char* instance;
        int field;
        uint32_t type;
        bool secondForm;
    } const cases[] = {{"profile", 4, 1, false}, {"chat", 2, 2, true}, {"dir", 4, 3, false}, {"game", 2, 1, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.instance);
        Client c(PortOf(k.instance));
        Peer peer;
        peer.field = k.field;
        peer.type = k.type;
        ASSERT_TRUE(peer.Run(c, k.secondForm ? cert2 : cert1, k.secondForm));
        EXPECT_EQ(peer.status, 0);
        EXPECT_EQ(peer.serverSecret.size(), 8u);
        EXPECT_TRUE(peer.serverCertVerified);
        // Only type 1 gives a session id; types 2 and 3 must leave it at 0.
        EXPECT_EQ(peer.sessionId != 0, k.type == 1);
        // The count is 1 because no instance appears twice in the table.
        EXPECT_EQ(Handshakes(k.instance), 1u);
        if (k.type == 1) {
            auto session = service.FindSession(service.FindInstance(k.instance), peer.sessionId);
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->userId, 1001u);
            // The secret the service sent in the handshake becomes the Blowfish key of the
            // session.
            EXPECT_EQ(session->key.Key(), peer.serverSecret);
        }
    }
}

TEST_F(PeerAuthTest, RefusedCertificatesGetACompletionWithTheirStatus) {
    Certificate1 forged;
    size_t length = 0;
    ASSERT_TRUE(ReadCertificate(cert1, forged, length));
    // The contents are those of the valid certificate and only the signing key differs, so a
    // refusal can come only from the signature.
    const Bytes signedByVerifier = SignBlob(PackCertificate(forged), PrivateKey("kver"));
    forged.header.expires = forged.header.issued + 10;
    // Signed with the proper key, so that only the expiry time can get it refused.
    const Bytes shortLived = SignBlob(PackCertificate(forged), PrivateKey("kblock1"));
    struct Case {
        const char* what;
        Bytes cert;
        int16_t status;
        int64_t wallClock; // 0: the real one
    } const cases[] = {
        {"signed by a key outside the block", signedByVerifier, kInvalidParameters, 0},
        {"not a certificate", Bytes(40, 0x11), kInvalidParameters, 0},
        {"expired", shortLived, kExpiredCertificate, int64_t{forged.header.issued} + 10},
        {"a second before expiry", shortLived, 0, int64_t{forged.header.issued} + 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A certificate is already expired in the second named by `expires`: at issued + 10 it is
        // refused, at issued + 9 it still passes. Cases with 0 go back to the real clock so that
        // an earlier setting does not last.
        if (k.wallClock) {
            plat::headless::SetWallClock(k.wallClock);
        } else {
            plat::headless::ClearWallClock();
        }
        Client c(PortOf("profile"));
        Peer peer;
        // Run succeeds even for a refused certificate, since the exchange still completes; the
        // refusal shows only in the status.
        ASSERT_TRUE(peer.Run(c, k.cert, false));
        EXPECT_EQ(peer.status, k.status);
    }
    plat::headless::ClearWallClock();
    // On demand: -19 for the next request only.
    service.SetSwitch(service.FindInstance("chat"),
                      {Action::Status, kExpiredCertificate, 1, MessageKey{Form::Peer, 203, 50}});
    for (int16_t status : {kExpiredCertificate, int16_t(0)}) {
        Client c(PortOf("chat"));
        Peer peer;
        peer.field = 2;
        ASSERT_TRUE(peer.Run(c, cert1, false));
        EXPECT_EQ(peer.status, status);
    }
}

TEST_F(PeerAuthTest, SecondChallengeMustReturnTheServerSecret) {
    Client c(PortOf("profile"));
    Peer peer;
    // Eight bytes of 0x42 are sent back in place of the server's secret, so Run fails and the
    // service closes the connection.
    EXPECT_FALSE(peer.Run(c, cert1, false, Bytes(8, 0x42)));
    EXPECT_TRUE(c.ClosedByPeer());
    Client d(PortOf("profile"));
    // This is the handshake's type 52 message with nothing before it, which must close the
    // connection as well. Neither attempt may count as a handshake.
    d.Send(Frame(ByteWriter().U32(203).U32(52).U16(0).Take()));
    EXPECT_TRUE(d.ClosedByPeer());
    EXPECT_EQ(Handshakes("profile"), 0u);
}

TEST_F(PeerAuthTest, PasswordChangeInASessionThenTheOldPasswordFails) {
    Client c(PortOf("profile"));
    Peer peer;
    ASSERT_TRUE(peer.Run(c, cert1, false));
    ASSERT_EQ(peer.status, 0);
    c.Send(peer.Encrypt(UpdateAccount(u"N3wPass")));
    EXPECT_EQ(peer.Decrypt(c.ReceiveFrame()), ProfileReply(0));
    {
        Client a(PortOf("auth"));
        EXPECT_EQ(Login(a).status, kBadPassword);
        Client b(PortOf("auth"));
        Identity id;
        id.password = u"N3wPass";
        EXPECT_EQ(Login(b, id).status, 0);
    }

    // The type 1 session goes on over a new connection, without a new handshake.
    Client again(PortOf("profile"));
    // The service finds the session by the id in the message, not by the connection. The same Peer
    // is used throughout because its sequence numbers must carry on from the earlier exchange.
    again.Send(peer.Encrypt(UpdateAccount(u"")));
    EXPECT_EQ(peer.Decrypt(again.ReceiveFrame()), ProfileReply(kEmptyPassword, "empty password"));
    service.SetSwitch(service.FindInstance("profile"), {Action::Status, -2605, 1, MessageKey{Form::Request, 14, 1002}});
    again.Send(peer.Encrypt(UpdateAccount(u"x")));
    EXPECT_EQ(peer.Decrypt(again.ReceiveFrame()), ProfileReply(-2605));
    service.SetSwitch(service.FindInstance("profile"), {Action::Notice, 0, 1, MessageKey{Form::Request, 14, 1002}});
    again.Send(peer.Encrypt(UpdateAccount(u"x")));
    // The notice comes unencrypted, so it is read with Body and not with peer.Decrypt.
    EXPECT_EQ(Body(again.ReceiveFrame()), Bytes(std::begin(kSessionExpiredNotice), std::end(kSessionExpiredNotice)));
    EXPECT_EQ(Handshakes("profile"), 1u);
    auto lock = service.Lock();
    // Only the first request changed the password; the empty one, the forced status and the notice
    // are not counted.
    EXPECT_EQ(State().passwordChanges, 1u);
}

TEST_F(PeerAuthTest, IdleSessionsGoWhenTheNextOneIsMade) {
    // A session idle for longer than the clients keep theirs goes when the next one is made.
    plat::headless::FreezeClock(1000);
    const int instance = service.FindInstance("profile");
    auto idle = service.AddSession(instance, Bytes(8, 4));
    ASSERT_NE(idle, nullptr);
    plat::headless::AdvanceTime(kSessionIdleMs / 2);
    auto kept = service.AddSession(instance, Bytes(8, 5));
    // Now the first session has been idle for both steps and the second only for this one, which
    // keeps it within the limit.
    plat::headless::AdvanceTime(kSessionIdleMs / 2 + 1);
    auto fresh = service.AddSession(instance, Bytes(8, 6));
    // The idle one's id was free again; the one used within the limit stays.
    EXPECT_EQ(fresh->id, idle->id);
    EXPECT_EQ(service.FindSession(instance, idle->id), fresh);
    EXPECT_EQ(service.FindSession(instance, kept->id), kept);
    // Undoes the frozen clock for later tests; TearDown clears only the wall clock.
    plat::headless::Reset();
}

TEST_F(PeerAuthTest, PasswordChangeNeedsAnAuthenticatedConnection) {
    Client plain(PortOf("profile"));
    plain.Send(Frame(UpdateAccount(u"x")));
    EXPECT_EQ(Body(plain.ReceiveFrame()), ProfileReply(kNotAuthenticated, "not authenticated"));
    // Type 3 authenticates without a session: the request then goes in the clear.
    Client clear(PortOf("profile"));
    Peer peer;
    peer.type = 3;
    ASSERT_TRUE(peer.Run(clear, cert1, false));
    clear.Send(Frame(UpdateAccount(u"other")));
    EXPECT_EQ(Body(clear.ReceiveFrame()), ProfileReply(0));
    auto lock = service.Lock();
    // Looks in the user table directly, as the reply alone would not show that the password was
    // stored.
    EXPECT_TRUE(service.State().users.CheckPassword("tester", "other"));
}

TEST_F(PeerAuthTest, NoSecretReachesTheLog) {
    Client c(PortOf("profile"));
    Peer peer;
    ASSERT_TRUE(peer.Run(c, cert2, true));
    c.Send(peer.Encrypt(UpdateAccount(u"Zq9NewPw")));
    EXPECT_EQ(peer.Decrypt(c.ReceiveFrame()), ProfileReply(0));
    // Stopped before the log is read, so that nothing more is written to it during the search.
    service.Stop();
    ASSERT_FALSE(log.empty());
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return s;
    };
    const std::string text = lower(log);
    // A bare "test" would also be found in the user name tester, so the password is looked for
    // only with a space or line end after it.
    for (const std::string& secret : {std::string("Zq9NewPw"), std::string("test\n"), std::string("test ")})
        EXPECT_EQ(text.find(lower(secret)), std::string::npos) << secret;
    // Each key is looked for as spaced hex, as unbroken hex and as raw bytes. The raw search uses
    // `log` because lowering the text would alter bytes that happen to be capital letters.
    for (const Bytes* bytes : {&sessionKey, &peer.serverSecret, &peer.ownSecret}) {
        const std::string spaced = lower(Hex(*bytes));
        std::string packed;
        for (char ch : spaced)
            if (ch != ' ') packed += ch;
        EXPECT_EQ(text.find(spaced), std::string::npos) << spaced;
        EXPECT_EQ(text.find(packed), std::string::npos) << packed;
        EXPECT_EQ(log.find(std::string(bytes->begin(), bytes->end())), std::string::npos);
    }
}

} // namespace
} // namespace testservice::test
