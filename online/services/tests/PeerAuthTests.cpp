// The peer-authentication handshake against a scripted server, in both
// framings and both modes: the request fields per authentication type, the
// session, the certificate refresh before and during the handshake, and the
// answers that must be refused.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "online/core/RecvMsgOp.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthStatus.h"
#include "online/services/PeerAuthOp.h"
#include "online/services/tests/LoginScript.h"

namespace QenAPI::test {
namespace {

// Plays the server side of the handshake from a script and checks what the client sends and how it
// ends. A test fills in a PeerScript, serves it on a loopback socket, and runs a PeerAuthOp
// against it with an AuthContext whose certificate has a chosen lifetime. The client sends message
// 50, gets challenge 51, answers with 52 and is completed with 53. A second scripted server takes
// the logins with which the context renews its certificate, so its connection count shows whether
// a refresh took place.
constexpr uint16_t kSessionId = 0x4242;

Bin U32(uint32_t v) {
    testservice::ByteWriter w;
    w.U32(v);
    return w.Take();
}
// Low byte first: 300 becomes 0x2C, 0x01.
Bin U16(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
// Gives an empty Bin when the blob holds no raw bytes, so a comparison fails instead of reading
// through a null pointer.
Bin Raw(const AuthBase& blob) {
    const SmartPtr<ByteBuffer>& raw = blob.GetRaw();
    return raw ? Bin(raw->GetData(), raw->GetData() + raw->GetLength()) : Bin{};
}
// Puts a 16-bit length before the bytes, so "no" travels as 2, 0, 'n', 'o'. The length must fit
// into 16 bits.
Bin Blob(const Bin& b) {
    return Cat({U16(static_cast<uint16_t>(b.size())), b});
}

// The settings are plain fields without a lock, so a test sets them before it starts the server.
// What the server records while it runs is guarded by the mutex.
struct PeerScript {
    explicit PeerScript(const TestAuthority& a) : authority(a) {}
    const TestAuthority& authority;
    // Indexed by the number of requests seen so far over all connections, so a client that tries
    // again gets the next entry, whether or not it reconnected.
    std::vector<int16_t> refusals;                   // answers to the first requests, before any handshake
    std::function<Bin(const PeerScript&)> challenge; // replaces the first challenge
    std::function<Bin(const Bin& own)> completion; // replaces the completion
    bool completeEarly = false;                      // a completion right after the request
    bool challengeAgain = false;                     // a first challenge after the second
    // Counted from kTestNow - 10: a life of 5 is over 5 seconds before kTestNow, while 3600 leaves
    // 3590 seconds.
    uint32_t serverCertLife = 3600;

    std::mutex m;
    std::vector<Bin> requests;
    int secondChallenges = 0;

    // Returns a copy made under the lock, since the server may still be adding requests while the
    // test reads.
    std::vector<Bin> Requests() {
        std::lock_guard<std::mutex> lock(m);
        return requests;
    }

    Bin ServerCert(bool form2) const {
        return form2 ? authority.Cert2(kTestNow - 10, serverCertLife, authority.server)
                     : authority.Cert1(kTestNow - 10, serverCertLife, authority.server);
    }
    // The secret is encrypted for the user's key, the certificate goes in clear, and each has its
    // own length in front. The plain text must already carry the secret's inner length, which lets
    // a test make that length wrong.
    Bin FirstChallenge(const Bin& secretPlain, bool form2) const {
        return Cat({U32(203), U32(51), Blob(authority.user.Encrypt(secretPlain)), Blob(ServerCert(form2))});
    }
    // Returns the client's own secret, encrypted for the user, as proof that the server could read
    // it. The inner length is fixed at 8, so the secret has to be 8 bytes. The session id is
    // appended for type 1 alone.
    Bin Completion(const Bin& own, bool type1) const {
        return Cat({U32(203), U32(53), U16(0), Blob(authority.user.Encrypt(Cat({U16(8), own}))),
                    type1 ? U16(kSessionId) : Bin{}});
    }

    void operator()(Conn& conn, int) {
        bool type1 = false;
        const bool form2 = true;
        for (;;) {
            const Bin msg = conn.Recv();
            // A message too short for the service and message numbers ends the conversation on
            // this connection.
            if (msg.size() < 8) return;
            // The message number is the second 32-bit field, low byte first, so its lowest byte is
            // enough for 50 and 52.
            const uint32_t type = msg[4];
            if (type == 50) {
                size_t index;
                {
                    std::lock_guard<std::mutex> lock(m);
                    requests.push_back(msg);
                    index = requests.size() - 1;
                }
                // Byte 8 is the mode, which is 2 for authentication type 1 and 1 for types 2 and
                // 3. It is kept for the completion, which arrives a message later.
                type1 = msg[8] == 2;
                // With two refusals, requests 0 and 1 are turned away and request 2 would be the
                // first to get a challenge.
                if (index < refusals.size()) {
                    conn.Send(Cat({U32(203), U32(53), U16(static_cast<uint16_t>(refusals[index])), U16(1),
                                   Blob({'n', 'o'})}));
                    continue;
                }
                if (completeEarly) {
                    // The client has not sent a secret yet, so eight arbitrary bytes stand where
                    // its echo belongs.
                    conn.Send(Completion(Bin(8, 1), type1));
                    continue;
                }
                if (challenge) {
                    conn.Send(challenge(*this));
                    continue;
                }
                // A secret of 16 bytes with a matching length is one the client accepts; the
                // refused answers below include 4 and 200.
                conn.Send(FirstChallenge(Cat({U16(16), Bin(16, 0x5A)}), form2));
            } else if (type == 52) {
                {
                    std::lock_guard<std::mutex> lock(m);
                    ++secondChallenges;
                }
                Bin plain;
                // The encrypted part starts at byte 10, after two 32-bit fields and its 16-bit
                // length. If it does not decrypt, the script ends and the client gets no
                // completion.
                if (msg.size() < 10 || !authority.server.Decrypt(Bin(msg.begin() + 10, msg.end()), plain)) return;
                // The plain text opens with a length and that many bytes, and the client's own
                // secret is all that follows. With a length of 16 it starts at byte 18.
                const size_t s = plain[0] | plain[1] << 8;
                const Bin own(plain.begin() + 2 + s, plain.end());
                if (challengeAgain) {
                    conn.Send(FirstChallenge(Cat({U16(16), Bin(16, 0x5A)}), form2));
                    continue;
                }
                conn.Send(completion ? completion(own) : Completion(own, type1));
            }
        }
    }
};

class PeerAuthTest : public AuthTest {
protected:
    std::unique_ptr<PeerScript> Script() { return std::unique_ptr<PeerScript>(new PeerScript(authority)); }
    // The server keeps a reference to the script, so the script must outlive it. The tests declare
    // the script first, which makes it the last of the two to be destroyed.
    std::unique_ptr<ScriptedServer> Serve(PeerScript& script, int lengthField = 4) {
        return std::make_unique<ScriptedServer>(lengthField, [&script](Conn& c, int n) { script(c, n); });
    }
    void LoginServer() {
        login.reset(new LoginScript(authority));
        loginServer = std::make_unique<ScriptedServer>(4, [this](Conn& c, int n) { (*login)(c, n); });
    }
    // A life of 0 leaves the context without peer data, so it has to log in before it can
    // authenticate. Each call also starts a fresh login server, so connection counts begin at zero
    // for the new context.
    SmartPtr<AuthContext> Context(uint32_t certLife) {
        LoginServer();
        SmartPtr<AuthContext> context = NewContext({loginServer->Addr()});
        if (certLife) context->SetPeerData(authority.PeerData(certLife));
        return context;
    }
    // The length field size set on the socket must equal the one the server was started with, or
    // the two sides cut the stream into messages differently.
    SmartPtr<PeerAuthOp> Handshake(const SmartPtr<AuthContext>& context, const IPAddr& server, uint32_t type,
                                   int lengthField = 4) {
        SmartPtr<BlockingSocket> socket(new BlockingSocket(AsyncSocket::Stream));
        socket->SetLengthFieldSize(static_cast<uint8_t>(lengthField));
        SmartPtr<PeerAuthOp> op(new PeerAuthOp(server, context, type, socket, true));
        op->SetTimeouts(5000, 5000, 5000);
        return op;
    }

    // Declared before the login server and so destroyed after it, since the server's callback uses
    // this script.
    std::unique_ptr<LoginScript> login;
    std::unique_ptr<ScriptedServer> loginServer;
};

class PeerAuthModes : public PeerAuthTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    int LengthField() const { return std::get<0>(GetParam()); }
    bool Async() const { return std::get<1>(GetParam()); }
};

TEST_P(PeerAuthModes, RequestFieldsAndSessionPerType) {
    struct Case {
        uint32_t type;
        uint8_t mode, encryption, sessionFlag;
        bool session;
        uint16_t id;
    };
    // Type 1 takes its session id from the completion. Type 2 gets a session with id 0, and type 3
    // neither asks for encryption nor gets a session.
    for (const Case c : {Case{1, 2, 1, 0, true, kSessionId}, Case{2, 1, 1, 1, true, 0}, Case{3, 1, 0, 1, false, 0}}) {
        SCOPED_TRACE(c.type);
        auto script = Script();
        auto server = Serve(*script, LengthField());
        SmartPtr<AuthContext> context = Context(3600);
        SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), c.type, LengthField());
        ASSERT_EQ(RunOp(op, Async()), WS_Success);
        const auto requests = script->Requests();
        ASSERT_EQ(requests.size(), 1u);
        // Bytes 8 to 11 hold the mode, the encryption, the session flag and a zero; the
        // certificate runs from byte 14 to the end.
        EXPECT_EQ(Bin(requests[0].begin() + 8, requests[0].begin() + 12),
                  (Bin{c.mode, c.encryption, c.sessionFlag, 0}));
        EXPECT_EQ(Bin(requests[0].begin() + 14, requests[0].end()), Raw(*context->GetPeerData()->GetCertificate2()));
        ASSERT_EQ(static_cast<bool>(op->GetSessionResult()), c.session);
        // Types 1 and 2 encrypt what the socket sends from now on; type 3 leaves it clear.
        WriteBuffer probe(static_cast<uint8_t>(LengthField()), true);
        probe.AppendBytes("probe", 5);
        SmartPtr<ByteBuffer> message = probe.ToByteBuffer(true);
        // Kept for its address alone: encryption puts another buffer into the message pointer, so
        // comparing pointers tells whether it took place.
        const ByteBuffer* clear = message.get();
        ASSERT_EQ(op->GetSocket()->TransformOutgoing(&message), WS_Success);
        EXPECT_EQ(message.get() != clear, c.session);
        if (c.session) {
            EXPECT_EQ(op->GetSessionResult()->GetSessionId(), c.id);
            EXPECT_EQ(op->GetSessionResult()->GetAuthType(), c.type);
        }
        // A certificate with 3600 seconds left is used as it is, without any contact with the
        // login server.
        EXPECT_EQ(loginServer->Connections(), 0);
    }
}

