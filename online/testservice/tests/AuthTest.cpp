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
#include "online/testservice/tests/ServiceFixture.h"
#include "platform/system.h"

namespace testservice::test {
namespace {

Bytes ReadData(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DLKeyPair PublicKey(const std::string& name) {
    DLKeyPair key;
    EXPECT_TRUE(key.ReadPublic(ReadData(name + ".pub")));
    return key;
}

Bytes Body(const Bytes& frame, int field = 4) {
    return frame.size() < static_cast<size_t>(field) ? Bytes{} : Bytes(frame.begin() + field, frame.end());
}

DLKeyPair PrivateKey(const std::string& name) {
    DLKeyPair key;
    EXPECT_TRUE(key.ReadPrivate(ReadData(name + ".key")));
    return key;
}

bool Verifies(const Bytes& blob, size_t signedLength, const std::string& key) {
    return SignedByOneOf(blob, signedLength, {PublicKey(key)});
}

struct Identity {
    std::u16string user = u"tester";
    std::u16string password = u"test";
    std::vector<std::u16string> communities = {u"VESK3"};
    std::vector<Bytes> secrets;
};

// The login data block and the login block around it, as a client writes them.
Bytes LoginBlock(const Bytes& sessionKey, uint16_t blockId, const Identity& id) {
    ByteWriter w;
    w.Raw(sessionKey.data(), 2).U16(blockId).U32(kLoginKind).Wide16(id.user).Wide16(id.password).Wide16(u"");
    w.U8(0).U8(static_cast<uint8_t>(id.communities.size()));
    for (const auto& c : id.communities)
        w.Wide16(c);
    w.U16(id.secrets.empty() ? 0 : 1);
    if (!id.secrets.empty()) {
        ByteWriter item;
        item.U8(static_cast<uint8_t>(id.secrets.size()));
        for (const Bytes& s : id.secrets)
            item.Raw(s);
        w.U8(6).Blob16(item.Data());
    }
    return w.Take();
}

struct Item {
    uint8_t type;
    Bytes bytes;
};

struct LoginReply {
    int16_t status = 1;
    std::vector<Item> items;   // the plain part
    std::vector<Item> secret;  // the encrypted part
    bool decrypted = false;
    const Bytes* Find(const std::vector<Item>& list, uint8_t type) const {
        for (const Item& i : list)
            if (i.type == type) return &i.bytes;
        return nullptr;
    }
};

bool ReadItems(ByteReader& r, std::vector<Item>& out) {
    uint8_t n = 0;
    if (!r.U8(n)) return false;
    for (uint8_t i = 0; i < n; ++i) {
        Item item{};
        if (!r.U8(item.type) || !r.Blob16(item.bytes)) return false;
        out.push_back(item);
    }
    return true;
}

class AuthTest : public ServiceTest {
protected:
    void SetUp() override {
        StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(SetUpStandard(service, options, error)) << error;
        service.SetLog([this](const std::string& line) { log += line + "\n"; });
        Start();
    }
    void TearDown() override {
        service.Stop();
        plat::headless::ClearWallClock();
    }
    uint16_t PortOf(const std::string& name) { return Port(service.FindInstance(name)); }
    AuthState& State() { return Auth(service); }
    template <typename F> void WithState(F f) {
        auto lock = service.Lock();
        f(Auth(service));
    }

    // A login request, its challenges answered with `answer`, up to the login reply.
    LoginReply Login(Client& c, const Identity& id = {}, const Bytes& answer = Bytes(16, 0xAA)) {
        sessionKey = RandomBytes(8);
        key.SetKey(sessionKey);
        const Bytes block = ReadData(kKeyBlockFile);
        PubKeyBlock parsed;
        size_t signedLength = 0;
        EXPECT_TRUE(ReadKeyBlock(block, parsed, signedLength));
        ByteWriter w;
        w.U8(5).U16(12).U16(3).U16(parsed.blockId);
        w.Blob16(PublicKey("kblock1").Encrypt(sessionKey)).Blob16(key.Encrypt(LoginBlock(sessionKey, parsed.blockId, id)));
        c.Send(Frame(w.Data()));
        LoginReply reply;
        for (int round = 0; round < 20; ++round) {
            const Bytes m = Body(c.ReceiveFrame());
            ByteReader r(m);
            uint8_t head = 0;
            uint16_t service_ = 0, type = 0;
            if (!r.U8(head) || !r.U16(service_) || !r.U16(type) || head != 5 || service_ != 12) return reply;
            if (type == 4) {
                Bytes encrypted, challenge;
                EXPECT_TRUE(r.Blob16(encrypted));
                EXPECT_TRUE(key.Decrypt(encrypted.data(), encrypted.size(), challenge));
                challenges.push_back(challenge);
                Bytes a = answer.empty() ? Md5(Cat(challenge, fileDigest)) : answer;
                c.Send(Frame(Cat(B({5, 12, 0, 5, 0}), ByteWriter().Blob16(key.Encrypt(a)).Take())));
                continue;
            }
            uint16_t status = 0;
            EXPECT_EQ(type, 6);
            r.U16(status);
            reply.status = static_cast<int16_t>(status);
            if (reply.status < 0) return reply;
            uint8_t texts = 0;
            r.U8(texts);
            for (uint8_t t = 0; t < texts; ++t) {
                std::string text;
                r.Narrow(text, 2);
            }
            EXPECT_TRUE(ReadItems(r, reply.items));
            Bytes inner;
            reply.decrypted = key.Decrypt(r.Here(), r.Remaining(), inner);
            ByteReader ir(inner);
            if (reply.decrypted) {
                EXPECT_TRUE(ReadItems(ir, reply.secret));
            }
            return reply;
        }
        return reply;
    }

    TestService& Svc() { return service; }

    std::string log;
    Bytes sessionKey;
    BlowfishMessage key;
    std::vector<Bytes> challenges;
    Bytes fileDigest;
};

TEST_F(AuthTest, KeyBlockRequestGivesTheCheckedInBlockOrTheForcedStatus) {
    Client c(PortOf("auth"));
    c.Send(Frame(B({5, 12, 0, 1, 0})));
    EXPECT_EQ(Body(c.ReceiveFrame()), Cat(B({5, 12, 0, 2, 0, 0, 0}), ByteWriter().Blob16(ReadData(kKeyBlockFile)).Take()));
    service.SetSwitch(service.FindInstance("auth"), {Action::Status, -3, 1, MessageKey{Form::Request, 12, 1}});
    c.Send(Frame(B({5, 12, 0, 1, 0})));
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 2, 0, 0xFD, 0xFF}));
}

