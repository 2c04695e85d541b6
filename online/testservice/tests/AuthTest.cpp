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

} // namespace
} // namespace testservice::test