TEST_P(PeerAuthModes, TypeZeroOnlyConnects) {
    auto script = Script();
    auto server = Serve(*script, LengthField());
    SmartPtr<PeerAuthOp> op = Handshake(Context(0), server->Addr(), 0, LengthField());
    ASSERT_EQ(RunOp(op, Async()), WS_Success);
    EXPECT_EQ(op->GetSessionResult(), nullptr);
    op = nullptr;
    // A connect can succeed on the client's side before the server has accepted and counted it, so
    // the count is waited for.
    ASSERT_TRUE(WaitFor([&] { return server->Connections() == 1; }));
    EXPECT_TRUE(script->Requests().empty());
}

TEST_P(PeerAuthModes, WithoutALoginTheContextLogsInFirst) {
    auto script = Script();
    auto server = Serve(*script, LengthField());
    SmartPtr<AuthContext> context = Context(0);
    SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), 1, LengthField());
    ASSERT_EQ(RunOp(op, Async()), WS_Success);
    // Without peer data the login takes two messages, 1 and then 3. A context that already has a
    // certificate renews it with 3 alone.
    EXPECT_EQ(login->Types(), (std::vector<int>{1, 3}));
    const auto requests = script->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Bin(requests[0].begin() + 14, requests[0].end()), login->lastCert2);
}