TEST_F(AuthTest, LoginGivesBothCertificatesThePrivateKeyAndTheConfirmation) {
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
    EXPECT_EQ(reply.Find(reply.items, 3), nullptr);

    const Bytes* privateKey = reply.Find(reply.secret, 2);
    ASSERT_NE(privateKey, nullptr);
    EXPECT_EQ(*privateKey, ReadData("user-tester.key"));
    const Bytes* confirm = reply.Find(reply.secret, 4);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(*confirm, Cat(B({0, 0}), sessionKey));
}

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
    EXPECT_EQ(Login(c, id).status, kUserNotFound);
    auto lock = service.Lock();
    ASSERT_EQ(State().logins.size(), 1u);
    const LoginRecord& r = State().logins[0];
    EXPECT_EQ(r.block, LoginBlock(sessionKey, r.blockId, id));
    EXPECT_EQ(r.secrets, id.secrets);
    EXPECT_EQ(r.communities, id.communities);
}

TEST_F(AuthTest, ChallengesAreAnsweredBeforeTheReply) {
    struct Case {
        int challenges;
        bool digests; // the service knows the expected answer
        bool rightAnswer;
        int16_t status;
    } const cases[] = {{1, false, false, 0}, {2, false, false, 0}, {2, true, true, 0}, {1, true, false, kBadChallengeAnswer}};
    fileDigest = Md5(Bytes{'e', 'x', 'e'});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.challenges);
        WithState([&](AuthState& a) {
            a.login.challenges = k.challenges;
            a.login.fileDigests = k.digests ? std::vector<Bytes>{fileDigest} : std::vector<Bytes>{};
        });
        challenges.clear();
        Client c(PortOf("auth"));
        EXPECT_EQ(Login(c, {}, k.rightAnswer ? Bytes{} : Bytes(16, 0xAA)).status, k.status);
        EXPECT_EQ(challenges.size(), static_cast<size_t>(k.status == 0 ? k.challenges : 1));
        for (const Bytes& ch : challenges)
            EXPECT_EQ(ch.size(), 16u);
    }
}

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
        service.SetSwitch(auth, {Action::Status, status, 1, MessageKey{Form::Request, 12, 3}});
        Client c(PortOf("auth"));
        EXPECT_EQ(Login(c).status, status);
    }
    WithState([](AuthState& a) { a.login.challenges = 1; });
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
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 6, 0, 0xFF, 0xFF}));
    // Too short for its fields.
    c.Send(Frame(B({5, 12, 0, 3, 0, 1})));
    EXPECT_EQ(Body(c.ReceiveFrame()), B({5, 12, 0, 6, 0, 0xFF, 0xFF}));
    // An answer without a challenge closes the connection.
    Client d(PortOf("auth"));
    d.Send(Frame(B({5, 12, 0, 5, 0, 0, 0})));
    EXPECT_TRUE(d.ClosedByPeer());
}