// One refusal leads to a refresh and a second request that succeeds. With two, the renewed
// certificate is refused as well and the operation gives up. Both cases therefore show two
// requests and one login connection, and differ only in the status.
TEST_P(PeerAuthModes, ExpiredNoticeRenewsOnceThenFails) {
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        auto script = Script();
        script->refusals.assign(refusals, WS_CommServ_ExpiredPeerCertificate);
        auto server = Serve(*script, LengthField());
        SmartPtr<AuthContext> context = Context(3600);
        SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), 1, LengthField());
        EXPECT_EQ(RunOp(op, Async()), refusals == 1 ? WS_Success : WS_PeerAuth_GetCertFailure);
        EXPECT_EQ(script->Requests().size(), 2u);
        EXPECT_EQ(loginServer->Connections(), 1);
    }
}

TEST_P(PeerAuthModes, AFailedRefreshEndsWithItsCause) {
    auto script = Script();
    auto server = Serve(*script, LengthField());
    // With 20 seconds left the refresh has to finish before the request, so its failure stops the
    // handshake before anything is sent to the peer.
    SmartPtr<AuthContext> context = Context(20);
    login->replyStatus = WS_AuthServ_BadPassword;
    SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), 1, LengthField());
    EXPECT_EQ(RunOp(op, Async()), WS_PeerAuth_GetCertFailure);
    // The operation reports a general certificate failure; the login server's own answer is kept
    // apart as the refresh status.
    EXPECT_EQ(op->GetRefreshStatus(), WS_AuthServ_BadPassword);
    EXPECT_TRUE(script->Requests().empty());
}

TEST_P(PeerAuthModes, RefusedAnswers) {
    struct Case {
        const char* name;
        std::function<void(PeerScript&)> set;
        WSStatus status;
    };
    const Case cases[] = {
        {"4-byte secret",
         [](PeerScript& s) {
             // The length and the bytes agree here, so the size of the secret alone is refused.
             s.challenge = [](const PeerScript& p) { return p.FirstChallenge(Cat({U16(4), Bin(4, 1)}), true); };
         },
         WS_PeerAuthClient_Challenge1InvalidSecretKey},
        {"200-byte secret",
         [](PeerScript& s) {
             // 0xC8, 0 is 200 with the low byte first, again matching the bytes that follow.
             s.challenge = [](const PeerScript& p) { return p.FirstChallenge(Cat({{0xC8, 0}, Bin(200, 1)}), true); };
         },
         WS_PeerAuthClient_Challenge1InvalidSecretKey},
        {"length past the block",
         [](PeerScript& s) {
             // The length claims 300 bytes where only 98 follow. This has a status of its own,
             // apart from a secret of the wrong size.
             s.challenge = [](const PeerScript& p) { return p.FirstChallenge(Cat({U16(300), Bin(98, 1)}), true); };
         },
         WS_PeerAuthClient_Challenge1InvalidSecretLen},
        {"undecryptable secret",
         [](PeerScript& s) {
             s.challenge = [](const PeerScript& p) {
                 // Twelve plain bytes stand where the encrypted secret belongs, while the
                 // certificate is a good one, so decryption is what fails.
                 return Cat({U32(203), U32(51), Blob(Bin(12, 7)), Blob(p.ServerCert(true))});
             };
         },
         WS_PeerAuthClient_Challenge1DecryptFailure},
        {"other secret echoed",
         [](PeerScript& s) {
             // The echo has the right size and is properly encrypted, but holds 0x33 bytes in
             // place of the client's secret.
             s.completion = [&s](const Bin&) { return s.Completion(Bin(8, 0x33), true); };
         },
         WS_PeerAuthClient_CompleteInvalidSecretKey},
        {"other service",
         [](PeerScript& s) { s.challenge = [](const PeerScript&) { return Cat({U32(202), U32(51)}); }; },
         WS_PeerAuthClient_InvalidServiceType},
        {"message type 54",
         [](PeerScript& s) { s.challenge = [](const PeerScript&) { return Cat({U32(203), U32(54)}); }; },
         WS_PeerAuthClient_InvalidMessage},
        {"short message",
         [](PeerScript& s) { s.challenge = [](const PeerScript&) { return Cat({U32(203), U32(51), U16(40)}); }; },
         WS_PeerAuthClient_MsgUnpackFailure},
        {"first challenge again", [](PeerScript& s) { s.challengeAgain = true; },
         WS_PeerAuthClient_UnexpectedChallenge},
        {"completion before our secret", [](PeerScript& s) { s.completeEarly = true; },
         WS_PeerAuthClient_CompleteInvalidSecretKey},
        {"expired server certificate", [](PeerScript& s) { s.serverCertLife = 5; },
         WS_PeerAuthClient_Challenge1CertificateUnpackFailure},
        {"server certificate of another signer",
         [](PeerScript& s) {
             // The secret and the certificate's dates are good, so the signer is the one thing
             // wrong. The status is that of a failed verification, not of a failed unpacking as
             // for the expired certificate.
             s.challenge = [](const PeerScript& p) {
                 return Cat({U32(203), U32(51), Blob(p.authority.user.Encrypt(Cat({U16(16), Bin(16, 2)}))),
                             Blob(p.authority.Cert2(kTestNow, 3600, p.authority.server, true))});
             };
         },
         WS_PeerAuthClient_Challenge1CertificateVerifyFailure},
    };
    // Each row gets its own script, server and context, so no certificate or recorded request
    // carries over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = Script();
        c.set(*script);
        auto server = Serve(*script, LengthField());
        SmartPtr<PeerAuthOp> op = Handshake(Context(3600), server->Addr(), 1, LengthField());
        EXPECT_EQ(RunOp(op, Async()), c.status);
        EXPECT_EQ(op->GetSessionResult(), nullptr);
    }
}