// The client side of a handshake and of the session it makes.
struct Peer {
    int field = 4;
    uint32_t type = 1; // authentication type
    int16_t status = 1;
    Bytes serverSecret, ownSecret;
    uint16_t sessionId = 0;
    uint16_t outSeq = 0, inSeq = 0;
    BlowfishMessage key;
    bool serverCertVerified = false;

    Bytes Request(const Bytes& cert) const {
        ByteWriter w;
        w.U32(203).U32(50).U8(type == 1 ? 2 : 1).U8(type == 1 || type == 2 ? 1 : 0).U16(type == 1 ? 0 : 1).Blob16(cert);
        return Frame(w.Data(), field);
    }
    // The handshake up to its completion; false when the connection ended early.
    bool Run(Client& c, const Bytes& cert, bool secondForm, const Bytes& badEcho = {}) {
        const DLKeyPair own = PrivateKey("user-tester");
        c.Send(Request(cert));
        Bytes m = Body(c.ReceiveFrame(field), field);
        ByteReader r(m);
        uint32_t service = 0, kind = 0;
        if (!r.U32(service) || !r.U32(kind) || service != 203) return false;
        if (kind == 53) return ReadCompletion(r, own);
        Bytes secretBlock, serverCert, plain;
        EXPECT_EQ(kind, 51u);
        EXPECT_TRUE(r.Blob16(secretBlock) && r.Blob16(serverCert));
        EXPECT_TRUE(own.Decrypt(secretBlock, plain));
        ByteReader p(plain);
        EXPECT_TRUE(p.Blob16(serverSecret));
        size_t length = 0;
        Bytes serverKey;
        if (secondForm) {
            Certificate2 c2;
            EXPECT_TRUE(ReadCertificate(serverCert, c2, length));
            serverKey = c2.publicKey;
        } else {
            Certificate1 c1;
            EXPECT_TRUE(ReadCertificate(serverCert, c1, length));
            serverKey = c1.publicKey;
        }
        serverCertVerified = SignedByOneOf(serverCert, length, {PublicKey("kblock1"), PublicKey("kblock2")});
        DLKeyPair server;
        EXPECT_TRUE(server.ReadPublic(serverKey));
        ownSecret = RandomBytes(8);
        ByteWriter challenge;
        challenge.Blob16(badEcho.empty() ? serverSecret : badEcho).Raw(ownSecret);
        c.Send(Frame(ByteWriter().U32(203).U32(52).Blob16(server.Encrypt(challenge.Data())).Take(), field));
        m = Body(c.ReceiveFrame(field), field);
        ByteReader q(m);
        if (!q.U32(service) || !q.U32(kind) || kind != 53) return false;
        return ReadCompletion(q, own);
    }
    bool ReadCompletion(ByteReader& r, const DLKeyPair& own) {
        uint16_t s = 0;
        r.U16(s);
        status = static_cast<int16_t>(s);
        if (status < 0) {
            uint16_t texts = 1;
            r.U16(texts);
            return r.Ok() && texts == 0 && r.Remaining() == 0;
        }
        Bytes block, plain, echoed;
        r.Blob16(block);
        EXPECT_TRUE(own.Decrypt(block, plain));
        ByteReader p(plain);
        p.Blob16(echoed);
        EXPECT_EQ(echoed, ownSecret);
        if (type == 1) r.U16(sessionId);
        EXPECT_EQ(r.Remaining(), 0u);
        key.SetKey(serverSecret);
        return r.Ok();
    }
    Bytes Encrypt(const Bytes& plain) {
        ByteWriter text, out;
        if (type == 1) text.U16(++outSeq);
        text.Raw(plain);
        out.U8(12);
        if (type == 1) out.U16(sessionId);
        out.Raw(key.Encrypt(text.Data()));
        return Frame(out.Data(), field);
    }
    Bytes Decrypt(const Bytes& frame) {
        const Bytes m = Body(frame, field);
        const size_t at = type == 1 ? 3 : 1;
        if (m.size() <= at || m[0] != 12) return m;
        Bytes text;
        EXPECT_TRUE(key.Decrypt(m.data() + at, m.size() - at, text));
        if (type != 1) return text;
        EXPECT_GE(text.size(), 2u);
        EXPECT_EQ(text[0] | text[1] << 8, ++inSeq);
        return Bytes(text.begin() + 2, text.end());
    }
};