// Two length field sizes times two modes: every parameterised test runs four times.
INSTANTIATE_TEST_SUITE_P(FramingAndMode, PeerAuthModes,
                         ::testing::Combine(::testing::Values(2, 4), ::testing::Bool()));

// The refresh before and beside an asynchronous handshake.
TEST_F(PeerAuthTest, ACertificateNearExpiryIsRenewedBesideOrBeforeTheRequest) {
    for (uint32_t life : {100u, 20u}) {
        SCOPED_TRACE(life);
        auto script = Script();
        auto server = Serve(*script);
        SmartPtr<AuthContext> context = Context(life);
        // Copied before the handshake, because the refresh replaces the certificate in the
        // context.
        const Bin old = Raw(*context->GetPeerData()->GetCertificate2());
        SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), 1);
        ASSERT_EQ(RunOp(op, true), WS_Success);
        // At 100 seconds the handshake does not wait for the refresh, which may still be running
        // when the operation ends. The login script is read only after it is over.
        ASSERT_TRUE(WaitFor([&] { return !context->IsRefreshRunning(); }));
        EXPECT_EQ(login->Types(), (std::vector<int>{3}));
        const auto requests = script->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const Bin sent(requests[0].begin() + 14, requests[0].end());
        // At 100 s the old certificate goes at once; at 20 s the new one, after the refresh.
        EXPECT_EQ(sent, life == 100 ? old : login->lastCert2);
    }
}

TEST_F(PeerAuthTest, TwoHandshakesShareOneRefresh) {
    auto script = Script();
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = Context(20);
    // Holds the login back, so the refresh cannot finish before both handshakes have been started.
    login->hold = true;
    SmartPtr<PeerAuthOp> a = Handshake(context, server->Addr(), 1), b = Handshake(context, server->Addr(), 2);
    SmartPtr<RecordingCompletion> doneA(new RecordingCompletion), doneB(new RecordingCompletion);
    a->SetCompletion(doneA);
    b->SetCompletion(doneB);
    a->RunAsync(15000);
    b->RunAsync(15000);
    ASSERT_TRUE(WaitFor([&] { return context->IsRefreshRunning(); }));
    login->Release();
    ASSERT_TRUE(doneA->called.Wait(kLongWaitMs));
    ASSERT_TRUE(doneB->called.Wait(kLongWaitMs));
    EXPECT_EQ(a->GetStatus(), WS_Success);
    EXPECT_EQ(b->GetStatus(), WS_Success);
    // Both handshakes needed a new certificate, yet a single login connection served them.
    EXPECT_EQ(loginServer->Connections(), 1);
}

// The refresh belongs to the context, not to the handshake that started it, so killing that
// handshake must not take the new certificate away from other users of the context.
TEST_F(PeerAuthTest, AHandshakeKilledDuringItsRefreshLeavesTheRefreshRunning) {
    auto script = Script();
    auto server = Serve(*script);
    SmartPtr<AuthContext> context = Context(20);
    login->hold = true;
    SmartPtr<PeerAuthOp> op = Handshake(context, server->Addr(), 1);
    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    op->SetCompletion(done);
    op->RunAsync(15000);
    ASSERT_TRUE(WaitFor([&] { return context->IsRefreshRunning(); }));
    op->Kill(true);
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Killed);
    // The killed operation no longer tracks any operation, although the refresh itself is still
    // held.
    EXPECT_EQ(op->TrackedCount(), 0u);
    login->Release();
    ASSERT_TRUE(WaitFor([&] { return !context->IsRefreshRunning(); }));
    EXPECT_EQ(context->GetLastRefreshStatus(), WS_Success);
    // The end of the refresh must not complete the dead handshake a second time.
    EXPECT_EQ(done->Count(), 1u);
    EXPECT_TRUE(script->Requests().empty());
}

} // namespace
} // namespace QenAPI::test

namespace QenAPI::test {
namespace {

TEST_F(PeerAuthTest, TheConnectWaitsForWhatWasQueuedBeforeIt) {
    auto script = Script();
    auto server = Serve(*script);
    SmartPtr<PeerAuthOp> op = Handshake(Context(3600), server->Addr(), 0);
    ASSERT_EQ(op->GetSocket()->Open(), WS_Success); // open, not yet connected
    // Stays pending until its result is set, and so blocks the socket's queue for as long as the
    // test wants.
    SmartPtr<GateOp> first(new GateOp(nullptr, false, false, false));
    op->GetSocket()->QueueOp(first, AsyncOp::NoTimeout);
    SmartPtr<RecordingCompletion> done(new RecordingCompletion);
    op->SetCompletion(done);
    op->RunAsync(15000);
    // The wait is expected to run out: the connect stands behind the gate in the queue.
    EXPECT_FALSE(done->called.Wait(100));
    EXPECT_FALSE(op->GetSocket()->IsConnected());
    // Opens the gate, after which the connect gets its turn.
    first->result = WS_Success;
    ASSERT_TRUE(done->called.Wait(kLongWaitMs));
    EXPECT_EQ(op->GetStatus(), WS_Success);
    EXPECT_EQ(op->GetSocket()->GetDestAddr(), server->Addr());
}

} // namespace
} // namespace QenAPI::test