Bytes UpdateAccount(std::u16string_view password) {
    return ByteWriter().U8(5).U16(14).U16(1002).U16(4).Wide16(password).U16(0).U16(1).U16(3).U16(4).U32(0).Take();
}

Bytes ProfileReply(int16_t status, const std::string& text = "") {
    return ByteWriter().U8(5).U16(14).U16(1002).U16(5).I16(status).Narrow(text, 2).U8(0).Take();
}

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
        EXPECT_EQ(peer.sessionId != 0, k.type == 1);
        EXPECT_EQ(Handshakes(k.instance), 1u);
        if (k.type == 1) {
            auto session = service.FindSession(service.FindInstance(k.instance), peer.sessionId);
            ASSERT_NE(session, nullptr);
            EXPECT_EQ(session->userId, 1001u);
            EXPECT_EQ(session->key.Key(), peer.serverSecret);
        }
    }
}

TEST_F(PeerAuthTest, RefusedCertificatesGetACompletionWithTheirStatus) {
    Certificate1 forged;
    size_t length = 0;
    ASSERT_TRUE(ReadCertificate(cert1, forged, length));
    const Bytes signedByVerifier = SignBlob(PackCertificate(forged), PrivateKey("kver"));
    forged.header.expires = forged.header.issued + 10;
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
        if (k.wallClock) {
            plat::headless::SetWallClock(k.wallClock);
        } else {
            plat::headless::ClearWallClock();
        }
        Client c(PortOf("profile"));
        Peer peer;
        ASSERT_TRUE(peer.Run(c, k.cert, false));
        EXPECT_EQ(peer.status, k.status);
    }
    plat::headless::ClearWallClock();
    // On demand: -19 for the next request only.
    service.SetSwitch(service.FindInstance("chat"), {Action::Status, kExpiredCertificate, 1, MessageKey{Form::Peer, 203, 50}});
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
    EXPECT_FALSE(peer.Run(c, cert1, false, Bytes(8, 0x42)));
    EXPECT_TRUE(c.ClosedByPeer());
    Client d(PortOf("profile"));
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
    again.Send(peer.Encrypt(UpdateAccount(u"")));
    EXPECT_EQ(peer.Decrypt(again.ReceiveFrame()), ProfileReply(kEmptyPassword, "empty password"));
    service.SetSwitch(service.FindInstance("profile"), {Action::Status, -2605, 1, MessageKey{Form::Request, 14, 1002}});
    again.Send(peer.Encrypt(UpdateAccount(u"x")));
    EXPECT_EQ(peer.Decrypt(again.ReceiveFrame()), ProfileReply(-2605));
    service.SetSwitch(service.FindInstance("profile"), {Action::Notice, 0, 1, MessageKey{Form::Request, 14, 1002}});
    again.Send(peer.Encrypt(UpdateAccount(u"x")));
    EXPECT_EQ(Body(again.ReceiveFrame()), Bytes(std::begin(kSessionExpiredNotice), std::end(kSessionExpiredNotice)));
    EXPECT_EQ(Handshakes("profile"), 1u);
    auto lock = service.Lock();
    EXPECT_EQ(State().passwordChanges, 1u);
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
    EXPECT_TRUE(service.State().users.CheckPassword("tester", "other"));
}

TEST_F(PeerAuthTest, NoSecretReachesTheLog) {
    Client c(PortOf("profile"));
    Peer peer;
    ASSERT_TRUE(peer.Run(c, cert2, true));
    c.Send(peer.Encrypt(UpdateAccount(u"Zq9NewPw")));
    EXPECT_EQ(peer.Decrypt(c.ReceiveFrame()), ProfileReply(0));
    service.Stop();
    ASSERT_FALSE(log.empty());
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return s;
    };
    const std::string text = lower(log);
    for (const std::string& secret : {std::string("Zq9NewPw"), std::string("test\n"), std::string("test ")})
        EXPECT_EQ(text.find(lower(secret)), std::string::npos) << secret;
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
